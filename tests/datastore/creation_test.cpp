/*
 * Runs datastore::do1 and do3 on a scratch program folder and checks which tables appear, vanish
 * or stay the same byte for byte. The fixture fills the ldir globals and makes the base and work
 * folders before it asks for current_folders, and the tests hand that result to both functions.
 * do1 fills the base and work folders and can take a table from tbackup when a complete copy lies
 * there; do3 clears leftover window tables from the root and fills tempx. File listings, raw bytes
 * and write times are compared around the calls.
 */
#include "datastore/creation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "xbase/error.h"

namespace {

namespace fs = std::filesystem;
using datastore::Folder;

// Binary mode keeps newline translation out of the comparison. A path that cannot be opened gives
// an empty string.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Creation : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        core::g().ldir(1) = "basedata\\";
        core::g().ldir(2) = "workdata\\talvik\\";
        core::g().ldir(3) = "sfdbf";
        core::g().ldir(5) = "el22";
        fs::create_directories(root() / "basedata");
        fs::create_directories(root() / "workdata" / "talvik");
        // Taken last: current_folders gets no arguments, so the ldir values have to be in place by
        // now.
        folders = datastore::current_folders();
    }
    // Every file under the program folder with its bytes and time.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot() {
        // Equal snapshots mean equal paths, bytes and write times, so a table rewritten with the
        // same content still shows through its time. Folders are not entered in the map.
        std::map<std::string, std::pair<std::string, fs::file_time_type>> s;
        for (const auto& e : fs::recursive_directory_iterator(root()))
            if (e.is_regular_file())
                s[fs::relative(e.path(), root()).generic_string()] = {bytes_of(e.path()),
                                                                      e.last_write_time()};
        return s;
    }
    std::set<std::string> files_in(const fs::path& folder) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            std::string n = e.path().filename().string();
            // Lower case lets the expected sets ignore how a name is spelled on disk. The cast is
            // needed because tolower is undefined for negative values, which bytes above 127 are
            // where char is signed.
            for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out.insert(n);
        }
        return out;
    }
    // The single record, with "kept" in its first field, sets the copy apart from a newly made
    // empty table, so a record count or byte comparison tells which of the two do1 used.
    void make_safety_copy(const std::string& name, const datastore::TableDef& def, bool memo) {
        fs::create_directories(root() / "tbackup");
        const auto path = root() / "tbackup" / (name + ".dbf");
        xbase::Table::create(path, def.fields);
        {
            auto t = xbase::Table::open(path);
            t->append_blank();
            t->replace(0, "kept");
        }
        if (!memo) fs::remove(root() / "tbackup" / (name + ".fpt"));
    }
    datastore::Folders folders;
};

TEST_F(Creation, Do1MakesTheMissingTablesOfBothFolders) {
    int steps = 0;
    datastore::do1(folders, datastore::current_names(), [&] { ++steps; });
    // Nine calls cover fifteen tables, five in work and ten in base, so the callback does not run
    // once per table.
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(files_in(folders.work),
              (std::set<std::string>{"sfdbf1.dbf", "sfdbf2.dbf", "sfdbf22.dbf", "sfrep2.dbf",
                                     "sfrep3.dbf"}));
    EXPECT_EQ(files_in(folders.base),
              (std::set<std::string>{"sfdbf3.dbf", "sfdbf3.fpt", "sfdbf5.dbf", "sfdbf5.fpt",
                                     "hcsfdbf5.dbf", "sfdbf9.dbf", "sfdbf9.fpt", "hcsfdbf9.dbf",
                                     "huncstmr.dbf", "huncstmr.fpt", "posddds.dbf", "hygiene.dbf",
                                     "asort.dbf", "prclista.dbf"}));
    auto t = xbase::Table::open(folders.base / "sfdbf5.dbf");
    EXPECT_EQ(t->fields().size(), 53u);
    EXPECT_EQ(t->record_count(), 0u);
}

