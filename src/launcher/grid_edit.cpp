#include "launcher/grid_edit.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/day_key.h"
#include "basedata/mealcount.h"
#include "datastore/common_folders.h"
#include "launcher/week_grid.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

int position_of(std::string_view n) {
    const std::string_view t = trim(n);
    int v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return (r.ec == std::errc() && r.ptr == t.data() + t.size()) ? v : 0;
}

// " 7", "12": a position as stored, right-aligned in two characters.
std::string position_text(int k) {
    std::string s = std::to_string(k);
    return s.size() < 2 ? std::string(2 - s.size(), ' ') + s : s;
}


// The rows of one day in position order (the table's order `sfdbf1`),
// as record numbers; only those of `only_id2` when it is given.
std::vector<std::uint32_t> day_rows(xbase::Table& t, std::string_view day,
                                    std::string_view only_id2) {
    std::vector<std::uint32_t> out;
    if (t.order() != "sfdbf1") t.set_order("sfdbf1");
    if (!t.seek(day)) return out;
    const std::string code = only_id2.empty() ? std::string() : xbase::pad_bytes(only_id2, 5);
    for (; !t.eof() && core::day_key(t) == day; t.skip()) {
        if (!code.empty() && t.str("id2") != code) continue;
        out.push_back(t.recno());
    }
    return out;
}

bool has_plans(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(xbase::find_nocase(folder, "sfdbf1.dbf"), ec);
}

bool same_host(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return xbase::ascii_lower(a.lexically_normal().string()) ==
           xbase::ascii_lower(b.lexically_normal().string());
}

// The table a folder's sfdbf1 is opened as while it is edited.
xbase::Table& open_plans(const fs::path& folder) {
    return xbase::WorkAreas::global().use(folder, "sfdbf1", "sfdbf1", xbase::OpenMode::shared,
                                          "sfdbf1");
}

}  // namespace

bool ripple_day(xbase::Table& t, std::string_view day, std::string_view dish, int k, SlotEdit mode,
                std::string_view id2, std::string_view only_id2) {
    const std::vector<std::uint32_t> rows = day_rows(t, day, only_id2);
    if (mode == SlotEdit::insert) {
        std::string carried_dish(dish);
        double carried_man = 0;
        std::string kept_dish;
        double kept_man = 0;
        for (std::uint32_t r : rows) {
            t.go(r);
            const double man = t.num("man");
            if (man > 0) carried_man = man;
            if (position_of(t.str("n")) != k) continue;
            kept_dish = t.str("menu");
            if (man > 0) kept_man = man;
            t.replace("menu", carried_dish);
            t.replace("man", carried_man);
            carried_dish = kept_dish;
            carried_man = kept_man;
            ++k;
        }
        // The code right after the date: a row an append cut short is still
        // this path's, and the next run of the edit puts it right.
        t.append_blank();
        t.replace("yyyy", day.substr(0, 4));
        t.replace("mm", day.substr(4, 2));
        t.replace("dd", day.substr(6, 2));
        t.replace("id2", xbase::pad_bytes(id2, 5));
        t.replace("n", position_text(k));
        t.replace("menu", carried_dish);
        t.replace("man", carried_man);
        return true;
    }

    std::string carried_dish;
    double carried_man = 0;
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        t.go(rows[i]);
        if (position_of(t.str("n")) < k) continue;
        if (i + 1 < rows.size()) {
            t.go(rows[i + 1]);
            carried_dish = t.str("menu");
            carried_man = t.num("man");
            t.go(rows[i]);
        }
        t.replace("menu", carried_dish);
        t.replace("man", carried_man);
        last = rows[i];
    }
    if (last == 0) return false;
    t.go(last);
    t.remove();
    return true;
}

MirrorSet mirror_folders(const LauncherContext& ctx) {
    MirrorSet out;
    const fs::path work = platform::host_path(ctx.workdata);
    std::vector<std::string> taken = {ctx.workdata};
    for (auto kind : {datastore::CommonKind::dayrep, datastore::CommonKind::order,
                      datastore::CommonKind::upper_order}) {
        std::optional<datastore::CommonFolder> f;
        try {
            datastore::CommonQuery q;
            q.kind = kind;
            q.code = ctx.id2;
            q.code_bytes = 4;
            f = datastore::common_folder(q);
        } catch (const datastore::RefusedName& e) {
            out.refused.push_back(e.name());
            continue;
        }
        if (!f) continue;
        bool seen = same_host(f->host, work);
        for (const auto& m : out.folders) seen = seen || same_host(f->host, m.host);
        if (seen || !has_plans(f->host)) continue;
        out.folders.push_back({f->stored, f->host.string()});
    }
    return out;
}

