/*
 * Keeps the state of the order print screen and rebuilds the shown document whenever that state
 * changes. open reads the globals, opens the tables and restores boxes and document; after that,
 * changes of document, day, option or supplier end in regrid1, which fills the table named by
 * repdbf. print and export_sheet then work from the table as it was last filled. Two periods are
 * kept, ymd1 to ymd7 in use and the other packed into pr6, and exchange_periods swaps them. close
 * has to follow open, since it stores the boxes and frees the scratch tables whose being open
 * marks a screen as running.
 */
#include "orderdocs/print_screen.h"

#include <cstdio>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/screens.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/common_folders.h"
#include "datastore/maintenance.h"
#include "launcher/order_period.h"
#include "orderdocs/bid_forms.h"
#include "orderdocs/inspection.h"
#include "orderdocs/monthly_sheet.h"
#include "orderdocs/settlement.h"
#include "orderdocs/statements.h"
#include "orderdocs/survey_sheet.h"
#include "orderdocs/use_log.h"
#include "orderdocs/webmail.h"
#include "orderdocs/weekly_sheet.h"
#include "ordering/period.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
Table& t(std::string_view alias) { return areas().get(alias); }

constexpr const char* olist_code = "m213";

// The scratch tables every document of the screen uses.
const std::vector<std::pair<const char*, const char*>> scratch_tables = {
    {"sfrep11", ""},  {"sfrep111", "sfrep111"}, {"sfrep13", ""}, {"sfrep131", ""},
    {"sfrep14", ""},  {"sfrep141", "sfrep141"}, {"sfrep16", ""}, {"sfrep161", ""},
    {"sfrep172", ""}, {"sfrep173", "sfrep173"}, {"sfrep18", ""}, {"mdn2", "mdn"},
    {"mdn21", "mdn"}};

// A table that is already open is left as it is, with its order and current record, because
// another screen may be using it.
void shared_when_closed(std::string_view folder, std::string_view name, std::string_view tag) {
    if (areas().used(name)) return;
    areas().use(platform::host_path(std::string(folder)), name, name, xbase::OpenMode::shared, tag);
}

// Closes first because the alias may still be open from another folder; the folder depends on the
// work path and period of this screen.
void reopen(std::string_view folder, std::string_view file, std::string_view alias,
            std::string_view tag) {
    areas().close(alias);
    areas().use(platform::host_path(std::string(folder)), file, alias, xbase::OpenMode::shared,
                tag);
}

// Opened exclusively because these tables are emptied and refilled, and emptying one with zap
// needs sole use.
void scratch(std::string_view name, std::string_view tag) {
    if (areas().used(name)) return;
    areas().use(platform::host_path("tempx\\"), name, name, xbase::OpenMode::exclusive, tag);
}

// "20240305" becomes "2024.03.05."; a key too short to be a date gives an empty text.
std::string dotted(std::string_view key) {
    if (key.size() < 8) return {};
    return std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2)) + "." +
           std::string(key.substr(6, 2)) + ".";
}

std::string month_day(std::string_view key) {
    if (key.size() < 8) return {};
    return std::string(key.substr(4, 2)) + "." + std::string(key.substr(6, 2));
}

// Tests the year of each date in the packed period, at bytes 0 and 8. The blank period made by
// open_tables fails here, which switches off every exchange.
bool has_both_dates(std::string_view pr6) {
    return pr6.size() >= 12 && !xbase::trim(pr6.substr(0, 4)).empty() &&
           !xbase::trim(pr6.substr(8, 4)).empty();
}

// The four boxes by their model names.
const char* const box_models[] = {"업체명", "금액", "전업체", "업군별"};

// The numbers follow the order of box_models; a change to one needs the same change in the other.
bool* box_of(OrderPrint& b, int i) {
    switch (i) {
        case 0:
            return &b.supplier_name;
        case 1:
            return &b.prices;
        case 2:
            return &b.all_suppliers;
        default:
            return &b.by_group;
    }
}

