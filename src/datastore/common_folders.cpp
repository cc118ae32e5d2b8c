/*
 * Works out where the shared data folders lie from records of the `lconfig` table, then creates
 * those folders and brings the tables in them up to date. A lookup builds a key, seeks it in the
 * one global `lconfig` work area and reads `modelid` from the record it lands on, so a value must
 * be read before the next seek moves the table. Each folder is built up in two forms side by side,
 * a host path for file work and a backslash string for the program's settings. do4, do5 and do6
 * resolve a kind of folder first, which also points ldir(4) at it, and then run the table work
 * there.
 */
#include "datastore/common_folders.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/defaults.h"
#include "datastore/maintenance.h"
#include "datastore/migrations.h"
#include "datastore/workpath.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;
using xbase::K;
using xbase::trim;

namespace {

std::string lang() { return core::g().clanguage; }

// The Korean and English texts of a kind's device name, and its keyword.
struct KindName {
    const char* keyword;
    const char* english;
    const char* korean;
};
// An enum value outside the switch yields three empty strings rather than null pointers, so the
// names can still be turned into strings.
KindName kind_name(CommonKind kind) {
    switch (kind) {
        case CommonKind::dayrep:
            return {"comnpathdayrep", "ComnPathDayRep", "공통경로일지"};
        case CommonKind::order:
            return {"comnpathorder", "ComnPathOrder", "공통경로발주"};
        case CommonKind::inout:
            return {"comnpathinout", "ComnPathInOut", "공통경로입출"};
        case CommonKind::upper_order:
            return {"upperpathorder", "UpperPathOrder", "상위경로발주"};
        case CommonKind::upper_inout:
            return {"upperpathinout", "UpperPathInOut", "상위경로입출"};
    }
    return {"", "", ""};
}

// The result becomes the device part of an `lconfig` key. With DeviceNames::korean the fixed
// Korean text is used and neither the configuration nor the current language is consulted.
std::string name_of(DeviceNames names, const char* keyword, const char* english,
                    const char* korean) {
    if (names == DeviceNames::korean) return K(korean);
    return core::changedefine("lconfig", keyword, english, K(korean), lang());
}

std::string kind_device(CommonKind kind, DeviceNames names) {
    const KindName n = kind_name(kind);
    return name_of(names, n.keyword, n.english, n.korean);
}

// The work area is shared and may have been left in another order. The seeks in this code rely on
// "lc", so fetch the table through here before seeking.
xbase::Table& lconfig_in_lc() {
    xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    return lc;
}

std::string modelid_of(xbase::Table& lc) { return std::string(trim(lc.str("modelid"))); }

// The drive prefix of a drive record: the path's own ("c " + the code's
// first four bytes), else the global "c@" one; blank when neither exists.
std::string drive_prefix(xbase::Table& lc, const std::string& device, std::string_view code4) {
    // The `||` stops at the first hit and leaves the table standing on that record, which is the
    // one modelid_of then reads.
    if (lc.seek(core::lconfig_key("c ", device, code4)) || lc.seek(core::lconfig_key("c@", device)))
        return modelid_of(lc);
    return {};
}

// The current term's folder; blank when there is no "e@" record.
std::string term_folder(xbase::Table& lc, const std::string& device) {
    if (lc.seek(core::lconfig_key("e@", device))) return modelid_of(lc);
    return {};
}

[[noreturn]] void refuse(std::string_view what, std::string_view value) {
    throw RefusedName(what, value);
}

// The host folder of a drive prefix, a refusal carrying the prefix.
fs::path prefix_host(std::string_view prefix) {
    try {
        return prefix_host_path(prefix);
    } catch (const xbase::Error&) {
        refuse("drive prefix", trim(prefix));
    }
}

// Joins one folder level taken from the configuration onto both forms.
void add_level(fs::path& host, std::string& stored, std::string_view what, std::string_view level) {
    // The check comes before either form changes, and refuse() does not return, so a refused level
    // leaves both as they were. The stored form keeps its closing backslash: `D:\workdata\` plus
    // `K01` gives `D:\workdata\K01\`, ready for the next level.
    if (!platform::is_safe_name(level)) refuse(what, level);
    host = platform::join_checked(host, level);
    stored += std::string(level) + "\\";
}

}  // namespace

// Derives from xbase::Error, so a handler for that type catches it too; `name_` keeps the bare
// value apart from the message text.
RefusedName::RefusedName(std::string_view what, std::string_view name)
    : xbase::Error(xbase::errc::invalid_argument, "refused " + std::string(what) +
                                                      " from the configuration: \"" +
                                                      std::string(name) + "\""),
      name_(name) {}

std::string common_device_name(CommonKind kind) {
    return kind_device(kind, DeviceNames::localised);
}

