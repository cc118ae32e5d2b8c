// The one set of open tables of the process, addressed by alias.

#include "xbase/workareas.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "support/scratch.h"
#include "xbase/table_replace.h"

using namespace xbase;
using testsupport::error_code;
using testsupport::ScratchDir;

namespace {

class WorkAreasTest : public ::testing::Test {
protected:
    void SetUp() override {
        Table::create(dir / "sfdbf4.dbf", {{"foodstuffs", 'C', 20, 0}, {"stock", 'N', 15, 3}});
        Table::create(dir / "OLIST.DBF", {{"fname", 'C', 4, 0}, {"ono", 'N', 4, 0}});
    }
    void TearDown() override { WorkAreas::global().close_all(); }
    ScratchDir dir;
    WorkAreas& wa = WorkAreas::global();
};

}  // namespace

TEST_F(WorkAreasTest, TwoAliasesOnOneFileShareWrites) {
    Table& a = wa.use(dir.path(), "sfdbf4");
    Table& b = wa.use(dir.path(), "SFDBF4.DBF", "ssfdbf4");
    EXPECT_EQ(wa.current_alias(), "ssfdbf4");
    a.append_blank();
    a.replace("foodstuffs", "rice");
    a.replace("stock", 12.5);
    b.go_top();
    EXPECT_EQ(b.str("foodstuffs"), "rice                ");
    b.replace("stock", 3.0);
    EXPECT_EQ(a.num("stock"), 3);
    // Each alias keeps its own cursor.
    a.append_blank();
    EXPECT_EQ(a.recno(), 2u);
    EXPECT_EQ(b.recno(), 1u);
    EXPECT_EQ(&wa.get("SFDBF4"), &a);
    EXPECT_TRUE(wa.used("ssfdbf4"));
    EXPECT_EQ(wa.aliases(), (std::vector<std::string>{"sfdbf4", "ssfdbf4"}));
    wa.select("sfdbf4");
    EXPECT_EQ(&wa.current(), &a);
    wa.close("ssfdbf4");
    EXPECT_FALSE(wa.used("ssfdbf4"));
    EXPECT_EQ(wa.find("ssfdbf4"), nullptr);
    EXPECT_EQ(error_code([&] { wa.get("ssfdbf4"); }), errc::alias_not_found);
    EXPECT_EQ(error_code([&] { wa.select("nope"); }), errc::alias_not_found);
}

// A row still being changed in a work area is in a copy of its table.
TEST_F(WorkAreasTest, ACopyOfAnOpenTableTakesTheRowBeingChanged) {
    Table& a = wa.use(dir.path(), "sfdbf4");
    a.append_blank();
    a.replace("foodstuffs", "rice");
    copy_table_pair(dir / "sfdbf4.dbf", dir / "copy.dbf");
    auto c = Table::open(dir / "copy.dbf");
    ASSERT_EQ(c->record_count(), 1u);
    EXPECT_EQ(c->str("foodstuffs"), "rice                ");
}

TEST_F(WorkAreasTest, ExclusiveAgainstShared) {
    wa.use(dir.path(), "olist", "", OpenMode::shared);
    EXPECT_EQ(error_code([&] { wa.use(dir.path(), "olist", "olist2", OpenMode::exclusive); }),
              errc::file_in_use);
    EXPECT_FALSE(wa.used("olist2"));
    // Reusing the alias closes what it held first, so the exclusive open works.
    Table& t = wa.use(dir.path(), "olist", "olist", OpenMode::exclusive);
    EXPECT_EQ(t.mode(), OpenMode::exclusive);
    EXPECT_EQ(t.path().filename(), "OLIST.DBF");
    EXPECT_EQ(error_code([&] { wa.use(dir.path(), "olist", "other"); }), errc::file_in_use);
    wa.close_all();
    EXPECT_TRUE(wa.aliases().empty());
    EXPECT_EQ(error_code([&] { wa.current(); }), errc::alias_not_found);
    EXPECT_EQ(error_code([&] { wa.use(dir.path(), "missing"); }), errc::file_missing);
}

// A process that ends with tables still open in the global work areas: the
// work areas were made before any table file, so they go after the files'
// registry at exit unless it outlives them. The child is a fresh run of this
// program, so that nothing opened by other tests changes that order; it
// writes a row at exit, which must reach the file.
TEST(ExitWithTablesOpen, TheProgramEndsCleanlyAndWritesTheRow) {
    if (const char* dir = std::getenv("MORVA_EXIT_CHILD_DIR")) {
        WorkAreas& areas = WorkAreas::global();
        Table& t = areas.use(dir, "t", "t", OpenMode::shared);
        areas.use(dir, "t", "second", OpenMode::shared);
        t.append_blank();
        t.replace("name", "at exit");
        std::exit(0);
    }
    ScratchDir dir;
    Table::create(dir / "t.dbf", {{"name", 'C', 10, 0}, {"note", 'M', 4, 0}});
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("MORVA_EXIT_CHILD_DIR", dir.path().c_str(), 1);
        const char* filter = "--gtest_filter=ExitWithTablesOpen.*";
        execl("/proc/self/exe", "xbase_tests", filter, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto t = Table::open(dir / "t.dbf");
    ASSERT_EQ(t->record_count(), 1u);
    EXPECT_EQ(t->str("name"), "at exit   ");
}