// The "발주서인쇄" rows of the four boxes, "o " and "o@" alike.
template <typename F>
void each_box_row(F&& f) {
    // Calls f with the table standing on each matching row, so f may read or replace that row but
    // must not move the table. A box can have more than one row, and f then runs for each of them.
    Table& c = t("lconfig");
    const std::string device = xbase::pad_bytes(K("발주서인쇄"), 20);
    if (!c.seek("o")) return;
    for (; !c.eof() && c.str("id1")[0] == 'o'; c.skip(1)) {
        if (c.str("device") != device) continue;
        const std::string model(xbase::rtrim(c.str("model")));
        // Other settings share this device, such as the execution mark; their model matches no box
        // name and f is not called for them.
        for (int i = 0; i < 4; ++i)
            if (model == K(box_models[i])) f(c, i);
    }
}

}  // namespace

std::string grid_header(std::string_view field) {
    struct Word {
        const char* begins;
        const char* keyword;
        const char* english;
        const char* korean;
    };
    // The first matching beginning wins, so longer ones stand before their own beginnings: "note"
    // before "no" and "foodstuffs" before "foodst". Otherwise "note2" would be read as "no" with
    // "te2" left over.
    static const Word words[] = {
        {"note", "note", "Note", "비고"},
        {"no", "num", "No", "번호"},
        {"fss", "foodstuffs", "Description", "품명"},
        {"foodno", "foodno", "Code", "품번"},
        {"foodstuffs", "foodstuffs", "Description", "품명"},
        {"foodst", "foodstuffs", "Description", "품명"},
        {"std", "std", "Standard", "규격"},
        {"unit", "unit", "Unit", "단위"},
        {"mass", "mass", "Mass", "수량"},
        {"sum", "sum", "Sume", "합계"},
        {"uprice", "uprice", "Uprice", "단가"},
        {"price", "price", "Price", "금액"},
        {"market", "market", "Market", "시장"},
        {"lastuprice", "lastuprice", "LUprice", "전단가"},
        {"transfer", "transfer", "Transfer", "이월량"},
        {"order", "order", "Order", "구입량"},
        {"require", "require", "Rquire", "소요량"},
        {"stock", "stock", "Stock", "잔량"},
        {"ctname1", "ctname1", "Company", "업체명"},
    };
    const std::string name = xbase::ascii_lower(std::string(field));
    for (const Word& w : words) {
        const std::string b = w.begins;
        if (!name.starts_with(b)) continue;
        // What follows the matched beginning is kept, so numbered columns stay apart: "foodno1"
        // gets the header word of "foodno" with "1" behind it.
        return core::changedefine("common", w.keyword, w.english, K(w.korean),
                                  core::g().clanguage) +
               name.substr(b.size());
    }
    // An unknown field keeps its name as given, capitals included.
    return std::string(field);
}

bool PrintScreen::open(std::string_view caption_text) {
    auto& g = core::g();
    caption = std::string(caption_text);
    ymd1 = core::text_of(g.tymd(1));
    ymd7 = core::text_of(g.tymd(7));
    id2 = core::text_of(g.tdata(7));
    // Anything but a number counts as 0, and with 0 choose_document exchanges no periods.
    boxes.pr2 = std::holds_alternative<double>(g.tdata(2))
                    ? static_cast<int>(std::get<double>(g.tdata(2)))
                    : 0;
    boxes.pr3 = core::text_of(g.tdata(3));
    workdata = comndata = g.tdir(2);
    // Rows 2 and 3 hold texts and rows 4 to 6 numbers, the types doform expects when it writes the
    // header of "sford411".
    for (int r = 2; r <= 3; ++r)
        for (int c = 1; c <= 9; ++c) g.pdata(r, c) = std::string();
    for (int r = 4; r <= 6; ++r)
        for (int c = 1; c <= 9; ++c) g.pdata(r, c) = 0.0;

    shared_when_closed("", "ldefine", "ldefine");
    shared_when_closed("", "lconfig", "lc");
    // A second screen leaves the first its scratch tables and state.
    if (areas().used("sfrep11")) return false;

    basedata = datastore::path_folders(id2).basedata;
    // The call still needs the folder taken from the globals; only afterwards are both names
    // replaced by the folders of the period.
    const ordering::PeriodFolders folders = ordering::period_folders(id2, workdata);
    workdata = folders.order;
    comndata = folders.stock;
    try {
        open_tables();
    } catch (...) {
        // A screen that could not open leaves no scratch table held, so the
        // next one is not taken for a second screen.
        for (const auto& [name, tag] : scratch_tables) areas().close(name);
        throw;
    }
    // Set only once the tables are open. A second screen returns before this point, so its close
    // leaves the first screen's tables alone.
    opened_ = true;

    // Two days before the period begins: a start of 20240304 shows "2024.03.02.". A start that is
    // no date leaves the box empty.
    date_box = dotted(add_days(ymd1, -2));
    read_boxes();
    option = boxes.pr2 == 2 ? 2 : 1;
    const std::string stored =
        core::changeconfig("o@", K("발주서선택"), "", K("주간양식(종,날짜)"), "");
    // Cut to the twenty bytes of the item. A stored text that names no document, or one not built,
    // falls back to the weekly sheet.
    const Document* d = find_document(stored.substr(0, std::min<std::size_t>(20, stored.size())));
    document = weekly_sheet;
    if (d && d->built) document = static_cast<std::size_t>(d - documents().data());
    // The dates and their texts have to be in place before choose_document, which builds the table
    // from them.
    load_period();
    choose_document(document);
    return true;
}

