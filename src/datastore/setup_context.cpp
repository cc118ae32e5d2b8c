#include "datastore/setup_context.h"

#include <system_error>

#include "datastore/setup.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace datastore {

namespace fs = std::filesystem;

void SetupContext::bar(int width) {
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
            damaged.push_back({at, std::string(table), e.what()});
            report_setup_error(at, e.code(), std::string(table) + ": " + e.what());
            return;
        }
        report_setup_error(at, e.code(), std::string(table) + ": " + e.what());
        throw;
    } catch (const fs::filesystem_error& e) {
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
        const int field = t->field_index(blank_field);
        if (field < 0)
            throw xbase::Error(
                xbase::errc::field_not_found,
                "Variable '" + std::string(blank_field) + "' is not found in " + dbf.string());
        t->scan(
            [&](xbase::Table& row) {
                if (!row.deleted() && xbase::trim(row.str(field)).empty()) row.remove();
                return true;
            },
            true);
    }
    t->pack();
    if (after_pack) after_pack(*t);
    if (!tags.empty()) t->reindex(tags);
    return t->structure();
}

void make_template(const fs::path& tempx, std::string_view name, const xbase::Structure& fields,
                   const std::vector<xbase::TagDef>& tags) {
    const fs::path path = table_path(tempx, name);
    xbase::Table::create(path, fields);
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
    return xbase::Table::open(dbf, xbase::OpenMode::shared)->structure();
}

fs::path memo_of(const fs::path& dbf) {
    return xbase::find_nocase(dbf.parent_path(), dbf.stem().string() + ".fpt");
}

namespace {

fs::path index_of(const fs::path& dbf) {
    return xbase::find_nocase(dbf.parent_path(), dbf.stem().string() + ".cdx");
}

[[noreturn]] void copy_failed(const fs::path& from, const fs::path& to, const std::error_code& ec) {
    throw xbase::Error(xbase::errc::file_create,
                       "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

}  // namespace

void copy_table_files(const fs::path& from_folder, std::string_view from_name,
                      const fs::path& to_folder, std::string_view to_name) {
    const fs::path from = table_path(from_folder, from_name);
    const fs::path to = table_path(to_folder, to_name);
    const fs::path from_memo = memo_of(from);
    std::error_code ec;
    // Copied beside the target under scratch names, then put in place as a pair.
    const fs::path tmp_dbf = platform::join_checked(to_folder, std::string(to_name) + ".dbf.new");
    fs::path tmp_fpt;
    fs::copy_file(from, tmp_dbf, fs::copy_options::overwrite_existing, ec);
    if (ec) copy_failed(from, to, ec);
    if (fs::exists(from_memo)) {
        tmp_fpt = platform::join_checked(to_folder, std::string(to_name) + ".fpt.new");
        fs::copy_file(from_memo, tmp_fpt, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            fs::remove(tmp_dbf, ec);
            copy_failed(from_memo, to, ec);
        }
    }
    try {
        replace_table_pair(to, tmp_dbf, tmp_fpt);
    } catch (...) {
        fs::remove(tmp_dbf, ec);
        if (!tmp_fpt.empty()) fs::remove(tmp_fpt, ec);
        throw;
    }
}

void replace_table_pair(const fs::path& target_dbf, const fs::path& new_dbf,
                        const fs::path& new_fpt) {
    const fs::path dbf =
        xbase::find_nocase(target_dbf.parent_path(), target_dbf.filename().string());
    const fs::path fpt = memo_of(dbf);
    const fs::path aside_dbf = fs::path(dbf.string() + ".old");
    const fs::path aside_fpt = fs::path(fpt.string() + ".old");
    std::error_code ec;
    // Each step that has happened, undone in reverse when a later one fails.
    std::vector<std::pair<fs::path, fs::path>> done;
    auto move = [&](const fs::path& from, const fs::path& to) {
        fs::rename(from, to, ec);
        if (ec)
            throw xbase::Error(xbase::errc::file_create, "cannot rename " + from.string() + " to " +
                                                             to.string() + ": " + ec.message());
        done.emplace_back(from, to);
    };
    try {
        if (fs::exists(dbf)) move(dbf, aside_dbf);
        if (fs::exists(fpt)) move(fpt, aside_fpt);
        if (!new_fpt.empty()) move(new_fpt, fpt);
        move(new_dbf, dbf);
    } catch (...) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            std::error_code undo;
            fs::rename(it->second, it->first, undo);
        }
        throw;
    }
    fs::remove(aside_dbf, ec);
    fs::remove(aside_fpt, ec);
    fs::remove(index_of(dbf), ec);
}

}  // namespace datastore
