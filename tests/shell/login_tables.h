#pragma once

// What the login tests share: an empty lconfig and ldefine with their tags,
// opened as the login opens them, and a set-up sink that shows nothing.

#include <filesystem>
#include <string>

#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "shell/login_records.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace logintest {

// An empty program-folder table of the catalogue, with its tags.
inline void make_program_table(const std::filesystem::path& program_folder, const char* name) {
    const auto& def = datastore::table_def(datastore::Folder::program, name);
    const auto path = program_folder / (std::string(name) + ".dbf");
    xbase::Table::create(path, def.fields);
    if (!def.tags.empty()) xbase::Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
}

inline void make_login_tables(const std::filesystem::path& program_folder) {
    xbase::WorkAreas::global().close_all();
    for (const char* name : {"lconfig", "ldefine"}) make_program_table(program_folder, name);
    shell::open_login_tables();
}

class SilentSetupSink : public datastore::SetupSink {
public:
    void set_bar(int) override {}
    void set_text(datastore::SetupControl, const std::string&) override {}
};

}  // namespace logintest