void PrintScreen::open_tables() {
    shared_when_closed(basedata, "huncstmr", "ctc4");
    if (!areas().used("huncstmr1")) ordering::build_supplier_list();
    core::use_order(t("huncstmr1"), "ctn1");
    reopen(workdata, "ctdfood", "ctdfood", "ctdfy");
    // The alternative period: the first and last order day filed under the
    // month of the period's end.
    pr6.clear();
    {
        // The first and last matches are taken in the order of the open tag, not by comparing
        // days. Orders of 20240304 and 20240329 filed under 202403 give "2024030420240329202403":
        // two dates of eight bytes and a label of six. Without a match the text is 22 blanks.
        Table& o = t("ctdfood");
        const std::string ym = ymd7.substr(0, std::min<std::size_t>(6, ymd7.size()));
        std::string first, last;
        for (o.go_top(); !o.eof(); o.skip(1)) {
            if (o.str("ym") != ym) continue;
            if (first.empty()) first = core::day_key(o);
            last = core::day_key(o);
        }
        pr6 = first.empty() ? std::string(22, ' ') : first + last + ym;
        o.go_top();
    }
    scratch("ctdfood1", "ctdf1y");
    reopen(workdata, "sfdbf22", "sfdbf22", "sfdbf22");
    // The file behind this alias depends on the work path code, so one left open may be the wrong
    // one.
    areas().close("ctfood");
    areas().use(platform::host_path(basedata), datastore::order_file_name(id2), "ctfood",
                xbase::OpenMode::shared, "ctf");
    shared_when_closed(basedata, "sfdbf5", "sfdbf5");
    reopen(comndata, "sfdbf4", "sfdbf4", "sfdbf4");
    for (const auto& [name, tag] : scratch_tables) scratch(name, tag);
}

void PrintScreen::read_boxes() {
    // Remembers which boxes had a row. When a box has several rows, the last one read decides.
    bool seen[4] = {false, false, false, false};
    each_box_row([&](Table& c, int i) {
        seen[i] = true;
        *box_of(boxes, i) = xbase::trim(c.str("modelid")) == ".T.";
    });
    // The boxes keep their state only in these rows; no other screen makes
    // them.
    Table& c = t("lconfig");
    // A box without a row starts switched off and gets a general row, because write_boxes only
    // replaces rows that exist.
    for (int i = 0; i < 4; ++i) {
        if (seen[i]) continue;
        c.append_blank();
        c.replace("id1", "o@");
        c.replace("device", K("발주서인쇄"));
        c.replace("model", K(box_models[i]));
        c.replace("modelid", ".F.");
        c.flush();
        *box_of(boxes, i) = false;
    }
    by_group_shown = boxes.all_suppliers;
}

void PrintScreen::write_boxes() {
    // Every row of a box gets the same state, so that rows which differed before agree at the next
    // read_boxes.
    each_box_row([&](Table& c, int i) {
        c.replace("modelid", *box_of(boxes, i) ? ".T." : ".F.");
        c.flush();
    });
}

