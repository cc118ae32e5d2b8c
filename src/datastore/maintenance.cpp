/*
 * Runs the eleven rebuild steps of a set-up in a fixed order and moves the progress bar after
 * each. Table work is handed to ctx.act together with the names of the step and the table. The
 * usual path is to create a table if wanted, convert it if its layout is old, rebuild it with the
 * catalogue's tags, and pass the structure read back to the scratch templates copied from it. A
 * structure that could not be read stays empty and its templates are skipped; only the stock step
 * falls back to the catalogue's layout.
 */
#include "datastore/maintenance.h"

#include "datastore/common_folders.h"
#include "datastore/defaults.h"
#include "datastore/migrations.h"
#include "datastore/restore.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;
using xbase::K;

namespace {

const std::vector<xbase::TagDef>& tags_of(Folder folder, std::string_view name) {
    return table_def(folder, name).tags;
}

// Makes the table from the catalogue when missing, then rebuilds it.
xbase::Structure keep(SetupContext& ctx, std::string_view place, Folder kind,
                      const fs::path& folder, std::string_view entry, bool make,
                      std::string_view blank = {},
                      const std::function<void(xbase::Table&)>& after_pack = {}) {
    // entry may hold a placeholder such as <recipe>3; file_name turns it into the real name, while
    // fields and tags stay those of the catalogue entry.
    const TableDef& def = table_def(kind, entry);
    const std::string name = file_name(def, ctx.names);
    // Stays empty if the action does not get through the rebuild; templ_of takes an empty
    // structure as the sign to make nothing.
    xbase::Structure out;
    ctx.act(place, name, [&] {
        if (make) make_table(def, folder, ctx.names);
        out = rebuild_table(table_path(folder, name), def.tags, blank, after_pack);
    });
    return out;
}

// Makes the table with this structure when missing.
void make_from(const fs::path& folder, std::string_view name, const xbase::Structure& fields) {
    const fs::path path = table_path(folder, name);
    if (!fs::exists(path)) xbase::Table::create(path, fields);
}

// Counterpart of keep for tables whose fields, when they have to be made, come from another
// table's structure instead of the catalogue.
void rebuild_as(SetupContext& ctx, std::string_view place, const fs::path& folder,
                std::string_view name, const xbase::Structure& make_with,
                const std::vector<xbase::TagDef>& tags, std::string_view blank,
                const std::function<void(xbase::Table&)>& after_pack = {}) {
    ctx.act(place, name, [&] {
        make_from(folder, name, make_with);
        rebuild_table(table_path(folder, name), tags, blank, after_pack);
    });
}

void templ(SetupContext& ctx, std::string_view place, std::string_view name) {
    ctx.act(place, name, [&] { make_catalogue_template(ctx.folders.tempx, name); });
}

// The scratch copy takes its fields from the live table, so columns that differ from the catalogue
// are carried along; only the tags are looked up, under the tempx entry of the same name.
void templ_of(SetupContext& ctx, std::string_view place, std::string_view name,
              const xbase::Structure& fields) {
    if (fields.empty()) return;  // the source table could not be read
    ctx.act(place, name, [&] {
        make_template(ctx.folders.tempx, name, fields, table_def(Folder::tempx, name).tags);
    });
}

// One step covers 33 units: step_bar(3) is 99 and step_bar(4) is 132.
int step_bar(int n) { return 330 * n / 10; }

}  // namespace

// Handed to rebuild_table by stock_tables as the work to do on sfdbf41 after the pack. The field
// index is looked up once for the whole scan; a blank ssort is neither class and becomes "5" too.
void stock_class_rule(xbase::Table& t) {
    const int ssort = t.field_index("ssort");
    t.scan(
        [&](xbase::Table& row) {
            const std::string c = row.str(ssort);
            if (c != "1" && c != "5") row.replace(ssort, "5");
            return true;
        },
        true);
}

void sfdo1(SetupContext& ctx) {
    keep(ctx, "sfdo1", Folder::work, ctx.folders.work, "sfdbf1", false);
}

void sfdbf22(SetupContext& ctx, const fs::path& folder, bool delete_blank) {
    keep(ctx, "sfdbf22", Folder::work, folder, "sfdbf22", false, delete_blank ? "foodstuffs" : "");
}

void sfdbf23(SetupContext& ctx) {
    for (const char* name : {"sfdbf23", "sfdbf24", "sfdbf241", "sfdbf242", "sfdbf25", "sfdbf26"})
        templ(ctx, "sfdbf23", name);
}

