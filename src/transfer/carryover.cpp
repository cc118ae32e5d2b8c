/*
 * Works out the final stock of every row to touch before writing, then writes those finals rather
 * than increments. run() checks the chosen folder, plan() reads the old tables into steps while
 * holding the current ones open, carry_record() turns the plan into a journal record, and
 * apply_table() and write_notes() carry it out. rerun_carry_over() starts from the record instead,
 * goes through the same two writers and never reads the old folder. The order of record, rows,
 * notes and finish is what makes an interrupted run repeatable. Stored texts stay in CP949 and are
 * converted only for dialogs, error messages and paths.
 */
#include "transfer/carryover.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>

#include "core/globals.h"
#include "core/olist.h"
#include "core/utility.h"
#include "core/windows.h"
#include "datastore/common_folders.h"
#include "launcher/menulist.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "transfer/windows_back.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/table_replace.h"
#include "xbase/workareas.h"

namespace transfer {

namespace {

using xbase::K;
using xbase::Table;

constexpr std::string_view carried_table = "carried";

// What sets the three tables apart. `tag` is the index order in which a 44-byte key is sought, and
// the third table shares its tag name with the first. `in_stock_folder` selects comndata over
// workdata, and `takes_input` marks the table whose appended rows also receive `input`.
struct TableInfo {
    const char* name;
    const char* tag;
    bool in_stock_folder;
    bool takes_input;
};
constexpr TableInfo tables[] = {{"sfdbf41", "sfdbf41", true, false},
                                {"sfdbf4a1", "sfdbf4a1", false, false},
                                {"sfdbf4b1", "sfdbf41", true, true}};

// The one range check for table numbers, including those read back from a journal record: 1 to 3
// map to indexes 0 to 2, anything else throws.
const TableInfo& info(int n) {
    if (n < 1 || n > 3) throw std::runtime_error("a carry-over's table number is out of range");
    return tables[n - 1];
}

fs::path folder_of(const CarryPlan& plan, int n) {
    return platform::host_path(info(n).in_stock_folder ? plan.comndata : plan.workdata);
}

// The file name is matched whatever its case. A path that cannot be examined counts as absent,
// because exists() with an error code returns false instead of throwing.
bool has_table(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    return fs::exists(xbase::find_nocase(folder, std::string(name) + ".dbf"), ec);
}

// The fixed widths matter: 20 + 10 + 10 + 4 gives 44 bytes, which carry_plan_of() insists on and
// apply_table() cuts apart again at offsets 0, 20, 30 and 40. Changing a width here means changing
// both, and it would no longer match records already in a journal.
std::string key_of(const Table& t) {
    return xbase::pad_bytes(t.str("foodstuffs"), 20) + xbase::pad_bytes(t.str("std1"), 10) +
           xbase::pad_bytes(t.str("std2"), 10) + xbase::pad_bytes(t.str("unit"), 4);
}

// A table of another layout than the stock ledger's, as far as the
// carry-over reads and writes it, is refused naming it.
void check_layout(const Table& t, bool with_input) {
    struct Need {
        const char* name;
        char type;
    };
    std::vector<Need> need = {{"foodstuffs", 'C'}, {"std1", 'C'},  {"std2", 'C'}, {"unit", 'C'},
                              {"stock", 'N'},      {"ssort", 'C'}, {"psort", 'C'}};
    // Only the third table is read and written through `input`, so the others are not refused for
    // lacking it.
    if (with_input) need.push_back({"input", 'N'});
    for (const Need& n : need) {
        const int i = t.field_index(n.name);
        // A missing field gives a negative index, which must be tested before the index is used to
        // look up the type.
        if (i < 0 || t.field(i).type != n.type)
            throw xbase::Error(
                xbase::errc::not_a_table,
                "the table " + t.path().string() + " is not of the stock layout: field " + n.name);
    }
}

// Whether a value fits a numeric field without being cut.
bool fits(const Table& t, std::string_view field, double v) {
    // The value is printed as the field would hold it and its characters counted, sign and decimal
    // point included. With one decimal, 12345.67 becomes "12345.7" and needs a width of at least
    // 7. The field must exist, so check_layout() has to come first.
    const auto& f = t.field(t.field_index(field));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v);
    return static_cast<int>(std::string_view(buf).size()) <= f.width;
}

// Quantities go into the journal with three decimals, so 12.5 is recorded as "12.500" and a rerun
// writes what that text gives back.
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Empty pieces are kept, so a journal row with an empty `ssort` or `psort` still splits into six
// fields. An empty text gives one empty piece.
std::vector<std::string> split_tabs(std::string_view s) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const auto tab = s.find('\t', at);
        out.emplace_back(s.substr(at, tab == std::string_view::npos ? s.npos : tab - at));
        if (tab == std::string_view::npos) return out;
        at = tab + 1;
    }
}

