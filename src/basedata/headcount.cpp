/*
 * Runs a head-count session on the day table sfdbf4a and the template table sfdbf4a1 of a work
 * folder: open loads the counters, typing changes them in memory, and close saves them. HeadCounts
 * keeps the counters, captions and folder texts between the calls, so open must come first.
 * Folders and the nutrition standard are also handed on through the shared globals tdir and tdata.
 * Replacing the template takes two steps: start_replacement sets id to 3 and closes tables, then
 * finish_replacement or cancel_replacement ends it. Captions, colours and digit counts for the
 * screen come from free functions beside the session.
 */
#include "basedata/headcount.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "basedata/nutrition_standard.h"
#include "core/globals.h"
#include "core/utility.h"
#include "datastore/common_folders.h"
#include "datastore/creation.h"
#include "datastore/workpath.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace basedata {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Gives the selected alias back when it goes.
struct KeepSelection {
    // Taken when the object is made, so it must stand before the first call that selects or opens
    // a table. On leaving, the alias is selected again only if it is still in use, because the
    // scope may have closed it.
    std::string alias = areas().current_alias();
    ~KeepSelection() {
        if (!alias.empty() && areas().used(alias)) areas().select(alias);
    }
};

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// Bytes 2 to 9 of a caption record's modelid.
std::string caption_of(const Table& lc) {
    const std::string modelid = lc.str("modelid");
    // Only trailing blanks go: "9 정원" gives " 정원" with its leading blank, the same form as the
    // built-in captions. A modelid of one byte or less gives an empty caption.
    return modelid.size() > 1 ? std::string(xbase::rtrim(modelid.substr(1, 8))) : std::string();
}

// The seeks and walks here build their keys for the order "lc". The order is left set afterwards;
// it is not put back.
Table& lconfig_in_lc() {
    Table& lc = areas().get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    return lc;
}

struct CaptionRecord {
    const char* device;
    const char* model;
    const char* modelid;
};
// The first three entries pair by position with the enrolment, served and milk captions in
// sfddate51, so their order must not change. The fourth is only written when the records are
// created.
constexpr CaptionRecord caption_records[] = {
    {"급식일지1", "연급식회수,총액,구분", "9 정원"},
    {"급식일지2", "위생원,일인당,정원", "8 급식"},
    {"급식일지3", "잡급원,기증품,급식", "9 우유"},
    {"급식일지4", "봉사자,생산품,우유", "A기타사항"},
};

// The drive prefix of a drive device, sought as the template screen seeks
// it: the path's records of four, three, two and one code bytes, then the
// global one; blank when none exists.
std::string drive_prefix(Table& lc, const std::string& device, std::string_view code,
                         std::initializer_list<int> prefixes) {
    // The lengths are tried in the order given, so the record of the longest code piece wins. For
    // the code "12345" the list 4, 3, 2, 1 seeks "1234", "123", "12" and "1".
    for (int n : prefixes) {
        const std::string prefix(
            code.substr(0, std::min<std::size_t>(std::size_t(n), code.size())));
        if (xbase::trim(prefix).empty()) continue;
        if (lc.seek(core::lconfig_key("c ", device, prefix))) return trimmed(lc.str("modelid"));
    }
    // The record "c@" without a code is the fallback for every work path.
    if (lc.seek(core::lconfig_key("c@", device))) return trimmed(lc.str("modelid"));
    return {};
}

// A stored folder under a drive prefix moved onto another prefix: both forms.
void move_to_prefix(std::string& stored, fs::path& host, const std::string& old_prefix,
                    const std::string& new_prefix) {
    // Only the length of the old prefix is used, so the stored text must begin with it. An empty
    // old prefix makes the whole text the tail.
    const std::string tail = stored.substr(old_prefix.size());  // "workdata\level\...\"
    fs::path h = datastore::prefix_host_path(new_prefix);
    std::size_t from = 0;
    while (from < tail.size()) {
        // The tail is taken apart at each backslash and joined level by level, since the host path
        // may use another separator. The empty piece left by doubled backslashes is passed over.
        const std::size_t end = tail.find('\\', from);
        const std::string level = tail.substr(from, end == std::string::npos ? end : end - from);
        if (!level.empty()) h = platform::join_checked(h, level);
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // Both forms change together and only after the host path is complete, so an exception on the
    // way leaves the old pair in agreement.
    stored = new_prefix + tail;
    host = h;
}

}  // namespace

