/*
 * Builds missing table files in the base, work and tempx folders and leaves existing ones as they
 * are. do1 checks the configured names, then goes through its tables group by group: make_table
 * creates an empty one, while restore_or_make first tries the copy in tbackup. do3 clears old menu
 * files from the program folder, then makes the templates in tempx. Both get their table paths
 * from table_path, so join_checked sees each name before a file is touched.
 */
#include "datastore/creation.h"

#include <cctype>
#include <system_error>

#include "platform/paths.h"
#include "core/globals.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace datastore {

namespace {

// The progress argument defaults to an empty function, and calling that would throw
// std::bad_function_call.
void notify(const std::function<void()>& progress) {
    if (progress) progress();
}

// The error_code overload lets a failed copy surface as an xbase::Error naming both paths.
// Overwriting lets a restore replace a memo file left in the base folder without its table.
void copy_over(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw xbase::Error(xbase::errc::file_create, "cannot copy " + from.string() + " to " +
                                                         to.string() + ": " + ec.message());
}

}  // namespace

Folders current_folders() {
    const auto& g = core::g();
    Folders f;
    f.program = platform::program_folder();
    f.base = platform::host_path(g.ldir(1));
    f.work = platform::host_path(g.ldir(2));
    f.tempx = platform::join_checked(f.program, "tempx");
    f.tbackup = platform::join_checked(f.program, "tbackup");
    return f;
}

TableNames current_names() {
    const auto& g = core::g();
    TableNames n;
    // Padding must go because digits are appended to the recipe name: "ab  " would otherwise give
    // "ab  3" instead of "ab3".
    if (auto r = xbase::trim(g.ldir(3)); !r.empty()) n.recipe = std::string(r);
    if (auto s = xbase::trim(g.ldir(5)); !s.empty()) n.standard = std::string(s);
    return n;
}

void check_names(const TableNames& names) {
    for (const auto& [what, name] :
         {std::pair<const char*, const std::string&>{"recipe table name", names.recipe},
          {"nutrition standard code", names.standard},
          {"order file name", names.orderfile}}) {
        if (!platform::is_safe_name(name))
            throw xbase::Error(
                xbase::errc::invalid_argument,
                std::string("refused ") + what + " from the configuration: \"" + name + "\"");
    }
}

fs::path table_path(const fs::path& folder, std::string_view name) {
    return platform::join_checked(folder, std::string(name) + ".dbf");
}

bool table_exists(const fs::path& folder, std::string_view name) {
    return fs::exists(table_path(folder, name));
}

bool make_table(const TableDef& def, const fs::path& folder, const TableNames& names) {
    const std::string name = file_name(def, names);
    const fs::path path = table_path(folder, name);
    if (fs::exists(path)) return false;
    xbase::Table::create(path, def.fields);
    return true;
}

bool restore_or_make(const TableDef& def, const Folders& folders, const TableNames& names,
                     std::string_view backup_name) {
    const std::string name = file_name(def, names);
    const fs::path target = table_path(folders.base, name);
    if (fs::exists(target)) return false;
    const fs::path backup_dbf = table_path(folders.tbackup, backup_name);
    const fs::path backup_fpt =
        platform::join_checked(folders.tbackup, std::string(backup_name) + ".fpt");
    // A table whose memo file is absent counts as no safety copy, so the table is then made empty.
    if (fs::exists(backup_dbf) && fs::exists(backup_fpt)) {
        // Memo first: the existence check above looks only at the .dbf, so if this copy fails the
        // table still counts as missing and the next call tries again.
        copy_over(backup_fpt, platform::join_checked(folders.base, name + ".fpt"));
        copy_over(backup_dbf, target);
        return true;
    }
    xbase::Table::create(target, def.fields);
    return true;
}

// A complete call runs progress nine times, whether or not a table had to be made.
void do1(const Folders& folders, const TableNames& names, const std::function<void()>& progress) {
    check_names(names);
    auto make = [&](Folder kind, std::string_view table) {
        const fs::path& folder = kind == Folder::work ? folders.work : folders.base;
        make_table(table_def(kind, table), folder, names);
    };
    make(Folder::work, "sfdbf1");
    make(Folder::work, "sfdbf2");
    make(Folder::work, "sfdbf22");
    notify(progress);
    restore_or_make(table_def(Folder::base, "<recipe>3"), folders, names, names.recipe + "3");
    notify(progress);
    // The foodstuff master is always sfdbf5; its safety copy carries the recipe name.
    restore_or_make(table_def(Folder::base, "sfdbf5"), folders, names, names.recipe + "5");
    notify(progress);
    make(Folder::base, hc_foodstuff_table);
    notify(progress);
    restore_or_make(table_def(Folder::base, "<recipe>9"), folders, names, names.recipe + "9");
    notify(progress);
    make(Folder::base, hc_dish_table);
    notify(progress);
    restore_or_make(table_def(Folder::base, "huncstmr"), folders, names, "huncstmr");
    make(Folder::base, "posddds");
    notify(progress);
    make(Folder::work, "sfrep2");
    make(Folder::work, "sfrep3");
    notify(progress);
    make(Folder::base, "hygiene");
    make(Folder::base, "asort");
    make(Folder::base, "prclista");
    notify(progress);
}

void do3(const Folders& folders, const std::function<void()>& progress) {
    // Paths are collected before removal because it is unspecified whether a directory_iterator
    // notices files deleted during its walk.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(folders.program)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = xbase::ascii_lower(entry.path().filename().string());
        const std::string ext = xbase::ascii_lower(entry.path().extension().string());
        // MENU0001.DBF matches after lowering, menu.txt does not. The walk does not enter
        // subfolders, so menu0000 in tempx stays.
        if ((name.starts_with("menu") || name.starts_with("mmen")) &&
            (ext == ".dbf" || ext == ".fpt" || ext == ".cdx"))
            leftovers.push_back(entry.path());
    }
    for (const auto& path : leftovers) fs::remove(path);

    fs::create_directories(folders.tempx);
    // Default names are enough here, as no entry below has a recipe or standard part in its name.
    const TableNames names;
    for (const char* table : {"menu0000", "mmen0000", "sfdbf27", "sfdbf4c", "sfdbf4c1", "haccp123",
                              "haccp", "sfrep4"}) {
        make_table(table_def(Folder::tempx, table), folders.tempx, names);
        notify(progress);
    }
}

}  // namespace datastore