// sfdbf2 is rebuilt first because sfdbf21 takes over its structure. Each move of 11 is a third of
// the 33 units of a step; maintenance_steps sets the end of the step.
void sfdo2(SetupContext& ctx) {
    const auto fields =
        keep(ctx, "sfdo2", Folder::work, ctx.folders.work, "sfdbf2", false, "foodstuffs");
    templ_of(ctx, "sfdo2", "sfdbf21", fields);
    ctx.bar(ctx.bar_width + 11);
    sfdbf22(ctx, ctx.folders.work);
    ctx.bar(ctx.bar_width + 11);
    sfdbf23(ctx);
}

void sfdo3(SetupContext& ctx) {
    const auto fields =
        keep(ctx, "sfdo3", Folder::base, ctx.folders.base, "<recipe>3", false, "foodstuffs");
    templ_of(ctx, "sfdo3", "sfdbf31", fields);
}

// The three copies share the ledger's fields but have tags of their own; an empty ledger makes
// none of them.
void sfdo42(SetupContext& ctx, const xbase::Structure& ledger) {
    for (const char* name : {"sfdbf42", "sfdbf43", "sfdbf44"})
        templ_of(ctx, "sfdo42", name, ledger);
}

// The ledger's structure matters only when sfdbf4a is missing. No blank-key column is given, so
// rows with a blank foodstuffs stay.
void sfdo4a(SetupContext& ctx, const xbase::Structure& ledger) {
    rebuild_as(ctx, "sfdo4a", ctx.folders.work, "sfdbf4a", ledger, tags_of(Folder::work, "sfdbf4a"),
               {});
}

void sfdo4c(SetupContext& ctx) {
    for (const char* name : {"sfdbf4c", "sfdbf4c1"})
        ctx.act("sfdo4c", name, [&] {
            const TableDef& def = table_def(Folder::tempx, name);
            make_table(def, ctx.folders.tempx, ctx.names);
            rebuild_table(table_path(ctx.folders.tempx, name), def.tags);
        });
}

// Builds the stock tables of one folder around the ledger sfdbf4, whose structure serves the
// tables made after it. The bar moves from bar_from to bar_to whichever scope is chosen.
void stock_tables(SetupContext& ctx, const fs::path& folder, const StockScope& scope, int bar_from,
                  int bar_to) {
    const std::string_view blank = scope.delete_blank ? "foodstuffs" : "";
    // Must equal the number of advance calls on the chosen path: four up to the early return, nine
    // to the end. From 99 to 132 in nine parts, the first call gives 99 + 33 * 1 / 9 = 102 and the
    // ninth 132.
    const int parts = scope.work_steps ? 9 : 4;
    int done = 0;
    auto advance = [&] { ctx.bar(bar_from + (bar_to - bar_from) * ++done / parts); };
    xbase::Structure ledger;
    ctx.act("sfdbf4", "sfdbf4", [&] {
        make_table(table_def(Folder::work, "sfdbf4"), folder, ctx.names);
        ledger =
            rebuild_table(table_path(folder, "sfdbf4"), tags_of(Folder::work, "sfdbf4"), blank);
    });
    advance();
    // A ledger that could not be read lends the catalogue's layout to the rest.
    if (ledger.empty()) ledger = stock_layout();
    rebuild_as(ctx, "sfdbf41", folder, "sfdbf41", ledger, tags_of(Folder::work, "sfdbf41"), blank,
               stock_class_rule);
    advance();
    // The base folder's list is rebuilt without a blank-key rule, whatever delete_blank says, and
    // has no share of the bar.
    if (scope.base_price_list)
        rebuild_as(ctx, "sfdbf4b1", ctx.folders.base, "sfdbf4b1", ledger,
                   tags_of(Folder::base, "sfdbf4b1"), {});
    rebuild_as(ctx, "sfdbf4b1", folder, "sfdbf4b1", ledger, tags_of(Folder::work, "sfdbf4b1"),
               blank);
    advance();
    rebuild_as(ctx, "sfdbf4b", folder, "sfdbf4b", ledger, tags_of(Folder::work, "sfdbf4b"), blank);
    advance();
    if (!scope.work_steps) return;
    ctx.act("sfdo41", "sfdbf4a1", [&] { sfdo41(ctx, ledger); });
    advance();
    sfdo42(ctx, ledger);
    advance();
    sfdo4a(ctx, ledger);
    advance();
    sfdo4c(ctx);
    advance();
    // Takes the ninth part, so that the bar ends exactly on bar_to.
    advance();
}

