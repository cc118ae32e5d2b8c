#pragma once

// What the HACCP tests share: the program's tables and the HACCP store as
// the record pages find them, and the HACCP screen over empty base tables.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "../core/scratch_folder.h"
#include "../launcher/launcher_fixture.h"
#include "core/globals.h"
#include "datastore/catalogue.h"
#include "datastore/setup_context.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccptest {

// The catalogue's table `entry` of that folder kind, empty with its tags, as
// `file` in `folder`.
inline void make_table(const std::filesystem::path& folder, datastore::Folder kind,
                       const char* entry, const std::string& file) {
    std::filesystem::create_directories(folder);
    const auto& def = datastore::table_def(kind, entry);
    xbase::Table::create(folder / (file + ".dbf"), def.fields);
    xbase::Table::open(folder / (file + ".dbf"), xbase::OpenMode::exclusive)->reindex(def.tags);
}

using TableFile = std::pair<const char*, const char*>;  // catalogue entry, file

// The base tables the HACCP screen opens, empty, in `base`.
inline void make_base_tables(const std::filesystem::path& base,
                             std::initializer_list<TableFile> tables = {
                                 {"huncstmr", "huncstmr"},
                                 {"sfdbf5", "sfdbf5"},
                                 {"<recipe>3", "sfdbf3"},
                                 {"<recipe>9", "sfdbf9"},
                                 {"<orderfile>", "ctfood"}}) {
    for (const auto& [entry, file] : tables) make_table(base, datastore::Folder::base, entry, file);
}

// The program's ldefine and lconfig made from their templates and open as
// the program holds them.
inline void open_program_tables(const std::filesystem::path& root) {
    for (const char* name : {"ldefine", "lconfig"}) {
        const auto& def = datastore::table_def(datastore::Folder::program, name);
        datastore::make_template(root, name, def.fields, def.tags);
    }
    auto& areas = xbase::WorkAreas::global();
    areas.use(root, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    areas.use(root, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
}

// The program's tables with the HACCP store in basedata and its scratch
// tables in tempx, all open, as the record pages work on them; the language
// local.
class StoreFolder : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        open_program_tables(root());
        std::filesystem::create_directories(root() / "basedata");
        haccp::open_store(root() / "basedata", "sfdbf");
        haccp::open_scratch(root() / "tempx");
        core::g().clanguage = "local";
    }
};

// The launcher up over the lunch, the base tables the HACCP screen opens
// empty, and a working date of 10 May 2003 that stays; every table closed
// at the end.
class ScreenFolder : public launchertest::LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        lunch_launcher();
        make_base_tables(root() / "basedata");
        fixed_date("2003.05.10");
    }
    void TearDown() override {
        xbase::WorkAreas::global().close_all();
        LauncherFixture::TearDown();
    }
};

// A folder made in Korean used in English: the work-path tree and the term
// keep their Korean device names, as such a folder's records are stored.
inline void keep_korean_path_names() {
    xbase::Table& texts = xbase::WorkAreas::global().get("ldefine");
    for (const auto& [keyword, korean] :
         {std::pair{"workpath", "작업경로"}, {"accountterm", "회계기간"}}) {
        texts.append_blank();
        texts.replace("screen", "lconfig");
        texts.replace("keyword", keyword);
        const std::string stored = xbase::K(korean);
        texts.replace("english", stored);
        texts.replace("local", stored);
        texts.commit();
    }
}

}  // namespace haccptest