namespace {

// A missing code is taken from ldata(7). Padding comes before the cut, so a short code still fills
// the key: "12" becomes "12" and two blanks for four bytes, or three blanks for five. A width
// other than 5 counts as 4.
std::string query_code(const CommonQuery& query, int bytes) {
    return xbase::pad_bytes(query.code ? *query.code : core::g().ldata(7), 5)
        .substr(0, static_cast<std::size_t>(bytes == 5 ? 5 : 4));
}

// Stands `lconfig` on the folder record of the query: the path's own, else
// the global one; the fall-back kind only when the kind has neither. The
// kind whose record was found, nothing when none was.
std::optional<CommonKind> seek_folder_record(xbase::Table& lc, const CommonQuery& query) {
    const std::string code = query_code(query, query.code_bytes);
    auto find_record = [&](CommonKind k) {
        const std::string device = kind_device(k, query.names);
        return lc.seek(core::lconfig_key("p ", device, code)) ||
               lc.seek(core::lconfig_key("p@", device));
    };
    // Both records of the wanted kind are tried before the fall-back, so its global "p@" record
    // wins over a path's own "p " record of the fall-back kind.
    if (find_record(query.kind)) return query.kind;
    if (query.fallback && find_record(*query.fallback)) return *query.fallback;
    return std::nullopt;
}

}  // namespace

// Asks only for the record. It can be true where common_folder returns nothing, since a blank
// `modelid` and `absent_when` are not looked at here.
bool common_record_exists(const CommonQuery& query) {
    xbase::Table& lc = lconfig_in_lc();
    return seek_folder_record(lc, query).has_value();
}

std::optional<CommonFolder> common_folder(const CommonQuery& query) {
    xbase::Table& lc = lconfig_in_lc();
    const auto found = seek_folder_record(lc, query);
    if (!found) return std::nullopt;
    const CommonKind kind = *found;
    // Read now, because the drive and term lookups below move the same table to other records.
    const std::string folder = modelid_of(lc);
    // A record with a blank folder name ends the search; the fall-back kind is not tried for it.
    if (folder.empty()) return std::nullopt;

    const std::string workdrive = name_of(query.names, "workdrive", "Work Drive", "작업 Drive");
    const std::string term = name_of(query.names, "accountterm", "AccountTerm", "회계기간");
    const std::string drive = drive_prefix(lc, workdrive, query_code(query, query.drive_code_bytes));
    const std::string term_level = term_folder(lc, term);

    CommonFolder out;
    out.kind = kind;
    out.name = folder;
    // The drive prefix has to bring its own separator, as "workdata" is appended directly. Prefix
    // `D:\`, folder `common` and term `2024` give `D:\workdata\common\2024\`.
    out.host = platform::join_checked(prefix_host(drive), "workdata");
    out.stored = drive + "workdata\\";
    add_level(out.host, out.stored, "common folder", folder);
    if (!term_level.empty()) add_level(out.host, out.stored, "term folder", term_level);
    // Compared only once the term level is on, so `absent_when` must be the full folder including
    // the term.
    if (query.absent_when && same_folder(out.stored, *query.absent_when)) return std::nullopt;
    return out;
}

// Compares the spelling first: `D:/Work/` and `d:\work` both become `d:\work`. Only when the texts
// differ is the file system asked.
bool same_folder(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view s) {
        std::string n = xbase::ascii_lower(trim(s));
        for (auto& c : n)
            if (c == '/') c = '\\';
        while (!n.empty() && n.back() == '\\') n.pop_back();
        return n;
    };
    if (norm(a) == norm(b)) return true;
    // With an error code, equivalent() returns false instead of throwing when the folders cannot
    // be compared, for example because neither exists.
    std::error_code ec;
    return std::filesystem::equivalent(platform::host_path(a), platform::host_path(b), ec);
}

// Gives nothing when the common folder turns out to be ldir(2) itself.
std::optional<CommonFolder> common_folder(CommonKind kind) {
    CommonQuery query;
    query.kind = kind;
    query.absent_when = core::g().ldir(2);
    return common_folder(query);
}

