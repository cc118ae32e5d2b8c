#include "planning/dayplan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/day_key.h"
#include "basedata/mealcount.h"
#include "core/globals.h"
#include "core/journal.h"
#include "core/olist.h"
#include "core/utility.h"
#include "datastore/common_folders.h"
#include "planning/mealcount_copy.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace planning {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

namespace {

constexpr std::string_view kPlan = "sfdbf1";
constexpr std::string_view kCounts = "sfdbf4a";
constexpr std::string_view kCosts = "sfdbf22";
// A common folder's plan table while the save writes it: the work folder's
// stays open under kPlan meanwhile.
constexpr std::string_view kCommonPlan = "csfdbf1";

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }



bool blank(std::string_view s) { return xbase::trim(s).empty(); }

fs::path host(std::string_view stored) { return platform::host_path(stored); }

// Opens folder's table under alias in its tag order, closing what the alias
// held.
Table& reopen(const fs::path& folder, std::string_view name, std::string_view alias,
              std::string_view order) {
    areas().close(alias);
    return areas().use(folder, name, alias, xbase::OpenMode::shared, order);
}

bool has_table(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    return fs::is_regular_file(xbase::find_nocase(folder, std::string(name) + ".dbf"), ec);
}

Table& scratch(const DayPlan& plan) {
    if (plan.fname.empty())
        throw xbase::Error(xbase::errc::alias_not_found, "no plan scratch table is open");
    return areas().get(plan.fname);
}

// The position field holds two characters: dishes past the 99th share the
// last position and keep their order by the table's own order of ties.
std::string position(int k) {
    const int n = k > 99 ? 99 : k;
    return xbase::pad_bytes(std::string(n < 10 ? " " : "") + std::to_string(n), 2);
}

// Writes the scratch lines with a dish into a plan table. In a common copy
// (code given) rows of other codes are passed over and only the surplus of
// this path's first four bytes is deleted.
void write_plan(Table& t, const DayPlan& plan, const std::vector<PlanLine>& lines,
                const std::optional<std::string>& code) {
    core::check_day_key(plan.day);
    if (!xbase::ascii_iequals(t.order(), kPlan)) t.set_order(kPlan);

    // The day's rows in position order as they stand before any is
    // renumbered, so that a row whose position changes is not met again;
    // each read while the walk stands on it.
    struct DayRow {
        std::uint32_t rec;
        std::string id2, menu, n;
    };
    std::vector<DayRow> rows;
    if (t.seek(plan.day)) {
        const int y = t.field_index("yyyy"), m = t.field_index("mm"), d = t.field_index("dd"),
                  id2 = t.field_index("id2"), menu = t.field_index("menu"),
                  n = t.field_index("n");
        for (; !t.eof() && t.str(y) + t.str(m) + t.str(d) == plan.day; t.skip())
            rows.push_back({t.recno(), t.str(id2), t.str(menu), t.str(n)});
    }

    auto ours = [&](std::size_t i, std::size_t bytes) {
        return xbase::pad_bytes(rows[i].id2, 5).substr(0, bytes) == code->substr(0, bytes);
    };
    auto half_appended = [&](std::size_t i) { return blank(rows[i].id2) && blank(rows[i].menu); };

    // The rows the lines go into, in position order: this path's (every row
    // in the work folder), then in a common copy those an append cut short
    // before its code, which are taken over.
    // A row without its position is the newest append, cut short: it comes
    // after the others, where the save had put it.
    auto numbered = [&](std::size_t i) { return !blank(rows[i].n); };
    std::vector<std::size_t> slots;
    for (bool with_position : {true, false})
        for (std::size_t i = 0; i < rows.size(); ++i)
            if ((!code || ours(i, 5)) && numbered(i) == with_position) slots.push_back(i);
    if (code)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!ours(i, 5) && half_appended(i)) slots.push_back(i);

    std::size_t used = 0;
    std::size_t after = 0;  // past the last of this path's rows reused
    int k = 0;
    for (const PlanLine& line : lines) {
        if (blank(line.menu)) continue;
        ++k;
        if (used < slots.size()) {
            const std::size_t i = slots[used++];
            t.go(rows[i].rec);
            if (code && blank(t.str("id2"))) t.replace("id2", *code);
            after = std::max(after, i + 1);
        } else {
            t.append_blank();
            t.replace("yyyy", plan.day.substr(0, 4));
            t.replace("mm", plan.day.substr(4, 2));
            t.replace("dd", plan.day.substr(6, 2));
            if (code) t.replace("id2", *code);
        }
        t.replace("n", position(k));
        t.replace("man", line.man);
        t.replace("menu", line.menu);
    }
    // The slots left over go, and in a common copy the rows further on of
    // this path's other meal-time codes.
    for (; used < slots.size(); ++used) {
        t.go(rows[slots[used]].rec);
        if (!t.deleted()) t.remove();
    }
    // The codes as read before the writes: only taken-over slots, all
    // before `after`, changed theirs.
    if (code)
        for (std::size_t i = after; i < rows.size(); ++i)
            if (ours(i, 4) && !ours(i, 5)) {
                t.go(rows[i].rec);
                if (!t.deleted()) t.remove();
            }
    // The day's own blank rows were all slots above (a blank row has no
    // code and no dish), each written or deleted: only the rows of a part of
    // the date are left to look for.
    core::drop_blank_rows(t, kPlan, plan.day, false);
    t.flush();
}

