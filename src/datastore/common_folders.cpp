#include "datastore/common_folders.h"

#include <cctype>

#include "datastore/defaults.h"
#include "datastore/maintenance.h"
#include "datastore/migrations.h"
#include "datastore/workpath.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;
using xbase::K;
using xbase::trim;

namespace {

std::string lang() { return core::g().clanguage; }

// Stored folders compared as the platform matches names: without regard to
// case or to the kind of separator.
bool same_folder(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view s) {
        std::string n = xbase::ascii_lower(trim(s));
        for (auto& c : n)
            if (c == '/') c = '\\';
        while (!n.empty() && n.back() == '\\') n.pop_back();
        return n;
    };
    return norm(a) == norm(b);
}

}  // namespace

std::string common_device_name(CommonKind kind) {
    switch (kind) {
        case CommonKind::dayrep:
            return core::changedefine("lconfig", "comnpathdayrep", "ComnPathDayRep",
                                       K("공통경로일지"), lang());
        case CommonKind::order:
            return core::changedefine("lconfig", "comnpathorder", "ComnPathOrder",
                                       K("공통경로발주"), lang());
        case CommonKind::inout:
            return core::changedefine("lconfig", "comnpathinout", "ComnPathInOut",
                                       K("공통경로입출"), lang());
        case CommonKind::upper_order:
            return core::changedefine("lconfig", "upperpathorder", "UpperPathOrder",
                                       K("상위경로발주"), lang());
        case CommonKind::upper_inout:
            return core::changedefine("lconfig", "upperpathinout", "UpperPathInOut",
                                       K("상위경로입출"), lang());
    }
    return {};
}

std::optional<CommonFolder> common_folder(CommonKind kind) {
    auto& g = core::g();
    const std::string device = common_device_name(kind);
    const std::string workdrive =
        core::changedefine("lconfig", "workdrive", "Work Drive", K("작업 Drive"), lang());
    const std::string term =
        core::changedefine("lconfig", "accountterm", "AccountTerm", K("회계기간"), lang());
    auto& areas = xbase::WorkAreas::global();
    xbase::Table& lc = areas.get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    const std::string code4 = xbase::pad_bytes(g.ldata(7), 5).substr(0, 4);

    if (!lc.seek(core::lconfig_key("p ", device, code4)) &&
        !lc.seek(core::lconfig_key("p@", device)))
        return std::nullopt;
    const std::string folder(trim(lc.str("modelid")));
    if (folder.empty()) return std::nullopt;

    std::string drive;
    if (lc.seek(core::lconfig_key("c ", workdrive, code4)) ||
        lc.seek(core::lconfig_key("c@", workdrive)))
        drive = std::string(trim(lc.str("modelid")));
    std::string term_folder;
    if (lc.seek(core::lconfig_key("e@", term))) term_folder = std::string(trim(lc.str("modelid")));

    // Every level from the configuration is joined through the checked join.
    CommonFolder out;
    out.host = platform::join_checked(prefix_host_path(drive), "workdata");
    out.stored = drive + "workdata\\";
    out.host = platform::join_checked(out.host, folder);
    out.stored += folder + "\\";
    if (!term_folder.empty()) {
        out.host = platform::join_checked(out.host, term_folder);
        out.stored += term_folder + "\\";
    }
    if (same_folder(out.stored, g.ldir(2))) return std::nullopt;
    return out;
}