void sfdo4(SetupContext& ctx) {
    if (common_folder(CommonKind::inout)) return;  // kept in the common in/out folder
    stock_tables(ctx, ctx.folders.work, {}, step_bar(3), step_bar(4));
}

void sfdo5(SetupContext& ctx) {
    const fs::path& base = ctx.folders.base;
    ctx.act("sfdo51", "sfdbf5", [&] {
        // old_foodstuff_layout also answers true for an empty structure, so a missing table has to
        // be ruled out first or it could be sent to the conversion.
        if (table_exists(base, "sfdbf5") && old_foodstuff_layout(table_path(base, "sfdbf5")))
            sfdo51(ctx);
    });
    const auto fields = keep(ctx, "sfdo5", Folder::base, base, "sfdbf5", false);
    templ_of(ctx, "sfdo5", "sfdbf53", fields);

    // The intake tables: sfdbf5a from the delivered table of the default
    // standard, the standard's own from its safety copy or from sfdbf5a.
    const std::string standard = file_name(table_def(Folder::base, "sf<standard>5a"), ctx.names);
    ctx.act("sfdo5a", "sfdbf5a", [&] {
        // sfdbf5a has to exist before the next block, which may copy it to the standard's own
        // table. If the standard's name is sfdbf5a itself, that block finds it present and does
        // nothing.
        if (!table_exists(base, "sfdbf5a")) {
            if (table_exists(base, "sfel225a"))
                copy_table_files(base, "sfel225a", base, "sfdbf5a");
            else
                xbase::Table::create(table_path(base, "sfdbf5a"), sfdbf5_layout());
        }
        if (!table_exists(base, standard)) {
            if (safety_copy_present(ctx.folders, {standard, standard, false}))
                copy_table_files(ctx.folders.tbackup, standard, base, standard);
            else
                copy_table_files(base, "sfdbf5a", base, standard);
        }
    });
    const auto& intake_tags = tags_of(Folder::base, "sfdbf5a");
    ctx.act("sfdo5a1", standard, [&] {
        if (old_foodstuff_layout(table_path(base, standard))) sfdo5a1(ctx);
        rebuild_table(table_path(base, standard), intake_tags);
    });
    // When both names are the same, the table has already been converted and rebuilt above.
    if (standard != "sfdbf5a")
        ctx.act("sfdo5a2", "sfdbf5a", [&] {
            if (old_foodstuff_layout(table_path(base, "sfdbf5a"))) sfdo5a2(ctx);
            rebuild_table(table_path(base, "sfdbf5a"), intake_tags);
        });
    keep(ctx, "sfdo5", Folder::base, base, "sfdbf5s", true);
    keep(ctx, "sfdo5", Folder::base, base, std::string(hc_foodstuff_table), false);

    // The nutrient-list check.
    ctx.act("sfdo5", "ldefine", [&] {
        auto& areas = xbase::WorkAreas::global();
        xbase::Table& ld = areas.get("ldefine");
        // The result is dropped, as the call is made for its effect on ldefine. The replace below
        // acts on the current ldefine record, so nothing that moves ldefine may come between the
        // two.
        core::changedefine("lconfig", "nutritionitems", "NutritionItems", K("표준영양성분"),
                            core::g().clanguage);
        ld.replace("local", K("표준영양성분"));
        xbase::Table& lc = areas.get("lconfig");
        if (lc.order() != "lc") lc.set_order("lc");
        const bool found = lc.seek(core::lconfig_key("s@", nutrition_items_name()));
        // A record that is missing, or whose id2 does not begin with "0", makes sfdo52 rewrite the
        // columns: "01" passes, "11" does not.
        if (!found || !lc.str("id2").starts_with("0")) sfdo52(ctx);
    });
}

void sfdo6(SetupContext& ctx) {
    const fs::path& work = ctx.folders.work;
    const auto rep2 = keep(ctx, "sfdo6", Folder::work, work, "sfrep2", false);
    templ_of(ctx, "sfdo6", "sfrep21", rep2);
    // An sfrep3 of fewer than 18 fields is converted before the keep below, whose structure then
    // serves the three templates copied from it.
    ctx.act("sfdo63", "sfrep3", [&] {
        if (table_exists(work, "sfrep3") && old_daily_log_layout(table_path(work, "sfrep3")))
            sfdo63(ctx);
    });
    const auto rep3 = keep(ctx, "sfdo6", Folder::work, work, "sfrep3", false);
    for (const char* name : {"sfrep31", "sfrep311", "sfrep312"}) templ_of(ctx, "sfdo6", name, rep3);
    templ(ctx, "sfdo6", "sfrep32");
}