void report_refused(const std::string& name) {
    const std::string text = core::changedefine(
        "login", "badfolder-msg",
        "This folder name cannot be used:", K("쓸 수 없는 폴더 이름입니다:"), core::g().clanguage);
    platform::message_box(xbase::from_cp949(text) + " " + xbase::from_cp949(xbase::trim(name)),
                          "morva95", platform::Buttons::ok, platform::Icon::exclamation);
}

// The meal counts of the work folder, the table loading opened.
Table& work_counts(const DayPlan& plan) {
    if (Table* t = areas().find(kCounts)) return *t;
    return areas().use(host(plan.work), "sfdbf4a", kCounts, xbase::OpenMode::shared, "sfdbf4a");
}

// Step 4 of the whole save: the plan rows, then the meal counts, each only
// where the folder has the table. False when it has neither.
bool write_folder(const DayPlan& plan, const std::vector<PlanLine>& lines,
                  const std::string& stored) {
    const fs::path folder = host(stored);
    bool wrote = false;
    if (has_table(folder, "sfdbf1")) {
        Table& t = reopen(folder, "sfdbf1", kCommonPlan, kPlan);
        xbase::closed_after(kCommonPlan,
                            [&] { write_plan(t, plan, lines, xbase::pad_bytes(plan.id2, 5)); });
        wrote = true;
    }
    if (has_table(folder, "sfdbf4a")) {
        core::g().tdir(4) = stored;
        save4a(work_counts(plan), plan.day, plan.id2);
        wrote = true;
    }
    return wrote;
}

// The work folder's plan under `sfdbf1`, opened there when the alias holds
// another table or none.
Table& work_plan(const DayPlan& plan) {
    const fs::path work = host(plan.work);
    Table* t = areas().find(kPlan);
    std::error_code ec;
    if (t && fs::equivalent(t->path().parent_path(), work, ec)) {
        if (!xbase::ascii_iequals(t->order(), kPlan)) t->set_order(kPlan);
        return *t;
    }
    return reopen(work, "sfdbf1", kPlan, kPlan);
}

void save2_lines(const DayPlan& plan, const std::vector<PlanLine>& lines) {
    write_plan(work_plan(plan), plan, lines, std::nullopt);
}

std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

DayPlan plan_from_globals() {
    const auto& g = core::g();
    DayPlan p;
    p.day = core::text_of(g.tymd(1));
    p.id2 = xbase::pad_bytes(core::text_of(g.tdata(7)), 5);
    p.work = g.tdir(2);
    return p;
}

void open_scratch(DayPlan& plan) {
    close_scratch(plan);
    const int slot = core::olist_take_slot("mmen");
    try {
        const fs::path path = core::slot_table("mmen", slot);
        const std::string name = core::slot_name("mmen", slot);
        areas().close(name);
        areas().use(path.parent_path(), path.filename().string(), name, xbase::OpenMode::exclusive);
        plan.slot = slot;
        plan.fname = name;
    } catch (...) {
        core::olist_free_slot("mmen", slot);
        throw;
    }
}

void close_scratch(DayPlan& plan) {
    if (plan.slot <= 0) return;
    const int slot = plan.slot;
    const std::string name = plan.fname;
    plan.slot = 0;
    plan.fname.clear();
    areas().close(name);
    core::olist_free_slot("mmen", slot);
}

std::vector<PlanLine> scratch_lines(const DayPlan& plan) {
    std::vector<PlanLine> out;
    Table& s = scratch(plan);
    s.set_order("");
    for (s.go_top(); !s.eof(); s.skip()) out.push_back({s.str("menu"), s.num("man")});
    return out;
}

bool load(DayPlan& plan) {
    core::check_day_key(plan.day);
    Table& t = reopen(host(plan.work), "sfdbf1", kPlan, kPlan);

    Table& s = scratch(plan);
    s.zap();
    int n = 0;
    if (t.seek(plan.day)) {
        for (; !t.eof() && core::day_key(t) == plan.day; t.skip(), ++n) {
            s.append_blank();
            s.replace("menu", t.str("menu"));
            s.replace("man", t.num("man"));
        }
    }
    for (; n < kScratchRows; ++n) s.append_blank();
    s.flush();

    Table& counts = reopen(host(plan.work), "sfdbf4a", kCounts, "sfdbf4a");
    plan.man = 0;
    if (!counts.seek(plan.day)) return true;
    return new4a(plan) == 0;
}