xbase::Structure carried_layout() {
    return {{"folder", 'C', 200, 0}, {"ymd", 'C', 8, 0}, {"time", 'C', 8, 0}, {"id2", 'C', 5, 0}};
}

// The folders of this term that hold the note: the work folder, and the
// stock folder when it is another.
std::vector<fs::path> note_folders(const std::string& workdata, const std::string& comndata) {
    std::vector<fs::path> out = {platform::host_path(workdata)};
    if (!datastore::same_folder(workdata, comndata)) out.push_back(platform::host_path(comndata));
    return out;
}

// A character field comes back padded with blanks to its width, while the plan's folder is already
// trimmed. Both sides are cut so that the two forms compare equal.
bool same_old_folder(std::string_view a, std::string_view b) {
    return datastore::same_folder(xbase::rtrim(a), xbase::rtrim(b));
}

// The note of this carry-over in each folder, once whatever how often it runs.
void write_notes(const CarryPlan& plan) {
    for (const fs::path& folder : note_folders(plan.workdata, plan.comndata)) {
        if (!has_table(folder, carried_table)) {
            // Made beside and renamed in: never a half-made table.
            const fs::path fresh = folder / "carried.new";
            Table::create(fresh, carried_layout());
            xbase::replace_table_pair(folder / "carried.dbf", fresh, {});
        }
        auto t = Table::open(folder / "carried.dbf", xbase::OpenMode::exclusive);
        // Folder, day and time together identify a carry-over. A rerun brings the recorded day and
        // time and so finds its own note, while a confirmed second carry-over at another time gets
        // a row of its own.
        bool there = false;
        t->scan([&](Table& r) {
            there = same_old_folder(r.str("folder"), plan.old_folder) &&
                    xbase::rtrim(r.str("ymd")) == plan.day &&
                    xbase::rtrim(r.str("time")) == plan.time;
            // The scan has to end at the first match, since `there` is assigned anew for each row
            // and a later one would reset it.
            return !there;
        });
        if (there) continue;
        t->append_blank();
        t->replace("folder", plan.old_folder);
        t->replace("ymd", plan.day);
        t->replace("time", plan.time);
        t->replace("id2", plan.id2);
        t->commit();
    }
}

// Every step of one table written: the row of the key takes its final
// stock, a missing one is appended first. Running it twice gives the same.
void apply_table(Table& t, const CarryPlan& plan, int n,
                 const std::function<void(std::size_t done, std::size_t of)>& progress) {
    const TableInfo& ti = info(n);
    t.set_order(ti.tag);
    std::size_t of = 0, done = 0;
    // Counted beforehand to give the progress callback its total. With no steps for this table the
    // callback is not called at all, so a caller may divide by `of`.
    for (const CarryStep& s : plan.steps)
        if (s.table == n) ++of;
    for (const CarryStep& s : plan.steps) {
        if (s.table != n) continue;
        // A row that is already there keeps its sort fields and `input`; these are filled only
        // when the key is new.
        if (!t.seek(s.key)) {
            t.append_blank();
            t.replace("foodstuffs", s.key.substr(0, 20));
            t.replace("std1", s.key.substr(20, 10));
            t.replace("std2", s.key.substr(30, 10));
            t.replace("unit", s.key.substr(40, 4));
            t.replace("ssort", s.ssort);
            t.replace("psort", s.psort);
            if (ti.takes_input) t.replace("input", s.input);
        }
        // The final stock is set, not added. If the current row held 10 and the old one 5, the
        // step says 15, and writing it a second time still leaves 15.
        t.replace("stock", s.stock);
        t.commit();
        if (progress) progress(++done, of);
    }
    t.flush();
}

