#pragma once

// Creation of the stored tables and the scratch templates: each step makes
// only the tables whose file is missing and never touches one that exists.

#include <filesystem>
#include <functional>

#include "datastore/catalogue.h"

namespace datastore {

namespace fs = std::filesystem;

// Host folders the steps work in.
struct Folders {
    fs::path program;
    fs::path base;     // ldir(1)
    fs::path work;     // ldir(2)
    fs::path tempx;    // program folder \ tempx
    fs::path tbackup;  // program folder \ tbackup (safety copies)
};
// From the program folder and ldir(1), ldir(2) of the global state.
Folders current_folders();
// ldir(3) and ldir(5) of the global state (defaults when blank), order file ctfood.
TableNames current_names();

// Refuses (xbase::Error invalid_argument) a configured table name that
// would leave its folder; called before anything is made.
void check_names(const TableNames& names);

// folder \ file name + ".dbf", the name checked.
fs::path table_path(const fs::path& folder, std::string_view name);
// The table file exists (found without regard to case).
bool table_exists(const fs::path& folder, std::string_view name);

// Makes the table of the entry in folder when its table file is missing.
// True when it was made.
bool make_table(const TableDef& def, const fs::path& folder, const TableNames& names);

// A missing table taken from its safety copy in tbackup (table and memo file,
// both present) under backup_name, else made empty. True when anything was
// made or copied.
bool restore_or_make(const TableDef& def, const Folders& folders, const TableNames& names,
                     std::string_view backup_name);

// The creation step of the set-up run: the day plans and cost tables of the
// work folder, the dish, foodstuff, HACCP, company and postal tables of the
// base folder, the saved reports and the hygiene and price-survey tables.
// progress is called after each group.
void do1(const Folders& folders, const TableNames& names,
         const std::function<void()>& progress = {});

// The scratch step: leftover window copies (menu*, mmen*) of the program
// folder itself removed, then the eight templates of tempx made.
void do3(const Folders& folders, const std::function<void()>& progress = {});

}  // namespace datastore