// The blank-key rule reaches ctdfood and prclist; prclistl is rebuilt without it even when
// delete_blank is set.
void order_tables(SetupContext& ctx, const fs::path& folder, bool delete_blank,
                  bool make_ctdfood1) {
    const std::string_view blank = delete_blank ? "foodstuffs" : "";
    const auto fields = keep(ctx, "ctdfood", Folder::work, folder, "ctdfood", true, blank);
    if (make_ctdfood1) templ_of(ctx, "ctdfood", "ctdfood1", fields);
    keep(ctx, "prclistl", Folder::work, folder, "prclistl", true);
    keep(ctx, "prclist", Folder::work, folder, "prclist", true, blank);
}

void sfdo7(SetupContext& ctx) {
    if (common_folder(CommonKind::order)) return;  // kept in the common order folder
    ctx.status("label3-caption5", "Order-Reindexing ", "발주- 색인재작성");
    order_tables(ctx, ctx.folders.work, true, true);
}

// Starts from "ctfood", which stands when lconfig is not open or the modelid found is blank. The
// second seek is skipped once the first succeeds, so a path record with a blank modelid gives
// "ctfood" and not the "f@" name.
std::string order_file_name(std::string_view code_in) {
    auto& areas = xbase::WorkAreas::global();
    xbase::Table* lc = areas.find("lconfig");
    std::string name = "ctfood";
    if (lc) {
        if (lc->order() != "lc") lc->set_order("lc");
        const std::string device = K("발주 File");
        const std::string code(code_in.empty() ? std::string_view(core::g().ldata(7)) : code_in);
        if (lc->seek(core::lconfig_key("f ", device, code)) ||
            lc->seek(core::lconfig_key("f@", device))) {
            const std::string found(xbase::trim(lc->str("modelid")));
            if (!found.empty()) name = found;
        }
    }
    // The name may come from a configuration row and sfdo8 makes a file path of it, so it is
    // checked before it is returned.
    if (!platform::is_safe_name(name))
        throw xbase::Error(xbase::errc::invalid_argument,
                           "refused order file name from the configuration: \"" + name + "\"");
    return name;
}

namespace {

// The templates of the ordering, order-document and postal screens: copies
// of the company and postal tables' structures, and the catalogue's own.
void ordering_templates(SetupContext& ctx, const xbase::Structure& company,
                        const xbase::Structure& postal) {
    templ_of(ctx, "sfdo8", "huncstmr1", company);
    for (const char* name : {"posddd1", "posddd2", "posddd3"}) templ_of(ctx, "sfdo8", name, postal);
    for (const char* name : {"mdn", "mdn1", "mdn2", "mdn21", "ctym1", "ctym2", "ctym3", "sfrep13",
                             "sfrep131", "sfrep11", "sfrep111", "sfrep14", "sfrep141", "sfrep16",
                             "sfrep161", "sfrep172", "sfrep173", "sfrep18"})
        templ(ctx, "sfdo8", name);
}

// Reads the structure without rebuilding the table. If that fails the result is empty, and
// ordering_templates leaves out the copies of that table but still makes the catalogue's
// templates.
xbase::Structure structure_of(SetupContext& ctx, const fs::path& folder, std::string_view name) {
    xbase::Structure out;
    ctx.act("sfdo8", name, [&] { out = table_structure(table_path(folder, name)); });
    return out;
}

}  // namespace