namespace {

// The changes run in one folder's table; true when any wrote. A delete that
// finds nothing at k or after ends the run when only deletes at k or after
// follow: none of them could find anything either.
bool run_changes(xbase::Table& t, std::string_view day, const std::vector<SlotChange>& changes,
                 std::string_view id2, std::string_view only_id2) {
    bool wrote = false;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const SlotChange& c = changes[i];
        if (ripple_day(t, day, c.dish, c.k, c.mode, id2, only_id2)) {
            wrote = true;
            continue;
        }
        const bool rest_futile = std::all_of(
            changes.begin() + static_cast<std::ptrdiff_t>(i) + 1, changes.end(),
            [&](const SlotChange& n) { return n.mode == SlotEdit::remove && n.k >= c.k; });
        if (rest_futile) break;
    }
    return wrote;
}

}  // namespace

namespace {

std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = line.find('\t', from);
        parts.push_back(line.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return parts;
}

// This path's rows of the day in one folder as they were before the edit:
// what a re-run puts back first, so that the edit runs again from there.
std::vector<DayRow> read_day(xbase::Table& t, std::string_view day, std::string_view only_id2) {
    std::vector<DayRow> out;
    for (std::uint32_t r : day_rows(t, day, only_id2)) {
        t.go(r);
        out.push_back({t.str("n"), t.str("menu"), t.num("man"), t.str("id2")});
    }
    return out;
}

// Puts this path's rows of the day back as they were: a row at each
// position rewritten, one appended where the edit deleted it, the rows the
// edit added (and any an append cut short) deleted.
void restore_day(xbase::Table& t, std::string_view day, const std::vector<DayRow>& before,
                 std::string_view only_id2) {
    core::drop_blank_rows(t, "sfdbf1", day);
    const std::vector<std::uint32_t> rows = day_rows(t, day, only_id2);
    std::vector<bool> used(rows.size(), false);
    for (const DayRow& b : before) {
        std::size_t i = 0;
        for (; i < rows.size(); ++i) {
            if (used[i]) continue;
            t.go(rows[i]);
            if (position_of(t.str("n")) == position_of(b.n)) break;
        }
        if (i < rows.size()) {
            used[i] = true;
            t.go(rows[i]);
        } else {
            t.append_blank();
            t.replace("yyyy", day.substr(0, 4));
            t.replace("mm", day.substr(4, 2));
            t.replace("dd", day.substr(6, 2));
        }
        for (const auto& [field, value] :
             {std::pair<const char*, const std::string&>{"id2", b.id2}, {"n", b.n}, {"menu", b.menu}})
            if (t.str(field) != xbase::pad_bytes(value, static_cast<std::size_t>(
                                                             t.field(t.field_index(field)).width)))
                t.replace(field, value);
        if (t.num("man") != b.man || trim(t.str("man")).empty()) t.replace("man", b.man);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (used[i]) continue;
        t.go(rows[i]);
        if (!t.deleted()) t.remove();
    }
}

}  // namespace

core::JournalRecord grid_edit_record(const GridEdit& e) {
    core::JournalRecord r;
    r.operation = std::string(grid_edit_operation);
    r.path = e.id2;
    r.day = e.day;
    for (std::size_t f = 0; f < e.folders.size(); ++f) {
        r.add("folder", e.folders[f].stored);
        for (const DayRow& row : e.folders[f].before)
            r.add("row", std::to_string(f) + '\t' + row.n + '\t' + row.menu + '\t' +
                             number(row.man) + '\t' + row.id2);
    }
    for (const SlotChange& c : e.changes)
        r.add("change", c.dish + '\t' + std::to_string(c.k) + '\t' +
                            (c.mode == SlotEdit::insert ? "insert" : "remove"));
    return r;
}

GridEdit grid_edit_of(const core::JournalRecord& r) {
    if (r.operation != grid_edit_operation) throw std::runtime_error("not a grid edit's record");
    core::check_day_key(r.day);
    GridEdit e;
    e.day = r.day;
    e.id2 = r.path;
    for (const std::string& f : r.all("folder")) e.folders.push_back({f, {}});
    for (const std::string& line : r.all("row")) {
        const auto p = split_tabs(line);
        const std::size_t f = p.empty() ? 0 : std::strtoul(p[0].c_str(), nullptr, 10);
        if (p.size() != 5 || f >= e.folders.size())
            throw std::runtime_error("a grid edit's row is not whole");
        e.folders[f].before.push_back({p[1], p[2], std::strtod(p[3].c_str(), nullptr), p[4]});
    }
    for (const std::string& line : r.all("change")) {
        const auto p = split_tabs(line);
        if (p.size() != 3) throw std::runtime_error("a grid edit's change is not whole");
        e.changes.push_back({p[0], std::atoi(p[1].c_str()),
                             p[2] == "insert" ? SlotEdit::insert : SlotEdit::remove});
    }
    return e;
}

