/*
 * Fills and drives the options screen as a view structure of lists, labels, boxes and buttons.
 * Choosing an item rebuilds the second list and runs show_sub, which clears the layout, loads the
 * values and, for the ordering item, goes on to show_third. The table record behind the boxes is
 * kept in recno_, and id_ tells whether an edit is pending: changed must set it to 1 before leave
 * writes anything. Launch and printer settings live in the ini file, the others in `lconfig`. The
 * view holds CP949 text, which is converted to UTF-8 where a dialog shows it.
 */
#include "datastore/config_screen.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/config_records.h"
#include "datastore/config_rules.h"
#include "datastore/morva_ini.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace datastore {

using xbase::pad_bytes;
using xbase::rtrim;

namespace {

// These are 1-based positions in the first list, so they must keep the order of the `items` table
// in the constructor. The ordering entries depend in the same way on the `entries` table in
// choose_item.
constexpr int approvals = 1, titles = 2, ordering = 3, launch = 4, common = 5, modem = 6,
              printer = 7;
// The entries of the ordering item.
constexpr int signatories = 1, accounts = 2, subject = 3, markets = 4, execute_block = 5,
              preorder = 6;

// The report numbers of the title entries, in list order.
constexpr const char* title_numbers[] = {"11",  "12",  "13", "14", "15", "16", "171", "172",
                                         "181", "182", "2",  "3",  "41", "42", "5",   "6"};
// Their keywords in ldefine, after "combobox2-item".
constexpr const char* title_keywords[] = {"211",  "212",  "213",  "214",  "215", "216",
                                          "2171", "2172", "2181", "2182", "22",  "23",
                                          "241",  "242",  "25",   "26"};

// The Korean names under which the catalogue keeps the signatories' defaults.
constexpr const char* signatory_names[] = {"사용자", "물품출납원", "검수자", "입회자"};

// Gives back an owned string, so the result does not depend on the storage of the argument.
std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// Puts the tag order `lc` in force before the table is used. The work area is shared, so other
// code may have left another order, and the "g" scans below stop at the first other family letter,
// which works only in key order.
xbase::Table& lconfig() {
    xbase::Table& t = xbase::WorkAreas::global().get("lconfig");
    if (t.order() != "lc") t.set_order("lc");
    return t;
}

// Finds the defaults by the Korean name, whichever language is on screen. A missing entry throws,
// so callers use the reference without a test.
const ConfigRecordDef& catalogue(std::string_view id1, std::string_view device_utf8) {
    const ConfigRecordDef* rec = find_config_record(id1, device_utf8);
    if (!rec) throw std::logic_error("no catalogue record " + std::string(device_utf8));
    return *rec;
}

// The hook is optional: when nobody has set it, the change is stored and nothing else happens.
void launch_changed(int n) {
    if (const auto& changed = core::windows().launch_settings_changed) changed(n);
}

// Builds the key inside the ini section: entry 2 with "Open" gives "File2Open".
std::string ini_key(int n, const char* what) { return "File" + std::to_string(n) + what; }

// Needed for texts and names handed to the dialogs; values in the view and in the tables stay
// CP949.
std::string utf8(std::string_view cp949) { return xbase::from_cp949(cp949); }

}  // namespace

// ---- Plain rules --------------------------------------------------------------

std::string put_slot(std::string_view field, std::size_t at, std::string_view value) {
    // The field is padded to 20 bytes first, so a slot at 0, 7 or 14 exists even in a short or
    // empty field. Six bytes are exchanged and the rest stays: with `at` 7 and the value "ab",
    // bytes 8 to 13 become "ab" and four blanks. An `at` beyond 20 would throw.
    std::string out = pad_bytes(field, 20);
    out.replace(at, 6, pad_bytes(value, 6));
    return out;
}

// A text of up to 20 bytes goes into `model` alone and leaves `modelid` empty; one of 33 bytes is
// split into 20 and 13. The cut is made by bytes, so the two parts have to be read back joined.
SplitText split_40(std::string_view text) {
    const std::string whole = xbase::cut_bytes(text, 40);
    if (whole.size() <= 20) return {whole, {}};
    return {whole.substr(0, 20), whole.substr(20)};
}

// The sign is dropped, halves round up and 9 is the ceiling, so that one digit comes out: "-2.5"
// gives "3" and "12" gives "9". The ceiling is applied before the conversion to int, which keeps
// large input in range.
std::string preorder_digit(std::string_view typed) {
    const double days = std::round(std::fabs(xbase::parse_val(typed)));
    return std::to_string(static_cast<int>(std::min(days, 9.0)));
}

// An empty name passes, because clearing the box is a permitted edit. Other names are checked
// without their surrounding blanks.
bool common_folder_name_ok(std::string_view typed) {
    const std::string name = trimmed(typed);
    return name.empty() || platform::is_safe_name(name);
}