double new4a(DayPlan& plan) {
    core::check_day_key(plan.day);
    plan.man = basedata::persons_fed(work_counts(plan), plan.day);
    Table& s = scratch(plan);
    s.set_order("");
    for (s.go_top(); !s.eof(); s.skip())
        if (!blank(s.str("menu"))) s.replace("man", plan.man);
    s.flush();
    return plan.man;
}

void save2(DayPlan& plan) { save2_lines(plan, scratch_lines(plan)); }

void save(DayPlan& plan) {
    write_plan(areas().get(kPlan), plan, scratch_lines(plan), xbase::pad_bytes(plan.id2, 5));
}

core::JournalRecord plan_save_record(const PlanSave& s) {
    core::JournalRecord r;
    r.operation = std::string(plan_save_operation);
    r.path = s.plan.id2;
    r.day = s.plan.day;
    r.add("workdata", s.plan.work);
    for (const PlanLine& line : s.lines) r.add("line", line.menu + '\t' + number(line.man));
    for (const std::string& f : s.folders) r.add("folder", f);
    return r;
}

PlanSave plan_save_of(const core::JournalRecord& r) {
    if (r.operation != plan_save_operation) throw std::runtime_error("not a plan save's record");
    core::check_day_key(r.day);
    PlanSave s;
    s.plan.day = r.day;
    s.plan.id2 = xbase::pad_bytes(r.path, 5);
    s.plan.work = r.get("workdata");
    for (const std::string& line : r.all("line")) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) throw std::runtime_error("a plan save's line is not whole");
        s.lines.push_back({line.substr(0, tab), std::strtod(line.c_str() + tab + 1, nullptr)});
    }
    s.folders = r.all("folder");
    return s;
}

void apply_plan_save(const PlanSave& s, std::vector<std::string>& written) {
    save2_lines(s.plan, s.lines);
    for (const std::string& folder : s.folders)
        if (write_folder(s.plan, s.lines, folder)) written.push_back(folder);
    work_plan(s.plan);
}

SaveReport save1(DayPlan& plan) {
    SaveReport report;
    PlanSave s;
    s.plan = plan;
    s.lines = scratch_lines(plan);

    std::string reference = plan.work;
    for (const auto kind : {datastore::CommonKind::dayrep, datastore::CommonKind::order,
                            datastore::CommonKind::upper_order}) {
        datastore::CommonQuery q;
        q.kind = kind;
        q.code = plan.id2;
        std::optional<datastore::CommonFolder> folder;
        try {
            folder = datastore::common_folder(q);
        } catch (const datastore::RefusedName& e) {
            report.refused.push_back(e.name());
            report_refused(e.name());
            continue;
        }
        if (!folder) continue;
        // An order kind that names the work folder itself would meet the
        // work folder's own rows (blank id2) as another path's and append the
        // plan a second time.
        if (datastore::same_folder(folder->stored, plan.work)) continue;
        if (kind != datastore::CommonKind::dayrep && datastore::same_folder(folder->stored, reference))
            continue;
        s.folders.push_back(folder->stored);
        if (kind == datastore::CommonKind::dayrep) reference = folder->stored;
    }

    // Recorded before the first write: a save cut short is finished at the
    // next login.
    core::JournalEntry entry(plan_save_record(s));
    apply_plan_save(s, report.written);
    entry.finish();
    return report;
}

void rerun_plan_save(const core::JournalRecord& record) {
    const PlanSave s = plan_save_of(record);
    struct Close {
        ~Close() {
            areas().close(kPlan);
            areas().close(kCounts);
            areas().close(kCommonPlan);
        }
    } close;
    areas().close(kPlan);
    areas().close(kCounts);
    std::vector<std::string> written;
    apply_plan_save(s, written);
}

void register_plan_save_rerunner() {
    core::register_rerunner(plan_save_operation,
                            {"plan-save", "the meal plan's saving", K("식단 저장"), rerun_plan_save});
}

CostSheetHandOver hand_over(const DayPlan& plan, std::string_view caption) {
    core::check_day_key(plan.day);
    Table& t = reopen(host(plan.work), "sfdbf22", kCosts, kCosts);
    CostSheetHandOver out;
    out.open = !t.seek(plan.day);
    if (out.open)
        out.caption = K("경비계산") + std::string(caption.size() > 8 ? caption.substr(8) : "");
    return out;
}

}  // namespace planning