TEST_F(Creation, ASecondRunMakesNothingAndChangesNoByte) {
    datastore::do1(folders, datastore::current_names());
    {
        // The added record would be lost if the second run made the table anew. The inner scope
        // lets go of the table before the files are read.
        auto t = xbase::Table::open(folders.work / "sfdbf1.dbf");
        t->append_blank();
        t->replace("menu", "rice");
    }
    // do3 has to run once before the snapshot, or the templates it makes the first time would
    // count as changes.
    datastore::do3(folders);
    const auto before = snapshot();
    datastore::do1(folders, datastore::current_names());
    datastore::do3(folders);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Creation, MissingKeyTablesComeFromCompleteSafetyCopies) {
    const auto& recipe9 = datastore::table_def(Folder::base, "<recipe>9");
    const auto& hunc = datastore::table_def(Folder::base, "huncstmr");
    make_safety_copy("sfdbf9", recipe9, true);
    make_safety_copy("huncstmr", hunc, false);  // table without its memo file: not a copy
    datastore::do1(folders, datastore::current_names());
    EXPECT_EQ(bytes_of(folders.base / "sfdbf9.dbf"), bytes_of(root() / "tbackup" / "sfdbf9.dbf"));
    EXPECT_EQ(bytes_of(folders.base / "sfdbf9.fpt"), bytes_of(root() / "tbackup" / "sfdbf9.fpt"));
    // The copy held one record, so a count of zero shows that the table was made empty instead of
    // being taken from tbackup.
    EXPECT_EQ(xbase::Table::open(folders.base / "huncstmr.dbf")->record_count(), 0u);
    // An existing table is never overwritten by its safety copy here.
    fs::remove(folders.base / "sfdbf9.dbf");
    fs::remove(folders.base / "sfdbf9.fpt");
    xbase::Table::create(folders.base / "sfdbf9.dbf", recipe9.fields);
    // This new table has no records while the copy has one, so their bytes differ and an overwrite
    // would be noticed.
    const std::string own = bytes_of(folders.base / "sfdbf9.dbf");
    datastore::do1(folders, datastore::current_names());
    EXPECT_EQ(bytes_of(folders.base / "sfdbf9.dbf"), own);
}

TEST_F(Creation, AnotherRecipeNameNamesTheDishTablesButNotTheFoodstuffMaster) {
    // The copy is looked for under the recipe name, abc5, but is restored as sfdbf5, the fixed
    // name of the master.
    make_safety_copy("abc5", datastore::table_def(Folder::base, "sfdbf5"), true);
    datastore::TableNames names{"abc", "el22", "ctfood"};
    datastore::do1(folders, names);
    const auto base = files_in(folders.base);
    EXPECT_TRUE(base.count("abc3.dbf"));
    EXPECT_TRUE(base.count("abc9.dbf"));
    EXPECT_FALSE(base.count("sfdbf3.dbf"));
    EXPECT_EQ(bytes_of(folders.base / "sfdbf5.dbf"), bytes_of(root() / "tbackup" / "abc5.dbf"));
    EXPECT_TRUE(base.count("hcsfdbf5.dbf"));
    EXPECT_TRUE(base.count("hcsfdbf9.dbf"));
}

TEST_F(Creation, ANameThatWouldLeaveItsFolderIsRefusedBeforeAnythingIsMade) {
    // The cases are a step to the parent, a separator inside the name, a rooted path, a drive
    // prefix and the bare parent folder.
    for (const char* bad : {"..\\x", "a\\b", "/etc/x", "c:x", ".."}) {
        SCOPED_TRACE(bad);
        const auto before = snapshot();
        datastore::TableNames names{bad, "el22", "ctfood"};
        try {
            datastore::do1(folders, names);
            // A non-fatal failure, so the snapshot check and the remaining names still run.
            ADD_FAILURE() << "accepted";
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.code(), xbase::errc::invalid_argument);
            EXPECT_NE(std::string(e.what()).find("recipe table name"), std::string::npos);
        }
        EXPECT_EQ(snapshot(), before);
        // files_in also lists subfolders, which the snapshot leaves out.
        EXPECT_TRUE(files_in(folders.base).empty());
    }
}

TEST_F(Creation, Do3RemovesLeftoverWindowCopiesAndMakesTheTemplates) {
    const auto& grid = datastore::table_def(Folder::tempx, "menu0000");
    xbase::Table::create(root() / "menu1.dbf", grid.fields);
    // An upper-case name checks that leftovers are matched without regard to case. The menus
    // folder and menunote.txt begin with the same letters but must survive.
    xbase::Table::create(root() / "MMEN2.DBF", grid.fields);
    fs::create_directories(root() / "menus");
    std::ofstream(root() / "menus" / "main.mnx") << "x";
    std::ofstream(root() / "menunote.txt") << "x";
    int steps = 0;
    datastore::do3(folders, [&] { ++steps; });
    // Here the steps equal the number of templates, eight.
    EXPECT_EQ(steps, 8);
    EXPECT_FALSE(fs::exists(root() / "menu1.dbf"));
    EXPECT_FALSE(fs::exists(root() / "MMEN2.DBF"));
    EXPECT_TRUE(fs::exists(root() / "menus" / "main.mnx"));
    EXPECT_TRUE(fs::exists(root() / "menunote.txt"));
    EXPECT_EQ(files_in(folders.tempx),
              (std::set<std::string>{"menu0000.dbf", "mmen0000.dbf", "sfdbf27.dbf", "sfdbf4c.dbf",
                                     "sfdbf4c1.dbf", "haccp123.dbf", "haccp.dbf", "sfrep4.dbf"}));
}

}  // namespace