PathFolders path_folders(std::string_view code_in) {
    const std::string code = xbase::pad_bytes(code_in, 5);
    const std::string code4 = code.substr(0, 4);
    auto name = [](const char* keyword, const char* english, const char* korean) {
        return core::changedefine("lconfig", keyword, english, K(korean), lang());
    };
    const std::string workpath = name("workpath", "WorkPath", "작업경로");
    const std::string basedrive = name("basedatadrive", "BaseData Drive", "기초자료 Drive");
    const std::string workdrive = name("workdrive", "Work Drive", "작업 Drive");
    const std::string term = name("accountterm", "AccountTerm", "회계기간");
    const std::string menufile = name("menufile", "Menu File", "메뉴 File");
    xbase::Table& lc = lconfig_in_lc();

    PathFolders out;
    const std::string base_prefix = drive_prefix(lc, basedrive, code4);
    const std::string work_prefix = drive_prefix(lc, workdrive, code4);
    out.base_host = platform::join_checked(prefix_host(base_prefix), "basedata");
    out.basedata = base_prefix + "basedata\\";
    out.work_host = platform::join_checked(prefix_host(work_prefix), "workdata");
    out.workdata = work_prefix + "workdata\\";

    // One folder per chosen level: the upper ones from their unselected
    // nodes, the deepest from the node with the whole code, selected first.
    auto level_folder = [&](const std::string& key) {
        // False means no record at all. A record with a blank `modelid` returns true without
        // adding a level, which keeps the caller from trying the next key.
        if (!lc.seek(key)) return false;
        const std::string level = modelid_of(lc);
        if (!level.empty()) add_level(out.work_host, out.workdata, "work-path folder", level);
        return true;
    };
    // Level n is the deepest when nothing but blanks follows byte n. Code "A1" adds the folder of
    // "A" at n = 1, then at n = 2 looks up the whole padded code and stops. A four-byte code ends
    // at n = 4, where the rest is empty, and a blank code is looked up once at n = 1.
    for (std::size_t n = 1; n <= 4; ++n) {
        if (trim(std::string_view(code4).substr(n)).empty()) {
            if (!level_folder(core::lconfig_key("g@", workpath, code)))
                level_folder(core::lconfig_key("g ", workpath, code));
            break;
        }
        // A blank inside the code, as in "A B", has no level of its own, and an upper level
        // without a record is passed over.
        if (code4[n - 1] != ' ')
            level_folder(core::lconfig_key("g ", workpath, code4.substr(0, n)));
    }
    // Added after the path levels, so the term is the innermost folder.
    const std::string term_level = term_folder(lc, term);
    if (!term_level.empty()) add_level(out.work_host, out.workdata, "term folder", term_level);

    std::string recipe;
    if (lc.seek(core::lconfig_key("f ", menufile, code4)) ||
        lc.seek(core::lconfig_key("f@", menufile)))
        recipe = modelid_of(lc);
    // Covers both a missing record and a blank one. The name goes into table file names, so it is
    // checked below before it is handed out.
    if (recipe.empty()) recipe = "sfdbf";
    if (!platform::is_safe_name(recipe)) refuse("recipe table name", recipe);
    out.recipe = recipe;
    return out;
}

namespace {

// The rule with its side effects on ldir(4) and the folder itself.
std::optional<CommonFolder> resolve(CommonKind kind) {
    auto& g = core::g();
    // Set before the lookup, so ldir(4) equals ldir(2) when there is no common folder or when the
    // lookup or the folder's creation throws. It takes the common folder only once that exists.
    g.ldir(4) = g.ldir(2);
    auto f = common_folder(kind);
    if (!f) return f;
    fs::create_directories(f->host);
    g.ldir(4) = f->stored;
    return f;
}

using Tags = std::vector<xbase::TagDef>;

// The definition comes from the work folder's catalogue entries although the table lies in
// `folder`. The table is made before its tags are rebuilt, so a new folder works as well.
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
            // The pattern is filled in with the configured standard: "el22" gives `sfel224a`, the
            // file in the base folder that is copied under the name sfdbf4a1. An existing sfdbf4a1
            // is not copied over, only reindexed.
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
    // Must run before keep_in below, so that a table in the old layout is converted before the
    // current tags are built on it. The existence test comes first because a new folder has no
    // sfrep3 to inspect.
    ctx.act("do43", "sfrep3", [&] {
        if (table_exists(folder, "sfrep3") && old_daily_log_layout(table_path(folder, "sfrep3")))
            do43(ctx, folder);
    });
    keep_in(ctx, "do4", folder, "sfrep3", false);
    ctx.bar(100);
}

// The two halves are independent: either folder may be missing. The second resolve() sets ldir(4)
// anew, so afterwards it names the stock folder or ldir(2), not the order folder.
void do5(SetupContext& ctx) {
    ctx.bar(0);
    if (const auto f = resolve(CommonKind::order)) {
        ctx.status("label3-caption7", "ComnPathOrder-Reindexing ", "공통경로발주- 색인재작성");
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
        // The field list stays empty unless the rebuild above delivered one, and then no template
        // is made. ctdfood1 thus takes its fields from the table as rebuilt and only its tags from
        // the catalogue.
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

// Runs like do5 on the upper folders, with each StockScope flag off. As there, ldir(4) is left as
// the last resolve() set it.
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