void PrintScreen::load_period() {
    boxes.ymd1 = ymd1;
    boxes.ymd7 = ymd7;
    // Has to be set before init2, which is given the boxes to make the texts from.
    boxes.month_option = option == 2;
    const PeriodTexts texts = init2(boxes);
    // With pr2 at 0 the label from before stays.
    if (boxes.pr2 != 0) label = texts.label;
    start_box = texts.first;
    end_box = texts.last;
    // On the monthly sheet this box shows year and month, set by regrid1, and must not be
    // overwritten with a day.
    if (document != monthly_sheet) delivery_box = month_day(ymd1);
}

void PrintScreen::exchange_periods() {
    // The label after the two dates goes with them.
    std::string old = pr6;
    // Makes the two cuts below valid for a short text; missing dates then come out as blanks.
    if (old.size() < 16) old.resize(16, ' ');
    // With 20240304 to 20240309 in use and "2024030420240329202403" stored, the screen moves to
    // 20240304 to 20240329 labelled "202403", and the week goes into pr6 with its own label. A
    // second call brings the week back. The new option must be set before, as pr2 takes it over.
    pr6 = ymd1 + ymd7 + boxes.pr3;
    ymd1 = old.substr(0, 8);
    ymd7 = old.substr(8, 8);
    boxes.pr3 = old.size() > 16 ? old.substr(16) : std::string();
    boxes.pr2 = option;
}

bool PrintScreen::choose_document(std::size_t n) {
    if (n >= documents().size() || !documents()[n].built) return false;
    document = n;
    Table& c = t("lconfig");
    // Called for its effect on the table: the replace below writes to the record this look-up
    // leaves current.
    core::changeconfig("o@", K("발주서선택"), "", K("주간양식(종,날짜)"), "");
    c.replace("model", K(documents()[n].item));
    c.flush();
    // These two documents fix the period kind; the others keep the option they find.
    if (n == weekly_sheet) option = 1;
    if (n == monthly_sheet) option = 2;
    // With pr2 at 1, choosing the monthly sheet sets option to 2, and the difference triggers the
    // exchange. If the other period lacks a date nothing is exchanged, and regrid1 sets option
    // back from pr2. The settlement is left out because it has its own range.
    if (n != settlement && boxes.pr2 != 0 && boxes.pr2 != option && has_both_dates(pr6))
        exchange_periods();
    regrid1();
    hand_boxes();
    return true;
}

void PrintScreen::regrid1() {
    // The settlement keeps its own range and reads the option as its kind.
    if (document == settlement) {
        // Here the option is no period kind but picks the builder, and it overwrites the by-group
        // box to match.
        boxes.by_group = option == 1;
        if (option == 1)
            newrep81(boxes, boxes.prices);
        else
            newrep82(boxes, boxes.prices);
        repdbf = "sfrep18";
        return;
    }
    // The logs are of the day in the start box, whatever the period.
    if (is_log(document)) {
        newrep72(launcher::box_key(start_box), boxes);
        repdbf = "sfrep172";
        return;
    }
    if (boxes.pr2 != 0) option = boxes.pr2;
    // A settlement or a log may have left other dates in the boxes without touching ymd1 and ymd7;
    // the period's own texts are restored before building.
    if (launcher::box_key(start_box) != ymd1 || launcher::box_key(end_box) != ymd7) load_period();
    boxes.month_option = option == 2;
    if (document == monthly_sheet) {
        // A week's label left by a period that could not be exchanged is no
        // year and month.
        const std::string ym = boxes.pr3.substr(0, std::min<std::size_t>(6, boxes.pr3.size()));
        // Only six digits pass, so "202403" shows as "2024.03".
        if (ym.size() == 6 && ym.find_first_not_of("0123456789") == std::string::npos)
            delivery_box = ym.substr(0, 4) + "." + ym.substr(4, 2);
    } else if (document == landscape_bid_form || document == portrait_bid_form) {
        delivery_box = month_day(ymd1);
    }
    if (weekly()) {
        newrep11(boxes);
        repdbf = "sfrep11";
    } else if (document == monthly_sheet) {
        // The builder returns the number of pages, and the display starts again at the first,
        // whose column headers are then loaded.
        page2 = newrep21(boxes);
        page1 = 1;
        page_headers = mdnw(boxes, page1);
        repdbf = "mdn2";
    } else if (document == landscape_bid_form) {
        newrep31(boxes);
        repdbf = "sfrep13";
    } else if (document == survey_sheet) {
        newrep61(boxes);
        repdbf = "sfrep16";
    }
    // Tested by table and not by document, since the portrait bid form, the statements, the
    // inspection sheets and the e-mail data all share this one.
    if (std::string_view(chosen().table) == "sfrep14") {
        newrep41(boxes);
        repdbf = "sfrep14";
    }
}