namespace {

// The rule with its side effects on ldir(4) and the folder itself.
std::optional<CommonFolder> resolve(CommonKind kind) {
    auto& g = core::g();
    g.ldir(4) = g.ldir(2);
    auto f = common_folder(kind);
    if (!f) return f;
    fs::create_directories(f->host);
    g.ldir(4) = f->stored;
    return f;
}

using Tags = std::vector<xbase::TagDef>;

void keep_in(SetupContext& ctx, std::string_view place, const fs::path& folder,
             std::string_view name, bool delete_blank) {
    const TableDef& def = table_def(Folder::work, name);
    ctx.act(place, name, [&] {
        make_table(def, folder, ctx.names);
        rebuild_table(table_path(folder, name), def.tags, delete_blank ? "foodstuffs" : "");
    });
}

void meal_counts_in(SetupContext& ctx, std::string_view place, const fs::path& folder) {
    keep_in(ctx, place, folder, "sfdbf4a", false);
    ctx.act(place, "sfdbf4a1", [&] {
        if (!table_exists(folder, "sfdbf4a1")) {
            // The standard's template comes first when no run has made it yet.
            ensure_category_template(ctx, stock_layout());
            const std::string standard =
                file_name(table_def(Folder::base, "sf<standard>4a"), ctx.names);
            copy_table_files(ctx.folders.base, standard, folder, "sfdbf4a1");
        }
        rebuild_table(table_path(folder, "sfdbf4a1"), table_def(Folder::work, "sfdbf4a1").tags);
    });
}

}  // namespace

void do4(SetupContext& ctx) {
    ctx.bar(0);
    const auto f = resolve(CommonKind::dayrep);
    if (!f) return;
    ctx.status("label3-caption4", "ComnPathDayRep-Reindexing ", "공통경로일지- 색인재작성");
    const fs::path& folder = f->host;
    keep_in(ctx, "do4", folder, "sfdbf1", false);
    ctx.bar(15);
    keep_in(ctx, "do4", folder, "sfdbf2", true);
    ctx.bar(30);
    keep_in(ctx, "do4", folder, "sfdbf22", true);  // a new common folder has none yet
    ctx.bar(45);
    meal_counts_in(ctx, "do4", folder);
    ctx.bar(70);
    keep_in(ctx, "do4", folder, "sfrep2", false);
    ctx.bar(85);
    ctx.act("do43", "sfrep3", [&] {
        if (table_exists(folder, "sfrep3") && old_daily_log_layout(table_path(folder, "sfrep3")))
            do43(ctx, folder);
    });
    keep_in(ctx, "do4", folder, "sfrep3", false);
    ctx.bar(100);
}

void do5(SetupContext& ctx) {
    ctx.bar(0);
    if (const auto f = resolve(CommonKind::order)) {
        ctx.status("label3-caption5", "ComnPathOrder-Reindexing ", "공통경로발주- 색인재작성");
        const fs::path& folder = f->host;
        keep_in(ctx, "do5", folder, "sfdbf1", false);
        keep_in(ctx, "do5", folder, "sfdbf2", true);
        keep_in(ctx, "do5", folder, "sfdbf22", true);  // a new common folder has none yet
        ctx.bar(25);
        xbase::Structure ctdfood;
        ctx.act("do5", "ctdfood", [&] {
            const TableDef& def = table_def(Folder::work, "ctdfood");
            make_table(def, folder, ctx.names);
            ctdfood = rebuild_table(table_path(folder, "ctdfood"), def.tags, "foodstuffs");
        });
        if (!ctdfood.empty())
            ctx.act("do5", "ctdfood1", [&] {
                make_template(ctx.folders.tempx, "ctdfood1", ctdfood,
                              table_def(Folder::tempx, "ctdfood1").tags);
            });
        meal_counts_in(ctx, "do5", folder);
        keep_in(ctx, "do5", folder, "prclistl", false);
        keep_in(ctx, "do5", folder, "prclist", true);
        ctx.bar(75);
    }
    if (const auto f = resolve(CommonKind::inout)) {
        stock_tables(ctx, f->host, StockScope{true, true, true}, 75, 150);
        ctx.bar(150);
    }
}

void do6(SetupContext& ctx) {
    ctx.bar(0);
    if (const auto f = resolve(CommonKind::upper_order)) {
        ctx.status("label3-caption6", "UpperPathOrder-Reindexing ", "상위경로발주- 색인재작성");
        order_tables(ctx, f->host, false, false);
        ctx.bar(165);
    }
    if (const auto f = resolve(CommonKind::upper_inout)) {
        stock_tables(ctx, f->host, StockScope{false, false, false}, 165, 330);
        ctx.bar(330);
    }
}

}  // namespace datastore
