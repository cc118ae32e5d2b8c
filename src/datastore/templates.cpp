/*
 * Makes the tempx templates by walking the catalogue and picking a field list for each. A template
 * named in `sources` takes the fields of its stored table, read at the time of the call; when
 * there is no such entry or the read gives nothing, the catalogue's own list is used. The tags
 * come from the catalogue in both cases.
 */
#include "datastore/templates.h"

#include <optional>

#include "datastore/common_folders.h"
#include "xbase/error.h"

namespace datastore {

namespace fs = std::filesystem;

namespace {

// The stored table a template copies the structure of.
struct Source {
    std::string_view templ;
    Folder folder;
    std::string_view table;                           // catalogue entry
    std::optional<CommonKind> common = std::nullopt;  // kept there when the path has one
};

const Source sources[] = {
    {"sfdbf21", Folder::work, "sfdbf2"},
    {"sfdbf31", Folder::base, "<recipe>3"},
    {"sfdbf42", Folder::work, "sfdbf4", CommonKind::inout},
    {"sfdbf43", Folder::work, "sfdbf4", CommonKind::inout},
    {"sfdbf44", Folder::work, "sfdbf4", CommonKind::inout},
    {"sfdbf53", Folder::base, "sfdbf5"},
    {"sfrep21", Folder::work, "sfrep2"},
    {"sfrep31", Folder::work, "sfrep3"},
    {"sfrep311", Folder::work, "sfrep3"},
    {"sfrep312", Folder::work, "sfrep3"},
    {"ctdfood1", Folder::work, "ctdfood", CommonKind::order},
    {"huncstmr1", Folder::base, "huncstmr"},
    {"posddd1", Folder::base, "posddds"},
    {"posddd2", Folder::base, "posddds"},
    {"posddd3", Folder::base, "posddds"},
    {"sfdbf91", Folder::base, "<recipe>9"},
};

const Source* source_of(std::string_view templ) {
    for (const auto& s : sources)
        if (s.templ == templ) return &s;
    return nullptr;
}

// The source table's fields; none when it cannot be read.
xbase::Structure stored_fields(const SetupContext& ctx, const Source& s) {
    fs::path folder = s.folder == Folder::base ? ctx.folders.base : ctx.folders.work;
    // A common folder, when there is one, wins over the work or base folder: sfdbf42 reads sfdbf4
    // from the inout folder if that is given, else from the work folder.
    if (s.common)
        if (const auto f = common_folder(*s.common)) folder = f->host;
    try {
        return table_structure(
            table_path(folder, file_name(table_def(s.folder, s.table), ctx.names)));
    } catch (const xbase::Error&) {
        // An empty list tells the caller to fall back on the catalogue, so an unreadable table
        // does not stop the other templates.
        return {};
    }
}

}  // namespace

void make_every_template(SetupContext& ctx) {
    for (const auto& def : catalogue()) {
        if (def.folder != Folder::tempx) continue;
        xbase::Structure fields;
        if (const Source* s = source_of(def.name)) fields = stored_fields(ctx, *s);
        if (fields.empty()) fields = def.fields;
        ctx.act("templates", def.name,
                [&] { make_template(ctx.folders.tempx, def.name, fields, def.tags); });
    }
}

}  // namespace datastore