// ---- The screen ---------------------------------------------------------------

std::string ConfigScreen::opt(std::string_view keyword, std::string_view english,
                              std::string_view korean) const {
    // The Korean fallback is written as UTF-8 in this source and is converted here, so that it
    // matches the bytes of the tables. The texts returned also serve as device names of records,
    // not just as captions.
    return core::changedefine("options", keyword, english, xbase::to_cp949(korean), language_);
}

// The order matters: the tables must be open before the captions are looked up, and the first list
// must be filled before choose_item reads from it.
ConfigScreen::ConfigScreen() : language_(core::g().clanguage) {
    auto& areas = xbase::WorkAreas::global();
    // A table that is already in use is left as it is. The screen then shares its work area, and
    // with it the record pointer and the order.
    if (!areas.used("lconfig"))
        areas.use(platform::program_folder(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    if (!areas.used("ldefine"))
        areas.use(platform::program_folder(), "ldefine", "ldefine", xbase::OpenMode::shared,
                  "ldefine");
    // Called for its effect: a table opened earlier elsewhere may stand in another order.
    lconfig();

    view_.caption = opt("form-caption", "Options", "환경설정");
    view_.heading_item = opt("label6-caption", "Item", "항목");
    view_.heading_value = opt("label7-caption", "Value", "설정값");
    // Row 0 is item 1 and takes its text from the keyword "combobox1-item1". Moving a row means
    // changing the item constants too.
    const char* items[][2] = {{"ApprovalItem", "결재항목"},     {"ReportTitle", "보고서명"},
                              {"Ordering", "발주하기"},         {"ExecuteFile", "실행파일"},
                              {"CommonPath", "공통경로"},       {"DialModem", "다이알모뎀"},
                              {"PrivatePrinter", "전용 프린터"}};
    view_.items.shown = true;
    for (int i = 0; i < 7; ++i)
        view_.items.entries.push_back(
            opt("combobox1-item" + std::to_string(i + 1), items[i][0], items[i][1]));
    // Shows the approvals at once, so the view is complete when the constructor ends.
    choose_item(1);
}

// Positions count from 1 and 0 means no entry, which gives an empty text, as for the modem and the
// printer. For most items this text is also the device name under which the record is kept.
std::string ConfigScreen::sub_text() const {
    const auto& s = view_.subs;
    return s.current >= 1 && s.current <= static_cast<int>(s.entries.size())
               ? s.entries[static_cast<std::size_t>(s.current - 1)]
               : std::string();
}

// Follows the same rule as sub_text. For the pre-order entry the text starts with the five bytes
// of the node code, which show_third cuts off again.
std::string ConfigScreen::third_text() const {
    const auto& t = view_.thirds;
    return t.current >= 1 && t.current <= static_cast<int>(t.entries.size())
               ? t.entries[static_cast<std::size_t>(t.current - 1)]
               : std::string();
}

// The result 0 tells the caller that the launch item is not the one on screen.
int ConfigScreen::launch_entry() const { return item() == launch ? sub() : 0; }

// A number outside the list changes nothing, not even a pending edit.
void ConfigScreen::choose_item(int item) {
    if (item < 1 || item > 7) return;
    // Drops a pending edit, so that text typed under the former item cannot be written into the
    // record of the new one.
    id_ = 0;
    view_.items.current = item;
    auto& subs = view_.subs;
    subs = {};
    const std::string name = view_.items.entries[static_cast<std::size_t>(item - 1)];
    auto add = [&](const std::string& keyword, std::string_view english, std::string_view korean) {
        subs.entries.push_back(opt(keyword, english, korean));
    };
    switch (item) {
        case approvals: {
            const char* docs[][2] = {{"Ordering", "발주하기"},    {"WeekPlan", "주간계획"},
                                     {"DailyReport", "급식일지"}, {"InOutput", "입고출고"},
                                     {"MenuSheet", "식단표"},     {"HACCP", "HACCP"}};
            for (int i = 0; i < 6; ++i)
                add("combobox2-item1" + std::to_string(i + 1), docs[i][0], docs[i][1]);
            break;
        }
        case titles:
            // The two title arrays run in parallel: index 6 joins the keyword "combobox2-item2171"
            // with the name "ReportTitle171". An entry added to one must be added to the other at
            // the same place.
            for (int i = 0; i < 16; ++i)
                add(std::string("combobox2-item") + title_keywords[i],
                    std::string("ReportTitle") + title_numbers[i],
                    std::string("보고서명") + title_numbers[i]);
            break;
        case ordering: {
            const char* entries[][2] = {
                {"NameCharge", "성명직함"},       {"AccountTitle", "관항목명"},
                {"SubjectTitle", "건명"},         {"MarketPrice", "시장물가"},
                {"OrderPlanPrint", "발주서인쇄"}, {"PreOrderDates", "사전발주일자"}};
            for (int i = 0; i < 6; ++i)
                add("combobox2-item3" + std::to_string(i + 1), entries[i][0], entries[i][1]);
            break;
        }
        case launch:
            // The entries are the item's own text with a number, and the same number goes into the
            // ini keys: entry 3 reads "File3Execute".
            for (int n = 1; n <= 6; ++n) subs.entries.push_back(name + "-" + std::to_string(n));
            break;
        case common:
            add("combobox2-item51", "ComnPathOrder", "공통경로발주");
            add("combobox2-item52", "ComnPathInOut", "공통경로입출");
            add("combobox2-item53", "ComnPathDayRep", "공통경로일지");
            break;
        default:
            break;  // the modem and the printer have no entries
    }
    subs.shown = !subs.entries.empty();
    // With an empty list the position is 0. show_sub runs all the same, because the modem and the
    // printer fill their boxes there.
    subs.current = subs.shown ? 1 : 0;
    show_sub();
}

// Needs no reset of its own, since show_sub drops the pending edit and the old layout.
void ConfigScreen::choose_sub(int entry) {
    if (entry < 1 || entry > static_cast<int>(view_.subs.entries.size())) return;
    view_.subs.current = entry;
    show_sub();
}

// Clears everything first, so each case of show_sub sets just what it needs and the remainder
// stays hidden.
void ConfigScreen::layout_item() {
    for (auto& l : view_.labels) l = {};
    for (auto& b : view_.boxes) b = {};
    for (auto& b : view_.buttons) b = {};
    view_.thirds = {};
    // With 0 here, leave writes nothing to a table record until a case has loaded one.
    recno_ = 0;
    // Both lists are indexed together with the third list's entries and must be emptied along with
    // it.
    third_codes_.clear();
    third_folders_.clear();
}

void ConfigScreen::show_sub() {
    id_ = 0;
    layout_item();
    auto& labels = view_.labels;
    auto& boxes = view_.boxes;
    auto& thirds = view_.thirds;
    const int entry = sub();
    const std::string name = sub_text();
    xbase::Table& lc = lconfig();

    switch (item()) {
        case approvals: {
            const std::string item_text = view_.items.entries[0];
            const std::string digit = std::to_string(entry);
            // The defaults come from the Korean catalogue name, while the record itself is sought
            // under the displayed text plus the digit.
            const auto& rec = catalogue("l@", "결재항목" + digit);
            core::changeconfig("l@", item_text + digit, "", default_model(rec, language_),
                               default_modelid(rec, language_));
            // Relies on changeconfig leaving the table on the record it dealt with. The number has
            // to be taken before anything else moves the pointer.
            recno_ = lc.recno();
            const std::string model = pad_bytes(lc.str("model"), 20);
            const std::string modelid = pad_bytes(lc.str("modelid"), 20);
            // Three slots of six bytes with one byte between them fill the 20 bytes of `model`,
            // starting at 0, 7 and 14. The fourth slot opens `modelid`. The padding beforehand
            // keeps substr within range.
            const std::string slots[] = {model.substr(0, 6), model.substr(7, 6),
                                         model.substr(14, 6), modelid.substr(0, 6)};
            // The first box is left unused, so slot 1 sits in boxes[1], which leave calls box 2.
            for (int i = 1; i <= 4; ++i) {
                labels[static_cast<std::size_t>(i)] = {true, item_text + "-" + std::to_string(i)};
                boxes[static_cast<std::size_t>(i)] = {true, false, false,
                                                      slots[static_cast<std::size_t>(i - 1)]};
            }
            break;
        }
        case titles: {
            const auto& rec = catalogue("l@", std::string("보고서명") + title_numbers[entry - 1]);
            // The displayed entry is the device name here, so the title belongs to the language in
            // force.
            const std::string value = core::changeconfig(
                "l@", name, "", default_model(rec, language_), default_modelid(rec, language_));
            recno_ = lc.recno();
            boxes[1] = {true, true, false, std::string(rtrim(value))};
            break;
        }
        case ordering:
            switch (entry) {
                case signatories: {
                    const char* texts[][2] = {{"User", "사용자"},
                                              {"ofWarehouse", "물품출납원"},
                                              {"ofExamination", "검수자"},
                                              {"ofObservation", "입회자"}};
                    for (int i = 0; i < 4; ++i)
                        thirds.entries.push_back(opt("combobox3-item1" + std::to_string(i + 1),
                                                     texts[i][0], texts[i][1]));
                    labels[2] = {true, opt("label3-caption31", "Title of Charge", "직함")};
                    labels[3] = {true, opt("label4-caption31", "Charger Name", "성명")};
                    // Shown without text here; show_third fills both as soon as an entry of the
                    // third list is current.
                    boxes[2].shown = boxes[3].shown = true;
                    break;
                }
                case accounts: {
                    const auto& rec = catalogue("z@", "관항목명");
                    core::changeconfig("z@", name, "", default_model(rec, language_),
                                       default_modelid(rec, language_));
                    recno_ = lc.recno();
                    const std::string model = pad_bytes(lc.str("model"), 20);
                    const std::string modelid = pad_bytes(lc.str("modelid"), 20);
                    // Same slot layout as for the approvals, with a fifth slot at byte 7 of
                    // `modelid`.
                    const std::string slots[] = {model.substr(0, 6), model.substr(7, 6),
                                                 model.substr(14, 6), modelid.substr(0, 6),
                                                 modelid.substr(7, 6)};
                    // Starts at the first box, unlike the approvals, so leave works out the slot
                    // from box - 1 here and from box - 2 there.
                    for (int i = 0; i < 5; ++i) {
                        const std::string n = std::to_string(i + 1);
                        labels[static_cast<std::size_t>(i)] = {
                            true,
                            opt("label" + n + "-caption32", "AccountTitle" + n, "관항목명" + n)};
                        boxes[static_cast<std::size_t>(i)] = {true, false, false,
                                                              slots[static_cast<std::size_t>(i)]};
                    }
                    break;
                }
                case subject: {
                    const auto& rec = catalogue("l@", "건명");
                    const std::string value =
                        core::changeconfig("l@", name, "", default_model(rec, language_),
                                           default_modelid(rec, language_));
                    recno_ = lc.recno();
                    // One text runs over both fields, as for the titles, and goes back through
                    // split_40.
                    boxes[1] = {true, true, false, std::string(rtrim(value))};
                    break;
                }
                case markets:
                    thirds.entries.push_back(opt("combobox3-item41", "ResearchMarket", "조사장소"));
                    labels[2] = {true, opt("label3-caption34", "MarketName1", "시장명1")};
                    labels[3] = {true, opt("label4-caption34", "MarketName2", "시장명2")};
                    boxes[2].shown = boxes[3].shown = true;
                    break;
                case execute_block:
                    thirds.entries.push_back(opt("combobox3-item51", "ExecutePrint", "시행결의"));
                    // This box holds the instruction for the user. The value itself is in the next
                    // one, the only box leave accepts for this entry.
                    boxes[1] = {true, true, true,
                                opt("textbox1-value35",
                                    "Write '.T.' if you want to print 'Execute item' ,or '.F.'.",
                                    "시행결의 항의 인쇄를 원하면.T. 원치않으면.F. ")};
                    boxes[2].shown = true;
                    break;
                case preorder: {
                    // Every node that is not a combined one: code and name.
                    const std::string workpath = core::changedefine(
                        "lconfig", "workpath", "WorkPath", xbase::K("작업경로"), language_);
                    // The stored device fills its 20 bytes with blanks, so the work path needs the
                    // same padding to compare equal.
                    const std::string device = pad_bytes(workpath, 20);
                    // The scan moves the record pointer, so the position is noted here and
                    // restored after the loop.
                    const auto at = lc.recno();
                    if (lc.seek("g"))
                        for (; !lc.eof() && lc.str("id1")[0] == 'g'; lc.skip(1)) {
                            const std::string code = pad_bytes(lc.str("id2"), 5);
                            // An "@" as fifth byte of the code marks a combined node. Those are
                            // left out here and are the very ones the common folders offer.
                            if (lc.str("device") != device || code[4] == '@') continue;
                            // Code and entry are added in the same pass, so entry n belongs to
                            // third_codes_[n - 1].
                            third_codes_.push_back(code);
                            thirds.entries.push_back(code + std::string(rtrim(lc.str("model"))));
                        }
                    lc.go(at);
                    boxes[1] = {true, true, true,
                                opt("textbox2-value36",
                                    "Write numbers of preorderingdates per each workpath,please.",
                                    "'작업경로별로 사전발주일자 수를 기입하십시오.")};
                    boxes[2].shown = true;
                    break;
                }
                default:
                    break;
            }
            // The pre-order list is shown even when the work path has no nodes.
            thirds.shown = !thirds.entries.empty() || entry == preorder;
            thirds.current = thirds.entries.empty() ? 0 : 1;
            // With an empty list show_third must not run, as it would index the codes at -1.
            if (thirds.current) show_third();
            break;
        case launch: {
            const char* texts[][2] = {{"Test", "테스트"},
                                      {"Picture", "그림"},
                                      {"Comment", "설명"},
                                      {"ExecuteFile", "실행파일"},
                                      {"OpenFile", "오픈파일"}};
            for (int i = 0; i < 5; ++i)
                labels[static_cast<std::size_t>(i)] = {
                    true,
                    opt("label" + std::to_string(i + 1) + "-caption4", texts[i][0], texts[i][1])};
            read_launch();
            break;
        }
        case common: {
            thirds.shown = true;
            thirds.entries.push_back(opt("combobox3-value51", "NotComnPath", "공통경로없슴"));
            // The first entry stands for no common folder. Its empty folder keeps the two lists at
            // equal indices.
            third_folders_.emplace_back();
            const std::string workpath = core::changedefine("lconfig", "workpath", "WorkPath",
                                                            xbase::K("작업경로"), language_);
            const std::string device = pad_bytes(workpath, 20);
            if (lc.seek("g"))
                for (; !lc.eof() && lc.str("id1")[0] == 'g'; lc.skip(1)) {
                    if (lc.str("device") != device || pad_bytes(lc.str("id2"), 5)[4] != '@')
                        continue;
                    thirds.entries.emplace_back(rtrim(lc.str("model")));
                    third_folders_.emplace_back(rtrim(lc.str("modelid")));
                }
            boxes[2] = {true, true, false, {}};
            // Without a marked record the first entry, no common folder, stays chosen.
            thirds.current = 1;
            if (const auto active = marked_choice('p', name)) {
                const std::string model(rtrim(active->model));
                // If the marked name is no longer among the nodes, the position remains 0 and the
                // list shows no choice, while the box still gets the stored folder.
                thirds.current = 0;
                for (std::size_t i = 1; i < thirds.entries.size(); ++i)
                    if (thirds.entries[i] == model) {
                        // Index i in the vector is position i + 1 on screen.
                        thirds.current = static_cast<int>(i + 1);
                        break;
                    }
                // Taken from the choice record and not from the node, because leave lets the user
                // change the folder in that record.
                boxes[2].text = rtrim(active->modelid);
            }
            break;
        }
        case modem: {
            // One record in either language: the dialler's port search
            // writes it under this name.
            core::changeconfig("z@", xbase::K("다이알모뎀"), "", "", "");
            recno_ = lc.recno();
            // One field carries two values: byte 1 is the port, the remaining 19 are the area
            // number. The padding makes both parts exist in an empty record.
            const std::string model = pad_bytes(lc.str("model"), 20);
            const char* texts[][2] = {{"ModemPort", "모뎀포트"},
                                      {"This Area DDD", "이 지역 DDD"},
                                      {"ModemCommand", "모뎀명령어"}};
            for (int i = 0; i < 3; ++i)
                labels[static_cast<std::size_t>(i)] = {
                    true,
                    opt("llabel" + std::to_string(i + 1) + "-caption6", texts[i][0], texts[i][1])};
            boxes[0] = {true, false, false, std::string(rtrim(model.substr(0, 1)))};
            boxes[1] = {true, false, false, std::string(rtrim(model.substr(1)))};
            boxes[2] = {true, false, false, std::string(rtrim(lc.str("modelid")))};
            break;
        }
        case printer:
            // Comes from the ini file, so recno_ stays 0 for this item.
            boxes[0] = {true, false, false, trimmed(morva_ini_get("PrivatePrinter", "Printer"))};
            view_.buttons[0].shown = true;
            break;
        default:
            break;
    }
}

// For the common folders a choice is stored at once, without waiting for leave. For the other
// lists it only loads another record.
void ConfigScreen::choose_third(int entry) {
    if (entry < 1 || entry > static_cast<int>(view_.thirds.entries.size())) return;
    view_.thirds.current = entry;
    if (item() == common) {
        id_ = 0;
        const std::string kind = sub_text();
        // The first combined node of that name gives the folder.
        std::string name, folder;
        // Entry 1 leaves name and folder empty, which stands for no common folder in the steps
        // below.
        if (entry > 1) {
            const std::string& chosen = view_.thirds.entries[static_cast<std::size_t>(entry - 1)];
            for (std::size_t i = 1; i < view_.thirds.entries.size(); ++i)
                if (view_.thirds.entries[i] == chosen) {
                    name = chosen;
                    folder = third_folders_[i];
                    break;
                }
        }
        view_.boxes[2].text = folder;
        // A record of the kind holding this very choice is taken again; every
        // other record of the kind loses the mark.
        std::uint32_t remembered = 0;
        // Stored fields are blank-padded, so the choice is padded before it is compared. If
        // several records match, the last in key order is taken.
        for (const auto& r : choice_records('p', kind))
            if (r.model == pad_bytes(name, 20) && r.modelid == pad_bytes(folder, 20))
                remembered = r.recno;
        // Runs before a new record is appended: with 0 it clears every mark of the kind, so the
        // "p@" record added below is the only marked one.
        select_choice('p', kind, remembered);
        // An empty choice appends nothing. If no blank record exists either, the kind ends up
        // without a mark, and show_sub reads that as entry 1.
        if (!remembered && !(trimmed(name).empty() && trimmed(folder).empty())) {
            xbase::Table& lc = lconfig();
            lc.append_blank();
            lc.replace("id1", "p@");
            lc.replace("device", kind);
            lc.replace("model", name);
            lc.replace("modelid", folder);
        }
        // Only the first and third kinds are compared with each other: index 2 is entry 3 and
        // index 0 is entry 1. The choice is already stored, so the message undoes nothing.
        if (entry > 1 && !trimmed(folder).empty() && (sub() == 1 || sub() == 3)) {
            const std::string other = view_.subs.entries[sub() == 1 ? 2 : 0];
            if (const auto o = marked_choice('p', other);
                o && trimmed(o->modelid) == trimmed(folder))
                warn_same_folder(true);
        }
        return;
    }
    show_third();
}

// Needs a current entry of at least 1, since it indexes arrays with entry - 1. show_sub tests for
// this and choose_third checks the range.
void ConfigScreen::show_third() {
    if (item() != ordering) return;
    // Text typed for the previous entry must not reach the record loaded next.
    id_ = 0;
    xbase::Table& lc = lconfig();
    const int entry = view_.thirds.current;
    const std::string third = third_text();
    auto& boxes = view_.boxes;
    switch (sub()) {
        case signatories: {
            const auto& rec = catalogue("z@", signatory_names[entry - 1]);
            // The record is kept under the displayed name, its defaults under the Korean one at
            // the same index.
            core::changeconfig("z@", third, "", default_model(rec, language_),
                               default_modelid(rec, language_));
            recno_ = lc.recno();
            boxes[2].text = rtrim(lc.str("model"));
            boxes[3].text = rtrim(lc.str("modelid"));
            break;
        }
        case markets: {
            const auto& rec = catalogue("l@", "조사장소");
            core::changeconfig("l@", third, "", default_model(rec, language_),
                               default_modelid(rec, language_));
            recno_ = lc.recno();
            boxes[2].text = rtrim(lc.str("model"));
            boxes[3].text = rtrim(lc.str("modelid"));
            break;
        }
        case execute_block:
            // The last argument supplies ".T." as the default, so printing is on until the user
            // enters something else.
            core::changeconfig("o@", sub_text(), "", third, ".T.");
            recno_ = lc.recno();
            boxes[2].text = rtrim(lc.str("modelid"));
            break;
        case preorder: {
            const std::string& code = third_codes_[static_cast<std::size_t>(entry - 1)];
            // The node code goes in as `id2`, which gives each node its own record under the same
            // device. The name is what follows the code in the entry, and the number starts out
            // empty.
            core::changeconfig("o ", sub_text(), code, third.substr(code.size()), "");
            recno_ = lc.recno();
            boxes[2].text = rtrim(lc.str("modelid"));
            break;
        }
        default:
            break;
    }
}

// Reads everything anew from the ini file for the current entry and leaves recno_ at 0, as no
// table record is involved.
void ConfigScreen::read_launch() {
    const int n = sub();
    auto get = [n](const char* what) {
        return trimmed(morva_ini_get("OfficeFile", ini_key(n, what)));
    };
    const std::string picture = get("Picture");
    const std::string comment = get("Comment");
    // The first two buttons carry the same picture and tooltip, so a later change has to be made
    // to both.
    for (int b = 0; b < 2; ++b)
        view_.buttons[static_cast<std::size_t>(b)] = {true, true, picture, comment};
    view_.boxes[2] = {true, false, false, comment};
    view_.boxes[3] = {true, false, false, get("Execute")};
    view_.boxes[4] = {true, false, false, get("Open")};
    view_.buttons[3].shown = view_.buttons[4].shown = true;
}

// Only notes that something was typed. The text itself arrives with leave.
void ConfigScreen::changed(int box) {
    if (box >= 1 && box <= 5) id_ = 1;
}

// Ends the state 2 that press sets before a dialog or a program takes the focus. A pending edit,
// state 1, is kept.
void ConfigScreen::focus_gained() {
    if (id_ == 2) id_ = 0;
}

void ConfigScreen::leave(int box, std::string_view text) {
    // Leaving a box that was not edited writes nothing, nor does leaving one while a dialog or
    // program has the focus.
    if (box < 1 || box > 5 || id_ != 1) return;
    // Reset before any writing, so a second leave for the same edit has no effect, whichever way
    // this one ends.
    id_ = 0;
    auto& shown = view_.boxes[static_cast<std::size_t>(box - 1)].text;
    const int entry = sub();

    if (item() == launch) {
        const int n = entry;
        const std::string value = trimmed(text);
        const char* what = box == 3   ? "Comment"
                           : box == 4 ? "Execute"
                           : box == 5 ? "Open"
                                      : nullptr;
        if (!what) return;
        // When the ini file cannot be written, the view keeps the old value and nobody is
        // notified.
        if (!morva_ini_set("OfficeFile", ini_key(n, what), value)) return;
        shown = value;
        if (box == 3) view_.buttons[0].tooltip = view_.buttons[1].tooltip = value;
        // The label, and whether the button has a program to start.
        if (box != 5) launch_changed(n);
        return;
    }
    if (item() == printer) return;  // typing the printer's name stores nothing

    if (item() == common) {
        // Just the folder box can be edited, and only while a folder is chosen. Otherwise the
        // typed text is dropped and the stored folder is shown again.
        if (box != 3 || view_.thirds.current == 1) {
            const auto active = marked_choice('p', sub_text());
            shown = active ? std::string(rtrim(active->modelid)) : std::string();
            return;
        }
        const auto active = marked_choice('p', sub_text());
        if (!common_folder_name_ok(text)) {
            platform::message_box(
                utf8(opt("textbox3-mess53",
                         "A common folder is one folder name: no \\, /, :, .. or drive.",
                         "공통경로는 폴더 이름 하나입니다. \\, /, :, .., 드라이브는 쓸 수 "
                         "없습니다.")),
                "morva95", platform::Buttons::ok, platform::Icon::exclamation);
            shown = active ? std::string(rtrim(active->modelid)) : std::string();
            return;
        }
        // Without a marked record there is nowhere to store the folder.
        if (!active) return;
        xbase::Table& lc = lconfig();
        lc.go(active->recno);
        lc.replace("modelid", text);
        // Read back from the table, so the box shows what the field really holds.
        shown = rtrim(lc.str("modelid"));
        const std::string value = trimmed(text);
        // An empty value is left out because every text begins with an empty one, so the
        // comparison below would always warn.
        if (!value.empty() && (entry == 1 || entry == 3)) {
            const std::string other = view_.subs.entries[entry == 1 ? 2 : 0];
            if (const auto o = marked_choice('p', other);
                o && std::string_view(o->modelid).starts_with(value))
                warn_same_folder(false);
        }
        return;
    }

    // No record is loaded, for example for the pre-order entry of a work path without nodes.
    if (!recno_) return;
    xbase::Table& lc = lconfig();
    // The pointer may have moved since the record was loaded, as the work area is shared.
    lc.go(recno_);
    // Both fields are read before the write, because changing one slot rewrites the whole field
    // and the other slots must survive.
    const std::string model = lc.str("model");
    const std::string modelid = lc.str("modelid");
    // Writes one slot back into the field as it was, then shows the six bytes stored, blanks
    // included.
    auto slot = [&](const char* field, const std::string& was, std::size_t at) {
        lc.replace(field, put_slot(was, at, text));
        shown = pad_bytes(lc.str(field), 20).substr(at, 6);
    };
    // Writes both fields even for a short text, so the tail of a longer former text does not
    // remain in `modelid`.
    auto whole = [&] {
        const SplitText split = split_40(text);
        lc.replace("model", split.model);
        lc.replace("modelid", split.modelid);
        shown = rtrim(lc.str("model") + lc.str("modelid"));
    };
    auto plain = [&](const char* field, std::string_view value) {
        lc.replace(field, value);
        shown = rtrim(lc.str(field));
    };

    switch (item()) {
        case approvals:
            // Boxes 2, 3 and 4 map to the bytes 0, 7 and 14.
            if (box >= 2 && box <= 4) slot("model", model, static_cast<std::size_t>(box - 2) * 7);
            if (box == 5) {
                // The fourth approval slot has `modelid` to itself, so the field is replaced
                // outright instead of being patched.
                lc.replace("modelid", pad_bytes(text, 6));
                shown = pad_bytes(lc.str("modelid"), 6);
            }
            break;
        case titles:
            if (box == 2) whole();
            break;
        case ordering:
            switch (entry) {
                case accounts:
                    // Boxes 1 to 3 give 0, 7 and 14 in `model`; boxes 4 and 5 give 0 and 7 in
                    // `modelid`.
                    if (box <= 3)
                        slot("model", model, static_cast<std::size_t>(box - 1) * 7);
                    else
                        slot("modelid", modelid, static_cast<std::size_t>(box - 4) * 7);
                    break;
                case subject:
                    if (box == 2) whole();
                    break;
                case signatories:
                case markets:
                    if (box == 3) plain("model", text);
                    if (box == 4) plain("modelid", text);
                    break;
                case execute_block:
                    if (box == 3) plain("modelid", text);
                    break;
                case preorder:
                    // The digit is worked out before storing, and the box then shows it: typing
                    // "12" leaves "9".
                    if (box == 3) plain("modelid", preorder_digit(text));
                    break;
                default:
                    break;
            }
            break;
        case modem: {
            std::string padded = pad_bytes(model, 20);
            if (box == 1) {
                // The port is one byte: a double-byte first character is no digit.
                const std::string value = trimmed(text);
                const char port =
                    value.empty() || xbase::is_lead_byte(static_cast<unsigned char>(value[0]))
                        ? ' '
                        : value[0];
                // Only the first byte changes, so the area number survives: "1031" with port 3
                // becomes "3031". An empty entry stores a blank.
                padded[0] = port;
                lc.replace("model", padded);
                shown = std::string(rtrim(std::string(1, port)));
            } else if (box == 2) {
                // Keeps the port byte and replaces the rest: "1031" with "02" typed becomes "102".
                plain("model", padded.substr(0, 1) + trimmed(text));
                // Corrects what `plain` has just shown, which was the whole field with the port in
                // front.
                shown = rtrim(pad_bytes(lc.str("model"), 20).substr(1));
            } else if (box == 3) {
                plain("modelid", text);
            }
            break;
        }
        default:
            break;
    }
}

void ConfigScreen::press(int button) {
    if (item() == printer && button == 1) {
        // The dialog takes the focus away. State 2 keeps leave from writing meanwhile, until
        // focus_gained clears it.
        id_ = 2;
        const std::string current = trimmed(morva_ini_get("PrivatePrinter", "Printer"));
        const std::string name = xbase::to_cp949(
            platform::dialogs().choose_printer({.title = {}, .current = utf8(current)}));
        // A cancelled dialog gives an empty name, which is written too: the
        // print runner then keeps the system's default printer.
        view_.boxes[0].text = trimmed(name);
        morva_ini_set("PrivatePrinter", "Printer", name);
        return;
    }
    if (item() != launch) return;
    const int n = sub();
    switch (button) {
        // Nothing is started here; this case just sets the state that keeps a leave from storing
        // text.
        case 1:
            // The screen stays open while the program comes up.
            id_ = 2;
            break;
        case 2: {
            const std::string chosen = platform::dialogs().open_file(
                {.prompt = utf8(opt("cmdbutton2-massage4", "Please select picture file.",
                                    "그림 파일을 선택하여 주십시오")),
                 .types = "bmp;ico"});
            // A cancelled dialog keeps the former picture, unlike the printer choice above.
            if (chosen.empty()) return;
            const std::string stored = xbase::to_cp949(chosen);
            // The buttons change only after the ini file has taken the path, so screen and file
            // stay in step.
            if (!morva_ini_set("OfficeFile", ini_key(n, "Picture"), stored)) return;
            view_.buttons[0].picture = view_.buttons[1].picture = stored;
            launch_changed(n);
            break;
        }
        case 4:
        case 5: {
            const bool program = button == 4;
            const std::string chosen = platform::dialogs().open_file(
                {.prompt =
                     utf8(program ? opt("cmdbutton4-massage4", "Please select Executive file.",
                                        "실행 파일을 선택하여 주십시오")
                                  : opt("cmdbutton5-massage4", "Please select Openable file.",
                                        "오픈 파일을 선택하여 주십시오"))});
            if (chosen.empty()) return;
            const std::string stored = xbase::to_cp949(chosen);
            if (!morva_ini_set("OfficeFile", ini_key(n, program ? "Execute" : "Open"), stored))
                return;
            // Button and box numbers agree: button 4 fills box 4, the program, and button 5 fills
            // box 5, the file to open.
            view_.boxes[static_cast<std::size_t>(button - 1)].text = stored;
            // The file to open does not touch the launch button, so only a new program is
            // announced.
            if (program) launch_changed(n);
            break;
        }
        default:
            break;
    }
}

// Purely advisory: both callers have stored the value before they call it.
void ConfigScreen::warn_same_folder(bool from_list) {
    const std::string first =
        opt("textbox3-mess51", "We recommand you that it's better to use different values ",
            from_list ? "서로 다른 값을 사용할 것을 권고합니다.."
                      : "서로 다른 값을 사용할 것을 권고합니다.");
    // The kinds are named as their entries are, in each language.
    auto kind = [](const char* keyword, const char* english, const char* korean,
                   std::string_view language) {
        // The language is passed in rather than taken from the screen, because the sentence below
        // needs the names in both languages.
        return core::changedefine("options", keyword, english, xbase::K(korean), language);
    };
    const std::string order_en =
        kind("combobox2-item51", "ComnPathOrder", "공통경로발주", "english");
    const std::string dayrep_en =
        kind("combobox2-item53", "ComnPathDayRep", "공통경로일지", "english");
    const std::string order_ko = kind("combobox2-item51", "ComnPathOrder", "공통경로발주", "local");
    const std::string dayrep_ko =
        kind("combobox2-item53", "ComnPathDayRep", "공통경로일지", "local");
    // Both versions are put together in full and the language in force picks one. The Korean
    // pieces go through K so that they join the CP949 names in one encoding.
    const std::string second = core::changedefine(
        "options", "textbox3-mess52",
        "between work-path of " + order_en + " and " + dayrep_en + ".",
        order_ko + xbase::K(" 와 ") + dayrep_ko + xbase::K("사이의 작업경로로는,"), language_);
    // Converted once, after joining, so that no piece is converted twice.
    platform::message_box(utf8(first + "\n\n" + second), "morva95");
}

}  // namespace datastore