// ---------------------------------------------------------------- captions

CountCaptions sfddate51(std::string_view code) {
    KeepSelection keep;
    CountCaptions c;
    // The index i means the same caption in this array, in set and in the first three
    // caption_records.
    std::string* caption[3] = {&c.enrolment, &c.served, &c.milk};
    // These stand for a caption that neither a record of the work path nor a general one supplies.
    c.enrolment = K(" 정원");
    c.served = K(" 급식");
    c.milk = K(" 우유");
    Table& lc = lconfig_in_lc();
    const std::string code4 = xbase::pad_bytes(code, 5).substr(0, 4);
    bool set[3] = {false, false, false};

    // The work path's own records: any "l?" record of the device whose id2
    // begins with the code's four bytes.
    lc.seek_near("l");
    for (; !lc.eof() && lc.str("id1").starts_with('l'); lc.skip()) {
        const std::string device = lc.str("device");
        if (lc.str("id2").substr(0, 4) != code4) continue;
        for (int i = 0; i < 3; ++i)
            if (device.starts_with(K(caption_records[i].device))) {
                *caption[i] = caption_of(lc);
                // The walk goes on after a hit, so of several matching records the last in order
                // gives the caption.
                set[i] = true;
            }
    }
    bool any = set[0] || set[1] || set[2];
    for (int i = 0; i < 3; ++i) {
        // The general "l@" record is asked only for captions the work path did not set itself.
        if (set[i] || !lc.seek(core::lconfig_key("l@", K(caption_records[i].device)))) continue;
        *caption[i] = caption_of(lc);
        any = true;
    }
    // Not one of the three captions has a record, so the general ones are created. The captions
    // returned need no second reading: the built-in texts equal what caption_of gives for the new
    // records.
    if (!any) {
        for (const CaptionRecord& r : caption_records) {
            lc.append_blank();
            lc.replace("id1", "l@");
            lc.replace("device", K(r.device));
            lc.replace("model", K(r.model));
            lc.replace("modelid", K(r.modelid));
        }
        c.appended = true;
    }
    return c;
}

// The five parts are joined with dots even when blank: with only "a" and "b" filled the text is
// "a.b..." before the form's own caption.
std::string template_caption() {
    auto& g = core::g();
    std::string s;
    for (int i = 1; i <= 5; ++i) {
        if (i > 1) s += ".";
        s += trimmed(g.ldata(i));
    }
    // The look-up through changedefine moves the selection to ldefine, so the caller's alias has
    // to be kept around it.
    KeepSelection keep;
    return s + std::string(xbase::rtrim(core::changedefine("personnel", "form-caption",
                                                           ".Personnel.Basedata",
                                                           K(".급식인원.기초자료"), g.clanguage)));
}

std::string persons_fed_message() {
    KeepSelection keep;
    return std::string(xbase::rtrim(
        core::changedefine("number", "mess1", "It's recommended that the item Meal had numbers.",
                           K("[급식] 항목에 인원을 입력하십시오."), core::g().clanguage)));
}

std::string nutrition_button_caption() {
    KeepSelection keep;
    return std::string(xbase::rtrim(core::changedefine("personnel", "button1-caption", "Nutriment",
                                                       K("영양"), core::g().clanguage)));
}

// ---------------------------------------------------------------- counters

CounterFormat counter_format(int group, int slot, char role) {
    CounterFormat f;
    const bool wide = group == int(CountGroup::other) && (slot == 4 || slot == 6 || slot == 7);
    // Room while typing and room for display differ. In the group other, slot 4 has 9 digits in
    // both, slots 6 and 7 have 9 while focused but 7 when shown, and the role '$' shows 10 in
    // every group.
    f.focused_digits = wide ? 9 : 7;
    f.shown_digits = role == '$' ? 10 : (group == int(CountGroup::other) && slot == 4) ? 9 : 7;
    return f;
}