std::pair<std::string, std::string> now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char day[16], time[16];
    std::strftime(day, sizeof day, "%Y%m%d", &tm);
    std::strftime(time, sizeof time, "%H:%M:%S", &tm);
    return {day, time};
}

// Turns yyyymmdd into yyyy.mm.dd. with a closing dot; a text of any other length is shown as it
// stands.
std::string display_day(const std::string& d) {
    if (d.size() != 8) return d;
    return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) + ".";
}

}  // namespace

std::string_view carry_table(int n) { return info(n).name; }

// The record's path slot carries id2. "table" and "row" are added once per entry, and each row is
// six tab-separated fields: table, key, stock, ssort, psort, input. carry_plan_of() relies on that
// order. `old_rows` is not recorded, so a plan rebuilt from a record has zeros there.
core::JournalRecord carry_record(const CarryPlan& p) {
    core::JournalRecord r;
    r.operation = std::string(carry_operation);
    r.path = p.id2;
    r.day = p.day;
    r.add("old", p.old_folder);
    r.add("work", p.workdata);
    r.add("stock", p.comndata);
    r.add("time", p.time);
    for (int n : p.tables) r.add("table", std::to_string(n));
    for (const CarryStep& s : p.steps)
        r.add("row", std::to_string(s.table) + '\t' + s.key + '\t' + number(s.stock) + '\t' +
                         s.ssort + '\t' + s.psort + '\t' + number(s.input));
    return r;
}

CarryPlan carry_plan_of(const core::JournalRecord& r) {
    if (r.operation != carry_operation) throw std::runtime_error("not a carry-over's record");
    CarryPlan p;
    p.id2 = r.path;
    p.day = r.day;
    p.old_folder = r.get("old");
    p.workdata = r.get("work");
    p.comndata = r.get("stock");
    p.time = r.get("time");
    for (const std::string& t : r.all("table")) p.tables.push_back(std::stoi(t));
    for (const std::string& line : r.all("row")) {
        const auto f = split_tabs(line);
        // A key of another length would be cut at the wrong offsets in apply_table(), so a damaged
        // row stops the rerun while the plan is being built, before anything is written.
        if (f.size() != 6 || f[1].size() != 44)
            throw std::runtime_error("a carry-over's row is not whole");
        CarryStep s;
        s.table = std::stoi(f[0]);
        // Called only for its range check; the result is not needed here.
        info(s.table);
        s.key = f[1];
        s.stock = std::strtod(f[2].c_str(), nullptr);
        s.ssort = f[3];
        s.psort = f[4];
        s.input = std::strtod(f[5].c_str(), nullptr);
        p.steps.push_back(std::move(s));
    }
    return p;
}

// Writes every table of the plan again, including those the interrupted run had finished, which is
// harmless because the steps hold final values. An exception leaves here to the caller, with the
// notes not yet written.
void rerun_carry_over(const core::JournalRecord& record) {
    const CarryPlan p = carry_plan_of(record);
    for (int n : p.tables) {
        auto t = Table::open(folder_of(p, n) / (std::string(info(n).name) + ".dbf"),
                             xbase::OpenMode::exclusive);
        apply_table(*t, p, n, {});
    }
    write_notes(p);
}

// Ties the operation name that carry_record() stores to the function able to finish such a record.
void register_carry_over_rerunner() {
    core::register_rerunner(carry_operation,
                            {"carry-over", "the carry-over of the previous term's stock",
                             K("전기자료 이월"), rerun_carry_over});
}

// ---- the screen's logic