void PrintScreen::set_option(int value) {
    if (document == settlement) {
        option = value == 2 ? 2 : 1;
        regrid1();
        return;
    }
    // Without a second period there is nothing to switch to, so the old option stays.
    if (value == option || !has_both_dates(pr6)) return;
    option = value;
    exchange_periods();
    regrid1();
}

void PrintScreen::move_day(bool start, int delta) {
    if (document == settlement) {
        std::string a = launcher::box_key(start_box), b = launcher::box_key(end_box);
        // Refers to whichever of the two local keys is to move, so both can be passed on together.
        // ymd1 and ymd7 stay untouched.
        std::string& day = start ? a : b;
        const std::string moved = add_days(day, delta);
        if (moved.empty()) return;
        day = moved;
        load_settlement(a, b);
        return;
    }
    // The purchase-and-use log's start arrows move its day alone.
    if (document == use_log && start) {
        const std::string moved = add_days(launcher::box_key(start_box), delta);
        if (moved.empty()) return;
        start_box = launcher::box_date(moved);
        regrid1();
        return;
    }
    std::string& day = start ? ymd1 : ymd7;
    const int wd = weekday_of(day);
    // A weekly sheet may not leave its Sunday to Saturday week: a start on Sunday 20240303 cannot
    // move back, nor an end on Saturday 20240309 forward.
    if (weekly() && ((delta < 0 && wd == 1) || (delta > 0 && wd == 7))) return;
    const std::string moved = add_days(day, delta);
    if (moved.empty()) return;
    day = moved;
    load_period();
    regrid1();
}

bool PrintScreen::request_chooser(bool start) {
    // Tested before any global is written, so a refused request changes nothing.
    if (!core::screen_registered(core::screen::llist)) return false;
    auto& g = core::g();
    const bool one_day = document == use_log && start;
    // Tells the chooser what to pick: 0 a single day, 1 a week, 2 a free range.
    g.tdata(1) = one_day ? 0.0 : weekly() ? 1.0 : 2.0;
    g.tdata(2) = boxes.pr3;
    // Drops the first nine bytes of the caption; the length test keeps substr from throwing on a
    // shorter one.
    g.tdata(3) = K("범위선택--발주서인쇄--") + (caption.size() > 9 ? caption.substr(9) : "");
    g.tdata(7) = id2;
    g.ymda = launcher::box_key(start_box);
    g.ymdb = launcher::box_key(end_box);
    const std::string day = launcher::box_key(start ? start_box : end_box);
    g.ymd(1) = day.substr(0, 4);
    g.ymd(2) = day.substr(4, 2);
    g.ymd(3) = day.substr(6, 2);
    // Remembers what was asked for, so chooser_returned can tell a log's day (1), a period (2) and
    // a settlement range (3) apart. It is set before the screen opens, so that it is ready
    // whenever the answer comes.
    id1 = one_day ? 1 : document == settlement ? 3 : 2;
    core::open_screen(core::screen::llist);
    return true;
}

