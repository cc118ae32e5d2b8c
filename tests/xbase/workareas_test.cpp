// The one set of open tables of the process, addressed by alias.

#include "xbase/workareas.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/scratch.h"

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