std::string CarryOver::say(const char* keyword, const char* english, const char* korean) const {
    // The result is CP949 in either branch, so callers that put it into a dialog convert it with
    // from_cp949() first.
    const std::string& lang = core::g().clanguage;
    try {
        return std::string(
            xbase::rtrim(core::changedefine("sfdtin34", keyword, english, K(korean), lang)));
    } catch (const std::exception&) {
        // A text that cannot be stored (a full disk) is still shown.
        return lang.starts_with("english") ? std::string(english) : K(korean);
    }
}

std::string CarryOver::caption() const { return say("form-caption", "Data transfer", "자료이동"); }
std::string CarryOver::title() const {
    return say("label3-caption", "Carry-over of the previous term", "전기자료 이월");
}
std::string CarryOver::folder_label() const {
    return say("label2-caption", "Work path :", "작업경로 :");
}
std::string CarryOver::prompt() const {
    return say("getdir-prompt", "Previous Morva work path", "기존 Morva 작업 경로");
}

std::string CarryOver::run_caption() const { return say("command1-caption", "Run", "진행"); }
std::string CarryOver::close_caption() const { return say("command2-caption", "Exit", "종료"); }

void CarryOver::load(bool clean) {
    auto& g = core::g();
    id2 = xbase::pad_bytes(g.ldata(7), 5);
    workdata = g.ldir(2);
    if (const auto& cleanup = core::windows().cleanup; clean && cleanup) cleanup();
    // Has to come before the two program tables are opened, or it would close them again.
    xbase::WorkAreas::global().close_all();
    launcher::open_program_table("lconfig", "lc");
    launcher::open_program_table("ldefine", "ldefine");
    datastore::CommonQuery q;
    q.kind = datastore::CommonKind::inout;
    q.code = id2;
    q.code_bytes = 5;
    q.names = datastore::DeviceNames::korean;
    const auto shared = datastore::common_folder(q);
    // Without a common folder both paths are the same, and note_folders() then yields a single
    // folder.
    comndata = shared ? shared->stored : workdata;
    // The work folder is only a starting point for the chooser. accepted() refuses it, so pressing
    // Run without choosing another folder opens the chooser.
    lpath = workdata;
    label1 = say("label1-caption", "Choose the folder that holds the previous term's data.",
                 "전기 자료가있는 Folder를 선택합니다.");
    bar = 0;
}

void CarryOver::set_lpath(std::string_view typed) { lpath = std::string(xbase::rtrim(typed)); }

// The dialog works with converted text and lpath with CP949, hence the conversions both ways. An
// empty answer means nothing was chosen and leaves lpath alone.
void CarryOver::choose_folder() {
    platform::FolderQuery query;
    query.prompt = xbase::from_cp949(prompt());
    query.folder = platform::host_path(lpath).string();
    const std::string chosen = platform::dialogs().choose_folder(query);
    if (!chosen.empty()) lpath = xbase::to_cp949(chosen);
}

bool CarryOver::accepted() const {
    const std::string old(xbase::rtrim(lpath));
    if (old.empty()) return false;
    // The stored texts compared from their first byte ...
    for (const std::string* f : {&comndata, &workdata})
        if (f->compare(0, old.size(), old) == 0) return false;
    // ... and the folders themselves: a current one that is the old folder
    // or lies below it, however either is spelt.
    std::error_code ec;
    // Links and ".." are resolved before comparing. If the old path cannot be resolved the result
    // is empty, the walk below is at its end at once, and the folder is refused.
    const fs::path o = fs::weakly_canonical(platform::host_path(old), ec).lexically_normal();
    for (const std::string* f : {&comndata, &workdata}) {
        const fs::path c = fs::weakly_canonical(platform::host_path(*f), ec).lexically_normal();
        auto oi = o.begin();
        auto ci = c.begin();
        for (; oi != o.end() && ci != c.end() && *oi == *ci; ++oi, ++ci) {
        }
        while (oi != o.end() && oi->empty()) ++oi;  // a trailing separator
        // All parts of the old path were matched. Old /a/b against current /a/b/c ends here and is
        // refused; old /a/b/c against current /a/b has a part left over and passes.
        if (oi == o.end()) return false;
    }
    return true;
}