void PrintScreen::chooser_returned() {
    // No request is waiting, so the globals hold no answer meant for this screen.
    if (id1 == 0) return;
    auto& g = core::g();
    const std::string a(xbase::trim(core::text_of(g.ymda)));
    const std::string b(xbase::trim(core::text_of(g.ymdb)));
    // Only a whole week fits the weekly sheet.
    if (weekly() && (a.empty() || add_days(a, 6) != b)) return;
    if (id1 == 1) {
        id1 = 0;
        if (a.empty()) return;
        start_box = launcher::box_date(a);
        regrid1();
        return;
    }
    // A range equal to the one shown falls through to the end and only clears the request, which
    // saves a rebuild.
    if (id1 == 3 && !a.empty() && !b.empty() &&
        (a != launcher::box_key(start_box) || b != launcher::box_key(end_box))) {
        id1 = 0;
        load_settlement(a, b);
        return;
    }
    if (id1 == 2 && !a.empty() && !b.empty() && (a != ymd1 || b != ymd7)) {
        ymd1 = a;
        ymd7 = b;
        load_period();
        regrid1();
    }
    id1 = 0;
}

void PrintScreen::move_page(int button) {
    if (document != monthly_sheet) return;
    // Buttons 0 to 3 mean first, previous, next and last page. Only the column headers are loaded
    // again, and only if the page really changed; the table already holds every page.
    const int before = page1;
    if (button == 0 && page1 > 1) page1 = 1;
    if (button == 1 && page1 > 1) --page1;
    if (button == 2 && page1 < page2) ++page1;
    if (button == 3 && page1 < page2) page1 = page2;
    if (page1 != before) page_headers = mdnw(boxes, page1);
}

void PrintScreen::load_settlement(std::string_view first, std::string_view last) {
    // The range is kept in the two box texts alone, from which move_day and settlement_print take
    // it again.
    const PeriodTexts texts = init3(first, last);
    start_box = texts.first;
    end_box = texts.last;
    regrid1();
}

void PrintScreen::boxes_changed(bool rebuild) {
    by_group_shown = boxes.all_suppliers;
    // Done even without a rebuild, because the e-mail side reads the globals and not the boxes.
    hand_boxes();
    if (rebuild) regrid1();
}

void PrintScreen::choose_supplier(std::uint32_t recno) {
    // The current row of this table is the choice itself: supplier_line reads the name and
    // telephone from it.
    t("huncstmr1").go(recno);
    regrid1();
}

HeaderInputs PrintScreen::header_inputs() const { return {id2, date_box, boxes}; }

MonthlyPrint PrintScreen::monthly_print() const {
    return {header_inputs(), label, ymd1, ymd7, page1, page2};
}

SettlementPrint PrintScreen::settlement_print() const {
    return {header_inputs(), start_box, end_box, option == 1, boxes.prices};
}

UseLogPrint PrintScreen::use_log_print() const {
    return {header_inputs(), start_box, option == 1};
}

void PrintScreen::hand_boxes() const {
    if (document != webmail_data) return;
    auto& g = core::g();
    g.tdata(4) = boxes.prices ? 1.0 : 0.0;
    g.tdata(5) = boxes.all_suppliers ? 1.0 : 0.0;
}

bool PrintScreen::prepare_webmail() {
    if (document != webmail_data) return false;
    prepare_export();
    // Set after the old exports are gone; the slot carries the date range as text.
    core::g().pdata(1, 6) = range_text(start_box, end_box);
    hand_boxes();
    return true;
}

bool PrintScreen::print(PrintMode mode, const PrintRoute& route) {
    // The e-mail data kind is sent, never printed.
    if (document == webmail_data) return false;
    // The documents with their own printers are tried first, and the rest go to print_rows. False
    // can mean that the kind is not printable as well as that the user left the wait.
    if (is_log(document)) return prnrep72(document, mode, use_log_print(), route);
    if (document == settlement) return prnrep81(mode, settlement_print(), route);
    if (document == survey_sheet)
        return prnrep61(mode, {header_inputs(), start_box, end_box}, route);
    if (weekly()) return prnrep11(mode, {header_inputs(), label, ymd1, ymd7}, route);
    if (document == monthly_sheet) return prnrep21(mode, monthly_print(), route);
    return print_rows(mode, route);
}