namespace {
// Colours are written as red, green, blue from the high byte down, so 0x0000FF is blue.
constexpr int navy = 0x000080, blue = 0x0000FF, yellow = 0xFFFF00, olive = 0x808000,
              green = 0x008000, maroon = 0x800000;
}

// The result -1 means that the role has no colour in this group. The signs '+', '-' and '$' are
// coloured whatever the group, while '@', '#' and '!' need a group from 0 up that is not other.
int counter_colour(int group, char role) {
    const bool counts = group >= 0 && group != int(CountGroup::other);
    switch (role) {
        case '+':
            return navy;
        case '-':
            return blue;
        case '@':
            if (!counts) return -1;
            return group == int(CountGroup::enrolment) ? yellow : olive;
        case '#':
        case '!':
            return counts ? green : -1;
        case '$':
            return maroon;
        default:
            return -1;
    }
}

int label_colour(int group, char role) {
    const bool served = group == int(CountGroup::served);
    const bool other = group == int(CountGroup::other);
    // Labels follow a narrower rule than the counters: outside the groups served and other even
    // '+' and '-' stay without a colour.
    if (!served && !other) return -1;
    switch (role) {
        case '+':
            return navy;
        case '-':
            return blue;
        case '@':
            return served ? olive : -1;
        case '#':
        case '!':
            return served ? green : -1;
        case '$':
            return other ? green : -1;
        case ' ':
            return other ? navy : -1;
        default:
            return -1;
    }
}

std::array<std::string, kCounters> counter_names(const MealCounters& m, Table& table) {
    std::array<std::string, kCounters> names{};
    const int field = table.field_index("foodstuffs");
    // A table without the name field gives all names empty rather than an error.
    if (field < 0) return names;
    const std::uint32_t at = table.recno();
    for (int i = 0; i < kCounters; ++i) {
        const Counter& c = m.counters[std::size_t(i)];
        // A counter without a row, or with a record number outside the table, keeps an empty name,
        // so go is not called with a number that does not exist.
        if (!c.bound || c.recno < 1 || c.recno > table.record_count()) continue;
        table.go(c.recno);
        names[std::size_t(i)] = std::string(xbase::rtrim(table.str(field)));
    }
    table.go(at);
    return names;
}

// ---------------------------------------------------------------- tables

void newdbf(const fs::path& work_folder) {
    KeepSelection keep;
    for (const char* name : {"sfdbf4a", "sfdbf4a1"}) {
        // Closed even when open, because the alias may still hold the table of another work
        // folder. If the new folder has no such table the alias stays closed, and nothing of the
        // old folder can be read by mistake.
        areas().close(name);
        if (datastore::table_exists(work_folder, name))
            areas().use(work_folder, name, name, xbase::OpenMode::shared, name);
    }
}

void open_configuration() {
    KeepSelection keep;
    // A table already open is taken as it is, with its current order; only a missing one is
    // opened.
    if (!areas().used("lconfig"))
        areas().use(platform::program_folder(), "lconfig", "lconfig", xbase::OpenMode::shared,
                    "lc");
    if (!areas().used("ldefine"))
        areas().use(platform::program_folder(), "ldefine", "ldefine", xbase::OpenMode::shared,
                    "ldefine");
}

TemplateFolders template_folders(std::string_view code_in) {
    // Padded to five bytes so that the pieces cut from it below have their full length even for a
    // short code.
    const std::string code = xbase::pad_bytes(code_in, 5);
    datastore::PathFolders f = datastore::path_folders(code);
    TemplateFolders out{f.basedata, f.workdata, f.base_host, f.work_host};

    // The resolution seeks the drive records with four code bytes only; the
    // template screen goes on with three, two and one before the global one.
    KeepSelection keep;
    auto name = [](const char* keyword, const char* english, const char* korean) {
        return core::changedefine("lconfig", keyword, english, K(korean), core::g().clanguage);
    };
    const std::string basedrive = name("basedatadrive", "BaseData Drive", "기초자료 Drive");
    const std::string workdrive = name("workdrive", "Work Drive", "작업 Drive");
    Table& lc = lconfig_in_lc();
    for (auto [device, stored, host] : {std::tuple{&basedrive, &out.basedata, &out.base_host},
                                        std::tuple{&workdrive, &out.workdata, &out.work_host}}) {
        // The first look-up repeats the one already built into the folders, the second is the
        // wider one. With no record for "1234" but one for "12", the first gives the global prefix
        // and the second that of "12"; the folder is then moved.
        const std::string used = drive_prefix(lc, *device, code, {4});
        const std::string wanted = drive_prefix(lc, *device, code, {4, 3, 2, 1});
        if (used != wanted) move_to_prefix(*stored, *host, used, wanted);
    }
    return out;
}