std::optional<CarriedBefore> CarryOver::carried_before() const {
    std::optional<CarriedBefore> out;
    for (const fs::path& folder : note_folders(workdata, comndata)) {
        if (!has_table(folder, carried_table)) continue;
        auto t = Table::open(folder / "carried.dbf");
        t->scan([&](Table& r) {
            if (same_old_folder(r.str("folder"), lpath))
                out = CarriedBefore{std::string(xbase::rtrim(r.str("ymd"))),
                                    std::string(xbase::rtrim(r.str("time")))};
            // The scan goes on to the end, so the last matching note wins, and one in the stock
            // folder replaces one found in the work folder.
            return true;
        });
    }
    return out;
}

// Calls the progress callback only when the clamped width really changes, so many small steps that
// round to the same width cause one update.
void CarryOver::set_bar(int width) {
    width = std::clamp(width, 0, carry_bar_width);
    if (width == bar) return;
    bar = width;
    if (progress) progress();
}

CarryPlan CarryOver::plan(std::array<std::unique_ptr<xbase::Table>, 3>& open) {
    CarryPlan p;
    p.id2 = id2;
    p.old_folder = std::string(xbase::rtrim(lpath));
    p.workdata = workdata;
    p.comndata = comndata;
    // The time is taken once, so that the journal record and the notes in both folders agree on
    // it.
    std::tie(p.day, p.time) = clock ? clock() : now();
    const fs::path old = platform::host_path(p.old_folder);
    for (int n = 1; n <= 3; ++n) {
        const TableInfo& ti = info(n);
        if (!has_table(old, ti.name)) continue;
        auto& current = open[static_cast<std::size_t>(n - 1)];
        // The handle goes into the caller's array and stays open until the table is written, so no
        // other user can change a balance between reading it here and writing its sum.
        current = Table::open(folder_of(p, n) / (std::string(ti.name) + ".dbf"),
                              xbase::OpenMode::exclusive);
        auto from = Table::open(old / (std::string(ti.name) + ".dbf"));
        check_layout(*current, ti.takes_input);
        check_layout(*from, ti.takes_input);
        current->set_order(ti.tag);
        from->set_order("");
        // Holds positions rather than pointers, since p.steps may move its elements as it grows.
        std::map<std::string, std::size_t> at;  // key -> its step
        for (from->go_top(); !from->eof(); from->skip(1)) {
            if (from->deleted()) continue;
            ++p.old_rows[static_cast<std::size_t>(n - 1)];
            const std::string key = key_of(*from);
            auto it = at.find(key);
            if (it == at.end()) {
                CarryStep s;
                s.table = n;
                s.key = key;
                // The current stock is taken only when a key is first met; later old rows of that
                // key add to the same step. With 10 in the current row and old rows of 3 and 4,
                // the step goes 10, 13, 17. For an unknown key it starts at 0 and ends at 7.
                if (current->seek(key)) {
                    s.stock = current->num("stock");
                } else {
                    s.ssort = from->str("ssort");
                    s.psort = from->str("psort");
                    if (ti.takes_input) s.input = from->num("input");
                }
                it = at.emplace(key, p.steps.size()).first;
                p.steps.push_back(std::move(s));
            }
            CarryStep& s = p.steps[it->second];
            s.stock += from->num("stock");
            // Tested after each addition while nothing has been written yet, so one overflowing
            // item stops the whole carry-over with the current tables untouched.
            if (!fits(*current, "stock", s.stock))
                throw xbase::Error(xbase::errc::numeric_overflow,
                                   "the stock of " + xbase::from_cp949(xbase::rtrim(key)) +
                                       " would not fit " + ti.name);
        }
        p.tables.push_back(n);
    }
    return p;
}

