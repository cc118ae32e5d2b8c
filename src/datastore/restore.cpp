#include "datastore/restore.h"

#include "xbase/table.h"

namespace datastore {

namespace fs = std::filesystem;

std::vector<SafetyCopy> safety_copies(const TableNames& names) {
    const std::string standard4 = file_name(table_def(Folder::base, "sf<standard>4a"), names);
    const std::string standard5 = file_name(table_def(Folder::base, "sf<standard>5a"), names);
    // The foodstuff master is always sfdbf5; its safety copy carries the recipe name.
    return {{"huncstmr", "huncstmr", true},       {names.recipe + "3", names.recipe + "3", true},
            {names.recipe + "5", "sfdbf5", true}, {names.recipe + "9", names.recipe + "9", true},
            {standard4, standard4, false},        {standard5, standard5, false}};
}

namespace {

bool has_memo_fields(const fs::path& dbf) {
    try {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        for (const auto& f : t->fields())
            if (f.type == 'M' || f.type == 'G') return true;
    } catch (const xbase::Error& e) {
        // A memo field without its file is what the open refuses; any other
        // error shows when the copy is used.
        return e.code() == xbase::errc::memo_missing;
    }
    return false;
}

}  // namespace

bool safety_copy_present(const Folders& folders, const SafetyCopy& copy) {
    const fs::path dbf = table_path(folders.tbackup, copy.backup);
    if (!fs::exists(dbf)) return false;
    if (fs::exists(memo_of(dbf))) return true;
    if (copy.with_memo) return false;
    // A copy without a memo file would take the base table's memo file with
    // it, or leave a table whose memo fields point nowhere.
    if (fs::exists(memo_of(table_path(folders.base, copy.target)))) return false;
    return !has_memo_fields(dbf);
}

void do2(SetupContext& ctx) {
    check_names(ctx.names);
    const auto copies = safety_copies(ctx.names);
    int n = 0;
    for (const auto& copy : copies) {
        ctx.act("do2", copy.target, [&] {
            if (safety_copy_present(ctx.folders, copy))
                copy_table_files(ctx.folders.tbackup, copy.backup, ctx.folders.base, copy.target);
        });
        ctx.bar(330 * ++n / static_cast<int>(copies.size()));
    }
}

}  // namespace datastore