int add_intake_rows(const fs::path& base_folder, std::string_view standard, Table& sfdbf4a1) {
    KeepSelection keep;
    const std::string name = intake_table(standard);
    // Any use of the table under this name ends here: it is opened afresh from the base folder
    // with the category order the seek needs, and it is closed again on leaving.
    areas().close(name);
    Table& intakes = areas().use(base_folder, name, name, xbase::OpenMode::shared, "sfdbf5a1");
    int added = 0;
    try {
        const int field = intakes.field_index("foodstuffs");
        const int foodstuffs = sfdbf4a1.field_index("foodstuffs");
        const int ssort = sfdbf4a1.field_index("ssort");
        if (sfdbf4a1.order() != "sfdbf4a1") sfdbf4a1.set_order("sfdbf4a1");
        const std::uint32_t at = sfdbf4a1.recno();
        for (sfdbf4a1.go_top(); !sfdbf4a1.eof(); sfdbf4a1.skip()) {
            // Only categories of the served group get intake rows; the other groups of the
            // template are passed over.
            if (count_group(sfdbf4a1.str(ssort)) != int(CountGroup::served)) continue;
            const std::string category = sfdbf4a1.str(foodstuffs);
            // An existing category keeps its recommended values, so the function can be run again
            // without harm to them.
            if (intakes.seek(category)) continue;
            intakes.append_blank();
            intakes.replace(field, category);
            // A new category recommends nothing yet: its values are 0, not
            // blank, as every other program reading the table shows them.
            for (int i = 0; i < int(intakes.fields().size()); ++i)
                if (const char type = intakes.fields()[i].type; type == 'N' || type == 'F')
                    intakes.replace(i, 0.0);
            ++added;
        }
        sfdbf4a1.go(at);
    } catch (...) {
        areas().close(name);
        throw;
    }
    areas().close(name);
    return added;
}

// ---------------------------------------------------------------- session

namespace {
Table& day_table() { return areas().get("sfdbf4a"); }
Table& template_table() { return areas().get("sfdbf4a1"); }
}  // namespace

fs::path HeadCounts::work_host() const { return platform::host_path(workdata); }
fs::path HeadCounts::base_host() const { return platform::host_path(basedata); }

bool HeadCounts::open(int mode) {
    auto& g = core::g();
    // Must come before the captions and folders below, which are read from lconfig and ldefine.
    open_configuration();
    m = MealCounters{};
    m.pi = mode == 0 ? 0 : 1;
    m.ymd1 = core::text_of(g.tymd(1));
    id2 = core::text_of(g.tdata(7));
    workdata = g.tdir(2);
    basedata = g.tdir(1);
    id = 0;
    // Cleared for the new session, as a flag left from an earlier replacement would make close
    // skip the saving.
    replaced = false;
    if (template_mode()) {
        // The template's own code replaces the one taken over above. It and both folders are
        // written back to the globals, so that later readers work on the same path.
        id2 = g.ldata(7);
        g.tdata(7) = id2;
        const TemplateFolders f = template_folders(id2);
        basedata = f.basedata;
        workdata = f.workdata;
        g.tdir(1) = basedata;
        g.tdir(2) = workdata;
        newdbf(f.work_host);
        captions = sfdbase51(id2);
        sfdbase52(m, template_table());
        // The result of sfddate52 exists only for a day, so the template gives a fixed false.
        return false;
    }
    // The tables are reopened first, since the counters loaded below keep to the tables of this
    // folder.
    newdbf(work_host());
    captions = sfddate51(id2);
    return sfddate52(m, day_table(), template_table(), m.ymd1);
}