bool PrintScreen::export_sheet() {
    if (document == webmail_data) return false;
    // Asked before prepare_export, which deletes the earlier export files; a refused document
    // leaves them in place.
    if (!weekly() && document != monthly_sheet && document != survey_sheet &&
        document != settlement && !is_log(document) && !has_rows_printer())
        return false;
    prepare_export();
    if (is_log(document))
        prnrep72(document, PrintMode::excel, use_log_print());
    else if (document == settlement)
        prnrep81(PrintMode::excel, settlement_print());
    else if (document == survey_sheet)
        prnrep61(PrintMode::excel, {header_inputs(), start_box, end_box});
    else if (weekly())
        prnrep11(PrintMode::excel, {header_inputs(), label, ymd1, ymd7});
    else if (document == monthly_sheet)
        prnrep21(PrintMode::excel, monthly_print());
    else
        print_rows(PrintMode::excel, {});
    // The result says whether the spreadsheet program started; what the printers returned is not
    // looked at.
    return open_export(chosen().export_file);
}

// Must name the same documents as print_rows handles, or export_sheet would refuse one that could
// be written, or accept one that writes nothing.
bool PrintScreen::has_rows_printer() const {
    return document == landscape_bid_form || document == portrait_bid_form ||
           document == portrait_statement || document == landscape_statement ||
           document == inspection_sheet || document == haccp_inspection_sheet;
}

bool PrintScreen::print_rows(PrintMode mode, const PrintRoute& route) {
    const RowsPrint w{header_inputs(), range_text(start_box, end_box), delivery_box};
    if (document == landscape_bid_form) return prnrep31(mode, w, route);
    if (document == portrait_bid_form) return prnrep41(mode, w, route);
    if (document == portrait_statement || document == landscape_statement)
        return prnrep5x(document, mode, w, route);
    if (document == inspection_sheet || document == haccp_inspection_sheet)
        return prnrep71(document, mode, w, route);
    return false;
}

bool PrintScreen::store_cell(int column, std::string_view header, std::string_view text) {
    const std::string h(xbase::rtrim(header));
    // A column is known by its header text, so the comparison goes through grid_header and holds
    // in the language currently shown.
    auto is = [&](const char* field) { return h == grid_header(field); };
    const bool horizontal = repdbf == "sfrep13";
    // The column and its header must both fit. Columns 1 and 8 belong to the left half of a
    // landscape row, 9 and 16 to the right half, which shows another item of the same record.
    const char* target = nullptr;
    bool left = true;
    if (column == 1 && (is("foodno") || is("foodno1"))) target = "branch1";
    if (column == 9 && (is("foodno") || is("foodno2"))) target = "branch1", left = false;
    if (column == 8 && (is("note") || is("note1"))) target = "branch2";
    if (column == 16 && (is("note") || is("note2"))) target = "branch2", left = false;
    if (!target || repdbf.empty()) return false;
    Table& shown = t(repdbf);
    if (shown.eof()) return false;
    // Name, the two standard fields and the unit are joined untrimmed, since the master's tag is
    // searched with full field widths. In the landscape table the left and right items have their
    // own fields for this.
    std::string key;
    if (horizontal)
        key =
            left
                ? shown.str("foodst3") + shown.str("std3") + shown.str("std1") + shown.str("unit1")
                : shown.str("foodst4") + shown.str("std4") + shown.str("std2") + shown.str("unit2");
    else if (shown.field_index("foodst1") >= 0)
        key = shown.str("foodst1") + shown.str("std1") + shown.str("std") + shown.str("unit");
    else
        return false;
    Table& master = t("sfdbf5");
    core::use_order(master, "sfdbf5");
    // An item the master does not have is not added; the typed text is then not stored.
    if (!master.seek(key)) return false;
    master.replace(target, std::string(text));
    master.flush();
    return true;
}

void PrintScreen::close() {
    // Skipped for a screen that never opened its tables. The survey must be stored before the
    // scratch tables close, because its typed rows are in one of them; the boxes can follow, as
    // lconfig stays open.
    if (opened_) {
        // What was typed into the survey sheet is kept, whichever document
        // is shown.
        store_survey(true);
        for (const auto& [name, tag] : scratch_tables) areas().close(name);
        write_boxes();
        opened_ = false;
    }
    // Done for a refused second screen too.
    core::show_toolbar(true);
    core::olist_mark(olist_code, 0);
}

}  // namespace orderdocs
