#include "launcher/grid_edit.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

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
        t.append_blank();
        t.replace("yyyy", day.substr(0, 4));
        t.replace("mm", day.substr(4, 2));
        t.replace("dd", day.substr(6, 2));
        t.replace("n", position_text(k));
        t.replace("menu", carried_dish);
        t.replace("man", carried_man);
        t.replace("id2", xbase::pad_bytes(id2, 5));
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

EditOutcome edit_day(const LauncherContext& ctx, std::string_view day,
                     const std::vector<SlotChange>& changes) {
    EditOutcome out;
    if (!ctx.folders_ok || ctx.workdata.empty() || day.size() != 8) return out;
    const fs::path work = platform::host_path(ctx.workdata);
    if (!has_plans(work)) return out;
    auto& areas = xbase::WorkAreas::global();
    const MirrorSet mirrors = mirror_folders(ctx);
    out.refused = mirrors.refused;

    // Each folder's table is opened once for the whole sequence; the folders
    // are independent of each other, so the sequence runs folder by folder
    // with the result of running each change through all of them in turn.
    out.done = run_changes(open_plans(work), day, changes, ctx.id2, {});
    areas.close("sfdbf1");
    for (const MirrorFolder& m : mirrors.folders) {
        if (run_changes(open_plans(fs::path(m.host)), day, changes, ctx.id2, ctx.id2))
            ++out.mirrored;
        areas.close("sfdbf1");
    }
    open_plans(work);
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