EditOutcome apply_grid_edit(const GridEdit& e, bool restore) {
    EditOutcome out;
    auto& areas = xbase::WorkAreas::global();
    for (std::size_t f = 0; f < e.folders.size(); ++f) {
        const std::string only = f == 0 ? std::string() : e.id2;
        xbase::Table& t = open_plans(platform::host_path(e.folders[f].stored));
        if (restore) restore_day(t, e.day, e.folders[f].before, only);
        const bool wrote = run_changes(t, e.day, e.changes, e.id2, only);
        if (f == 0)
            out.done = wrote;
        else if (wrote)
            ++out.mirrored;
        areas.close("sfdbf1");
    }
    if (!e.folders.empty()) open_plans(platform::host_path(e.folders[0].stored));
    return out;
}

void rerun_grid_edit(const core::JournalRecord& record) {
    const GridEdit e = grid_edit_of(record);
    xbase::WorkAreas::global().close("sfdbf1");
    apply_grid_edit(e, true);
    xbase::WorkAreas::global().close("sfdbf1");
}

void register_grid_edit_rerunner() {
    core::register_rerunner(grid_edit_operation, {"grid-edit", "the week grid's plan edit",
                                                  xbase::K("식단 붙여넣기/삭제"), rerun_grid_edit});
}

EditOutcome edit_day(const LauncherContext& ctx, std::string_view day,
                     const std::vector<SlotChange>& changes) {
    EditOutcome out;
    if (!ctx.folders_ok || ctx.workdata.empty() || day.size() != 8) return out;
    const fs::path work = platform::host_path(ctx.workdata);
    if (!has_plans(work)) return out;
    auto& areas = xbase::WorkAreas::global();
    const MirrorSet mirrors = mirror_folders(ctx);

    // Each folder's table is opened once for the whole sequence; the folders
    // are independent of each other, so the sequence runs folder by folder
    // with the result of running each change through all of them in turn.
    // The edit and every folder's day as it was are recorded first: a
    // re-run puts the days back and runs the edit again.
    GridEdit e;
    e.day = std::string(day);
    e.id2 = xbase::pad_bytes(ctx.id2, 5);
    e.changes = changes;
    e.folders.push_back({ctx.workdata, read_day(open_plans(work), day, {})});
    areas.close("sfdbf1");
    for (const MirrorFolder& m : mirrors.folders) {
        e.folders.push_back({m.stored, read_day(open_plans(fs::path(m.host)), day, ctx.id2)});
        areas.close("sfdbf1");
    }
    core::JournalEntry entry(grid_edit_record(e));
    out = apply_grid_edit(e, false);
    entry.finish();
    out.refused = mirrors.refused;
    return out;
}

std::vector<std::string> grid_column(xbase::Table& grid, int weekday) {
    std::vector<std::string> out;
    if (weekday < 1 || weekday > 7) return out;
    const std::string_view field = day_fields[static_cast<std::size_t>(weekday - 1)];
    const std::uint32_t n = grid.record_count();
    for (std::uint32_t r = 1; r <= n; ++r) {
        grid.go(r);
        out.push_back(grid.str(field));
    }
    return out;
}

bool write_persons_fed(const LauncherContext& ctx, std::string_view day) {
    if (!ctx.folders_ok || ctx.workdata.empty() || day.size() != 8) return false;
    const fs::path work = platform::host_path(ctx.workdata);
    std::error_code ec;
    const fs::path counts = xbase::find_nocase(work, "sfdbf4a.dbf");
    if (!has_plans(work) || !fs::exists(counts, ec)) return false;

    auto& areas = xbase::WorkAreas::global();
    // The head-count screen leaves the table open under its own name; when
    // that alias holds another path's table, this path's own is read.
    double fed = 0;
    xbase::Table* open = areas.find("sfdbf4a");
    if (open && same_host(open->path(), counts)) {
        // Read through the screen's own cursor, which is left where it stood.
        const std::string order = open->order();
        const std::uint32_t at = open->recno();
        fed = basedata::persons_fed(*open, day);
        if (open->order() != order) open->set_order(order);
        open->go(at);
    } else {
        auto own = xbase::Table::open(counts);
        fed = basedata::persons_fed(*own, day);
    }

    xbase::Table& plans = open_plans(work);
    for (std::uint32_t r : day_rows(plans, day, {})) {
        plans.go(r);
        plans.replace("man", fed);
    }
    return true;
}

}  // namespace launcher