bool HeadCounts::type(int index, double value) { return type_counter(m, index, value); }

bool HeadCounts::rebuild() {
    const bool none_fed = rebuild_day(m, day_table(), template_table(), m.ymd1);
    // Read again after the rebuild, so that the captions follow the records as they are now.
    captions = sfddate51(id2);
    return none_fed;
}

void HeadCounts::remove_day() { delete_day(m, day_table(), m.ymd1); }

std::string HeadCounts::nutrition() {
    const std::string standard = nutrition_standard(id2);
    // The standard is published in tdir(5) before the intake rows are added, and it stays there
    // after the call.
    core::g().tdir(5) = standard;
    add_intake_rows(base_host(), standard, template_table());
    return standard;
}

std::string HeadCounts::start_replacement() {
    // The standard of this path itself: its whole code under the fixed
    // Korean device, never a parent's record found by a prefix.
    StandardQuery whole;
    whole.code = id2;
    whole.prefixes = {5};
    whole.names = datastore::DeviceNames::korean;
    standard_ = nutrition_standard(whole);
    core::g().tdir(5) = standard_;
    // The template must not stay open while the other table is chosen; cancel_replacement opens it
    // again.
    areas().close("sfdbf4a1");
    // The value 3 marks a replacement under way. Finish and cancel do nothing without it, and
    // close uses it to call off an open one.
    id = 3;
    const std::string file = "sf" + standard_ + "4a";
    // The browser opens a table under its file name and works on a table
    // already open under that name: the standard "dbf" would show it the
    // day table of the work folder instead of the base folder's template.
    closed_day_alias_ = xbase::ascii_lower(file) == "sfdbf4a" && areas().used("sfdbf4a");
    if (closed_day_alias_) areas().close("sfdbf4a");
    // Plain joining: the folder text has to end in its separator already.
    return basedata + file + ".dbf";
}

namespace {
void reopen(const fs::path& folder, const char* name) {
    // Does nothing when the alias is in use or the folder has no such table, so it may be called
    // without a check.
    if (!areas().used(name) && datastore::table_exists(folder, name)) {
        KeepSelection keep;
        areas().use(folder, name, name, xbase::OpenMode::shared, name);
    }
}
}  // namespace

void HeadCounts::finish_replacement() {
    if (id != 3) return;
    // Cleared before the work starts, so a second call, or the cancel inside close, finds nothing
    // left to do.
    id = 0;
    // Its destructor brings the day table back also when the replacement throws, and clears the
    // flag so that it is not reopened twice.
    struct DayBack {
        HeadCounts& h;
        ~DayBack() {
            if (h.closed_day_alias_) reopen(h.work_host(), "sfdbf4a");
            h.closed_day_alias_ = false;
        }
    } back{*this};
    replace_template(base_host(), work_host(), standard_);
    // The mark takes the place of the standard that start_replacement had put into tdir(5).
    core::g().tdir(5) = std::string(reopen_mark);
    // Keeps close from saving the counters, which were loaded before the template was replaced.
    replaced = true;
}

void HeadCounts::cancel_replacement() {
    if (id != 3) return;
    id = 0;
    reopen(work_host(), "sfdbf4a1");
    if (closed_day_alias_) reopen(work_host(), "sfdbf4a");
    closed_day_alias_ = false;
}

void HeadCounts::close() {
    // Comes first because the saving below needs the tables that start_replacement closed.
    if (id == 3) cancel_replacement();
    const bool deleted = m.pi == -1;
    // Counters are not saved after a replacement or for a deleted day, which pi shows as -1.
    if (!replaced && !deleted) save_counters(m, template_mode() ? template_table() : day_table());
    // Follows the saving, so that the day table already holds the final numbers when it is copied
    // to the template.
    if (m.armed && !template_mode() && !deleted)
        copy_day_to_template(m, day_table(), template_table(), m.ymd1);
    m.armed = false;
    // For a day this last step runs on every close, after a deletion or a replacement too.
    if (!template_mode()) sfddate54(m, day_table(), m.ymd1);
}

}  // namespace basedata
