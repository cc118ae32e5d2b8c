/*
 * Recognises tables of older layouts and converts them. convert_table fills a working table in the
 * target layout, closes both tables and only then swaps the files, so a misfit leaves the old
 * table as it was. The functions built on it fix the layout and the number of carried fields for
 * one table each, and some also delete outdated safety copies or put nutrient column records
 * right. Callers ask the layout tests first, as the conversion itself does not check whether it is
 * needed.
 */
#include "datastore/migrations.h"

#include <cctype>
#include <system_error>

#include "datastore/defaults.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/table_replace.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;
using xbase::K;

namespace {

// Kinds of field that carry over into each other.
int kind_of(char type) {
    switch (type) {
        case 'C':
            return 0;
        case 'N':
        case 'F':
        case 'I':
        case 'Y':
        case 'B':
            return 1;
        case 'M':
        case 'G':
            return 2;
        case 'D':
            return 3;
        case 'L':
            return 4;
        default:
            // Types not listed share one kind, so they count as a match for each other.
            return 5;
    }
}

[[noreturn]] void misfit(const fs::path& dbf, const std::string& why) {
    throw xbase::Error(xbase::errc::type_mismatch,
                       "The table " + dbf.string() + " cannot be converted: " + why);
}

// Failures are ignored through ec, and an absent file is no error, since a table need not have a
// memo or index file.
void delete_files(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
        fs::remove(xbase::find_nocase(folder, std::string(name) + ext), ec);
}

}  // namespace

bool old_foodstuff_layout(const fs::path& dbf) {
    const auto s = table_structure(dbf);
    return s.empty() || xbase::ascii_lower(s[0].name) != "foodstuffs";
}

bool old_order_file_layout(const fs::path& dbf) {
    const auto s = table_structure(dbf);
    // The size test comes first, as s[6] exists only from seven fields on.
    return s.size() < 7 || xbase::ascii_lower(s[6].name) != "market1";
}

bool old_daily_log_layout(const fs::path& dbf) { return table_structure(dbf).size() < 18; }

void convert_table(const fs::path& old_dbf, const xbase::Structure& layout, int count,
                   bool by_name) {
    const fs::path folder = old_dbf.parent_path();
    // For sfdbf5.dbf the working table is tsfdbf5.dbf in the same folder.
    const std::string work_name = "t" + xbase::ascii_lower(old_dbf.stem().string());
    const fs::path work_dbf = table_path(folder, work_name);
    {
        auto old = xbase::Table::open(old_dbf, xbase::OpenMode::exclusive);
        const auto& of = old->fields();
        if (static_cast<int>(of.size()) < count)
            misfit(old_dbf, "it has " + std::to_string(of.size()) + " fields, " +
                                std::to_string(count) + " are needed");
        // Destination field of each carried field, checked before anything is written.
        std::vector<std::pair<int, int>> map;
        xbase::Table::create(work_dbf, layout);
        auto out = xbase::Table::open(work_dbf, xbase::OpenMode::exclusive);
        for (int i = 0; i < count; ++i) {
            // By position, field i goes to field i; by name, the old name must exist somewhere in
            // the new layout. Layout fields without a source stay blank from append_blank.
            const int to = by_name ? out->field_index(of[static_cast<std::size_t>(i)].name) : i;
            if (to < 0 || to >= static_cast<int>(out->fields().size()))
                misfit(old_dbf, "no field " + of[static_cast<std::size_t>(i)].name);
            if (kind_of(of[static_cast<std::size_t>(i)].type) != kind_of(out->field(to).type))
                misfit(old_dbf, "field " + std::to_string(i + 1) + " is of another kind");
            map.emplace_back(i, to);
        }
        // Without an order the rows are read as they lie in the file, so the old index plays no
        // part in the copy.
        old->set_order("");
        old->scan(
            [&](xbase::Table& row) {
                out->append_blank();
                for (const auto& [from, to] : map) {
                    if (kind_of(out->field(to).type) == 1)
                        out->replace(to, row.num(from));
                    else
                        out->replace(to, row.str(from));
                }
                // A row deleted in the old table stays deleted: the pack that
                // follows removes it, as it would have been without the conversion.
                if (row.deleted()) out->remove();
                return true;
            },
            true);
        out->flush();
    }
    const fs::path work_fpt = memo_of(work_dbf);
    // A layout without memo fields leaves no .fpt beside the working table, and an empty path is
    // passed instead.
    xbase::replace_table_pair(old_dbf, work_dbf, fs::exists(work_fpt) ? work_fpt : fs::path{});
    delete_files(folder, work_name);
}

void sfdo51(SetupContext& ctx) {
    convert_table(table_path(ctx.folders.base, "sfdbf5"), sfdbf5_layout(), 53, false);
    // An old-layout safety copy must never come back over the converted table.
    delete_files(ctx.folders.tbackup, ctx.names.recipe + "5");
}

void sfdo5a1(SetupContext& ctx) {
    const std::string standard = file_name(table_def(Folder::base, "sf<standard>5a"), ctx.names);
    convert_table(table_path(ctx.folders.base, standard), table_def(Folder::base, "sfdbf5a").fields,
                  43, false);
    // sfdo5 copies a missing standard's table back from tbackup, so a copy in the old layout has
    // to go.
    delete_files(ctx.folders.tbackup, standard);
}

void sfdo5a2(SetupContext& ctx) {
    convert_table(table_path(ctx.folders.base, "sfdbf5a"),
                  table_def(Folder::base, "sfdbf5a").fields, 43, false);
    sfdo52(ctx);
}

void sfdo81(SetupContext& ctx, const std::string& order_file) {
    convert_table(table_path(ctx.folders.base, order_file),
                  table_def(Folder::base, "<orderfile>").fields, 9, false);
}

// Works on records that exist: one that is not found is skipped, not added. modelid gets the short
// column name and model the text for the current language.
void correct_nutrient_columns() {
    auto& areas = xbase::WorkAreas::global();
    const std::string lang = core::g().clanguage;
    const std::string name = nutrition_items_name();
    const std::string vd =
        core::changedefine("nutrition", "vd", "VD,I.U.", K("비타민D,I.U."), lang);
    const std::string fat = core::changedefine("nutrition", "fat", "Fat,g", K("지방,g"), lang);
    xbase::Table& lc = areas.get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    if (lc.seek(core::lconfig_key("s@", name, "10"))) {
        lc.replace("modelid", "vd");
        lc.replace("model", vd);
    }
    if (lc.seek(core::lconfig_key("s ", name, "22"))) {
        lc.replace("modelid", "fat");
        lc.replace("model", fat);
    }
}

void do43(SetupContext&, const fs::path& folder) {
    correct_nutrient_columns();
    // Matching by name lets the new layout place the 13 carried fields anywhere among its own.
    convert_table(table_path(folder, "sfrep3"), table_def(Folder::work, "sfrep3").fields, 13, true);
}

void sfdo63(SetupContext& ctx) { do43(ctx, ctx.folders.work); }

}  // namespace datastore