// Outside mode 4 the company and postal tables are rebuilt first, because adposddd is built from
// posddds and the templates at the end copy the structures of both.
void sfdo8(SetupContext& ctx) {
    const fs::path& base = ctx.folders.base;
    if (ctx.mode == 4) {
        // A new work path leaves the shared base tables alone; its screens
        // need the templates all the same, as every tempx was emptied.
        ordering_templates(ctx, structure_of(ctx, base, "huncstmr"),
                           structure_of(ctx, base, "posddds"));
        return;
    }
    // The step runs from 231 to 264, so the bar stops at 242 and 253 on the way.
    const int from = step_bar(7), to = step_bar(8);

    // The default record goes into a table without a row, before the rebuild.
    ctx.act("sfdo8", "huncstmr", [&] {
        auto t = xbase::Table::open(table_path(base, "huncstmr"), xbase::OpenMode::exclusive);
        if (t->record_count() == 0) {
            t->reindex({});  // a damaged index must not block the write
            write_default_company(*t);
        }
    });
    const auto company = keep(ctx, "sfdo8", Folder::base, base, "huncstmr", false, "ctcode4");
    const auto pos = keep(ctx, "sfdo8", Folder::base, base, "posddds", false);
    ctx.act("sfdo8", "adposddd", [&] {
        if (!table_exists(base, "adposddd")) build_adposddd(ctx);
        rebuild_table(table_path(base, "adposddd"), tags_of(Folder::base, "adposddd"));
    });
    ctx.bar(from + (to - from) / 3);
    ctx.act("sfdo8", "bdposddd", [&] {
        const TableDef& def = table_def(Folder::base, "bdposddd");
        xbase::Table::create(table_path(base, "bdposddd"), def.fields);
        rebuild_table(table_path(base, "bdposddd"), def.tags);
    });
    for (const char* name : {"cttel", "ctmail", "ctweb", "cscode4"})
        ctx.act("sfdo8", name, [&] {
            const TableDef& def = table_def(Folder::base, name);
            // Defaults go only into a table made in this run; one that was there before, even
            // without rows, gets none. The inner scope closes the table before the rebuild opens
            // it.
            if (make_table(def, base, ctx.names)) {
                auto t = xbase::Table::open(table_path(base, name), xbase::OpenMode::exclusive);
                // name is a const char*, so a plain == with the literal would compare addresses.
                if (std::string_view(name) == "cscode4")
                    write_default_categories(*t);
                else
                    write_default_contacts(name, *t);
            }
            rebuild_table(table_path(base, name), def.tags);
        });
    keep(ctx, "sfdo8", Folder::base, base, "cscode4c", true);
    ctx.bar(from + 2 * (to - from) / 3);

    std::string order_file = "ctfood";
    ctx.act("sfdo81", "ctfood", [&] {
        order_file = order_file_name();
        // The order file is set in a copy of the names, so "<orderfile>" resolves to it here while
        // ctx.names stays unchanged.
        TableNames names = ctx.names;
        names.orderfile = order_file;
        make_table(table_def(Folder::base, "<orderfile>"), base, names);
        if (old_order_file_layout(table_path(base, order_file))) sfdo81(ctx, order_file);
        rebuild_table(table_path(base, order_file), tags_of(Folder::base, "<orderfile>"));
    });
    ordering_templates(ctx, company, pos);
}

void sfdo9(SetupContext& ctx) {
    const fs::path& base = ctx.folders.base;
    bool empty = false;
    // The count is taken after the pack, so rows merely marked as deleted no longer hide an empty
    // table. If the rebuild fails, empty stays false and no dish rows are written.
    const auto fields = keep(ctx, "sfdo9", Folder::base, base, "<recipe>9", false, {},
                             [&](xbase::Table& t) { empty = t.record_count() == 0; });
    templ_of(ctx, "sfdo9", "sfdbf91", fields);
    if (empty) ctx.act("sfdo39", ctx.names.recipe + "9", [&] { sfdo39(ctx); });
    templ(ctx, "sfdo9", "print");
    keep(ctx, "sfdo9", Folder::base, base, std::string(hc_dish_table), false);
}

void sfdo10(SetupContext& ctx) {
    ctx.act("sfdo10", "haccp123", [&] {
        const fs::path path = table_path(ctx.folders.tempx, "haccp123");
        {
            // The inner block closes the table before rebuild_table opens it again.
            auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
            t->zap();
        }
        rebuild_table(path, tags_of(Folder::tempx, "haccp123"));
    });
    keep(ctx, "sfdo10", Folder::base, ctx.folders.base, "hygiene", false);
}

void sfdo11(SetupContext& ctx) {
    keep(ctx, "sfdo11", Folder::base, ctx.folders.base, "asort", false);
    keep(ctx, "sfdo11", Folder::base, ctx.folders.base, "prclista", false);
}

// The bar is set after a step that returned early as well, from 33 after the first to 363 after
// the eleventh.
void maintenance_steps(SetupContext& ctx) {
    using Step = void (*)(SetupContext&);
    const Step steps[] = {sfdo1, sfdo2, sfdo3, sfdo4,  sfdo5, sfdo6,
                          sfdo7, sfdo8, sfdo9, sfdo10, sfdo11};
    int n = 0;
    for (Step step : steps) {
        step(ctx);
        ctx.bar(step_bar(++n));
    }
}

}  // namespace datastore
