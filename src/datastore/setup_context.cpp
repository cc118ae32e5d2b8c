/*
 * Holds the state and error handling that the set-up steps share, with helpers that rebuild,
 * create and copy tables. Steps report progress through bar, text and status, which pass it on
 * when there is a sink. They hand their work to act, which turns a damaged table into an entry in
 * damaged and raises other table and file errors again.
 */
#include "datastore/setup_context.h"

#include <system_error>

#include "datastore/setup.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table_replace.h"

namespace datastore {

namespace fs = std::filesystem;

void SetupContext::bar(int width) {
    // Stored even without a sink, so the last width can be read from the context.
    bar_width = width;
    if (sink) sink->set_bar(width);
}

void SetupContext::text(SetupControl control, const std::string& cp949) {
    if (sink) sink->set_text(control, cp949);
}

void SetupContext::status(std::string_view keyword, std::string_view english,
                          const char* korean_utf8) {
    text(SetupControl::label3, core::changedefine("reindex", keyword, english,
                                                   xbase::K(korean_utf8), core::g().clanguage));
}

void SetupContext::act(std::string_view place, std::string_view table,
                       const std::function<void()>& work, int line) {
    const std::string at = std::string(place) + "," + std::to_string(line);
    try {
        work();
    } catch (const xbase::Error& e) {
        if (e.code() == xbase::errc::damaged || e.code() == xbase::errc::not_a_table) {
            // The next start finds no registry and runs the repair again.
            std::error_code ec;
            fs::remove(xbase::find_nocase(folders.program, "olist.dbf"), ec);
            // Recorded before the report, so the entry stands even if the report throws.
            damaged.push_back({at, std::string(table), e.what()});
            report_setup_error(at, e.code(), std::string(table) + ": " + e.what());
            return;
        }
        report_setup_error(at, e.code(), std::string(table) + ": " + e.what());
        throw;
    } catch (const fs::filesystem_error& e) {
        // A filesystem_error carries no xbase number, so the report uses file_io.
        report_setup_error(at, xbase::errc::file_io, std::string(table) + ": " + e.what());
        throw;
    }
}

void SetupContext::refresh() {
    const int m = mode;
    folders = current_folders();
    names = current_names();
    mode = m;
}

xbase::Structure rebuild_table(const fs::path& dbf, const std::vector<xbase::TagDef>& tags,
                               std::string_view blank_field,
                               const std::function<void(xbase::Table&)>& after_pack) {
    auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
    // Held exclusively now: the old index can go without anyone reading it.
    t->reindex({});
    if (!blank_field.empty()) {
        // An unknown field name is not counted as damage: act reports it and raises it again.
        const int field = t->field_index(blank_field);
        if (field < 0)
            throw xbase::Error(
                xbase::errc::field_not_found,
                "Variable '" + std::string(blank_field) + "' is not found in " + dbf.string());
        t->scan(
            [&](xbase::Table& row) {
                // Rows are only marked here; pack drops them together with those marked earlier.
                if (!row.deleted() && xbase::trim(row.str(field)).empty()) row.remove();
                return true;
            },
            true);
    }
    // The order matters: after_pack sees the rows that remain, and the tags are built last so that
    // they cover whatever it changed. With no tags the table stays without an index, since the old
    // one was dropped above.
    t->pack();
    if (after_pack) after_pack(*t);
    if (!tags.empty()) t->reindex(tags);
    return t->structure();
}

void make_template(const fs::path& tempx, std::string_view name, const xbase::Structure& fields,
                   const std::vector<xbase::TagDef>& tags) {
    const fs::path path = table_path(tempx, name);
    xbase::Table::create(path, fields);
    // Without tags the new table needs no second, exclusive open.
    if (!tags.empty()) {
        auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
        t->reindex(tags);
    }
}

void make_catalogue_template(const fs::path& tempx, std::string_view name) {
    const TableDef& def = table_def(Folder::tempx, name);
    make_template(tempx, name, def.fields, def.tags);
}

xbase::Structure table_structure(const fs::path& dbf) {
    // Returned by value, so the structure does not depend on the table opened for this one
    // expression.
    return xbase::Table::open(dbf, xbase::OpenMode::shared)->structure();
}

fs::path memo_of(const fs::path& dbf) {
    // sfdbf5.dbf leads to sfdbf5.fpt in the same folder. Whether that file exists is left to the
    // caller to test.
    return xbase::find_nocase(dbf.parent_path(), dbf.stem().string() + ".fpt");
}

void copy_table_files(const fs::path& from_folder, std::string_view from_name,
                      const fs::path& to_folder, std::string_view to_name) {
    xbase::copy_table_pair(table_path(from_folder, from_name), table_path(to_folder, to_name));
}

}  // namespace datastore