CarryOver::Outcome CarryOver::run() {
    // A recorded plan is still waiting to be finished. Planning again now would take rows already
    // written as the starting balance and add the old stock to them a second time.
    if (pending) return Outcome::failed;
    if (!accepted()) {
        choose_folder();
        return Outcome::refused;
    }
    carried.clear();
    const auto& w = core::windows();
    // A stock folder still without its master: the set-up makes the missing
    // tables first (and closes every table doing so).
    if (!has_table(platform::host_path(comndata), "sfdbf41") && w.run_setup) {
        w.run_setup(2);
        launcher::open_program_table("lconfig", "lc");
        launcher::open_program_table("ldefine", "ldefine");
    }
    // Kept outside the try block because the journal entry itself is gone by the time the handler
    // runs.
    bool recorded = false;
    try {
        if (const auto before = carried_before()) {
            const std::string text = xbase::from_cp949(
                say("mess1", "The previous term's data of this folder was carried over already:",
                    "이 Folder의 전기자료는 이미 이월하였습니다:") +
                " " + lpath + " (" + display_day(before->day) + " " + before->time + ")\n" +
                say("mess2", "Carrying it again adds its balances once more. Go on?",
                    "다시 이월하면 재고량이 한 번 더 더해집니다. 계속하시겠습니까?"));
            if (platform::message_box(text, "morva95", platform::Buttons::ok_cancel,
                                      platform::Icon::question,
                                      platform::Answer::cancel) != platform::Answer::ok)
                return Outcome::cancelled;
        }
        // Everything read and every table to write held before the first
        // write.
        std::array<std::unique_ptr<Table>, 3> open;
        const CarryPlan p = plan(open);

        // Must stand between plan() and the first apply_table(): earlier there is nothing complete
        // to record, later a cut would leave written rows that no record explains.
        core::JournalEntry entry(carry_record(p));
        recorded = entry.recorded();
        for (int n : p.tables) {
            // Each table fills its third of the bar.
            const int from = (n - 1) * carry_bar_width / 3;
            // The integer limits are 0 to 116, 116 to 233 and 233 to 350, so the thirds join
            // without a gap. Halfway through table 2, with 50 of 100 steps done, the bar is at 116
            // + 50 * 117 / 100 = 174.
            const int to = n * carry_bar_width / 3;
            apply_table(*open[static_cast<std::size_t>(n - 1)], p, n,
                        [&](std::size_t done, std::size_t of) {
                            set_bar(from + static_cast<int>(
                                               done * static_cast<std::size_t>(to - from) / of));
                        });
            // Released as soon as its rows are flushed, and only then named in `carried`, so the
            // failure message lists finished tables only.
            open[static_cast<std::size_t>(n - 1)].reset();
            carried.emplace_back(info(n).name);
        }
        // Comes before finish(), so a failure while noting still leaves the record open and the
        // rerun completes the notes.
        write_notes(p);
        entry.finish();
    } catch (const std::exception& e) {
        // Without a record no row had been written, and the user may simply try again. With one,
        // the rest is left to the rerun and this screen refuses further runs.
        pending = recorded;
        std::string names;
        for (const std::string& n : carried) names += (names.empty() ? "" : ", ") + n;
        if (names.empty()) names = say("none", "none", "없음");
        std::string text =
            xbase::from_cp949(say("mess3", "The carry-over could not be completed.",
                                  "자료이월을 마치지 못하였습니다.")) +
            "\n" + e.what() + "\n" +
            xbase::from_cp949(say("mess4", "Carried:", "이월된 자료:") + " " + names);
        if (pending)
            text += "\n" + xbase::from_cp949(say("mess5", "The rest is carried at the next login.",
                                                 "나머지는 다음 로그인 때 마저 이월합니다."));
        set_bar(0);
        platform::message_box(text, "morva95", platform::Buttons::ok, platform::Icon::stop);
        return Outcome::failed;
    }
    set_bar(0);
    return Outcome::done;
}

// Leaves the screen's own fields as they are, `pending` and `carried` included.
void CarryOver::close() {
    xbase::WorkAreas::global().close_all();
    // What the cleanup at load released comes back, with a new login form.
    bring_back_windows(LoginForm::shown);
    core::olist_mark("sf34", 0);
}

}  // namespace transfer
