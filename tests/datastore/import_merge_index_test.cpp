// The merge of a waiting configuration import into lconfig, and the
// conversion of tables of older layouts.

#include <gtest/gtest.h>

#include <set>

#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/import_merge.h"
#include "datastore/migrations.h"
#include "core/scratch_folder.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using Rec = std::vector<std::string>;  // id1, device, id2, model, modelid

// The first three tests use the lconfig helpers; the conversion tests need just the scratch folder
// and build their own old tables.
class MergeTest : public testfolder::ProgramFolder {
protected:
    // Fills a table with the lconfig layout. The numbers in deleted are zero-based positions in
    // recs, so {4} deletes the fifth record.
    void make(const char* name, const std::vector<Rec>& recs, std::set<std::size_t> deleted = {}) {
        const auto& def = datastore::table_def(datastore::Folder::program, "lconfig");
        xbase::Table::create(root() / (std::string(name) + ".dbf"), def.fields);
        auto t =
            xbase::Table::open(root() / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive);
        for (std::size_t i = 0; i < recs.size(); ++i) {
            t->append_blank();
            const char* f[] = {"id1", "device", "id2", "model", "modelid"};
            // Each Rec must hold five strings in the order of f, as the index is not checked.
            for (int k = 0; k < 5; ++k) t->replace(f[k], recs[i][static_cast<std::size_t>(k)]);
            if (deleted.count(i)) t->remove();
        }
        // The tags are built once the rows are in, and just for lconfig; the import table gets no
        // index.
        if (std::string(name) == "lconfig") t->reindex(def.tags);
    }
    // Reads by record number, so the result shows the physical order whatever the index says. A
    // deleted record starts with "*", and blanks at the end of a field are cut: a marked Hall A
    // reads "p@|Order||Hall A|hall_a|".
    std::vector<std::string> records() {
        auto t = xbase::Table::open(root() / "lconfig.dbf");
        std::vector<std::string> out;
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            std::string line = t->deleted() ? "*" : "";
            for (const char* f : {"id1", "device", "id2", "model", "modelid"})
                line += std::string(xbase::rtrim(t->str(f))) + "|";
            out.push_back(line);
        }
        return out;
    }
    // Deleted records are made visible first, so that a deleted import row can take part. lconfig
    // must be open under its alias before the call, since merge_lconfiga is given just the folder;
    // closing all areas afterwards lets records() read the finished file.
    void merge() {
        xbase::set_deleted_hidden(false);
        xbase::WorkAreas::global().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        EXPECT_TRUE(datastore::merge_lconfiga(root()));
        xbase::WorkAreas::global().close_all();
        EXPECT_FALSE(fs::exists(root() / "lconfiga.dbf"));
    }
};

TEST_F(MergeTest, NewChangedAndMarkedSettingsMergeAsTheRulesSay) {
    make("lconfig", {{"p@", "Order", "", "Hall A", "hall_a"},
                     {"p", "Order", "", "Hall B", "hall_b"},
                     {"g", "WorkPath", "1111", "Lunch", "lunch"},
                     {"c@", "Work Drive", "", "C", ""}});
    // The "@" at the end of id1 or id2 is the mark. Hall C has no equal in lconfig, so Hall A
    // loses its mark and Hall C is appended as record 5; the last row then matches record 5 and
    // takes the mark off again. That row is deleted in the import, yet it still has its effect,
    // and record 5 itself does not become deleted.
    make("lconfiga",
         {{"p@", "Order", "", "Hall C", "hall_c"},       // new, in force
          {"g", "WorkPath", "1111@", "Lunch", "lunch"},  // equal: takes the mark
          {"c@", "Work Drive", "", "C", ""},             // equal to the one in force
          {"x@", "Other", "", "new", "family"},          // a family lconfig lacks
          {"p", "Order", "", "Hall C", "hall_c"}},       // matches the one appended
         {4});
    merge();
    EXPECT_EQ(records(),
              (std::vector<std::string>{
                  "p|Order||Hall A|hall_a|",  // lost its mark to the incoming one
                  "p|Order||Hall B|hall_b|", "g|WorkPath|1111@|Lunch|lunch|", "c@|Work Drive||C||",
                  "p|Order||Hall C|hall_c|",  // appended, then unmarked by the last
                  "x@|Other||new|family|"}));
}

// Hall B already exists here, so it takes the mark and the walk ends. Hall A is not reached and
// keeps its own mark, which leaves two marked records in the family; in the test above, with no
// match, Hall A lost it.
TEST_F(MergeTest, AnUnmarkedMatchStopsTheWalkBeforeTheMarkedRecord) {
    make("lconfig",
         {{"p@", "Order", "", "Hall A", "hall_a"}, {"p", "Order", "", "Hall B", "hall_b"}});
    make("lconfiga", {{"p@", "Order", "", "Hall B", "hall_b"}});
    merge();
    EXPECT_EQ(records(),
              (std::vector<std::string>{"p@|Order||Hall A|hall_a|", "p@|Order||Hall B|hall_b|"}));
}

TEST_F(MergeTest, AnEmptyImportIsDeletedAndChangesNothing) {
    make("lconfig", {{"z@", "language", "", "", "local"}});
    // The file exists but has no records; merge() still expects success and the removal of the
    // file.
    make("lconfiga", {});
    merge();
    EXPECT_EQ(records(), (std::vector<std::string>{"z@|language|||local|"}));
}

TEST_F(MergeTest, AnOldDailyLogKeepsItsRowsAndItsDeletedRowsStayDeleted) {
    // Thirteen fields: fn, aa and bb to ll, the layout of earlier versions.
    xbase::Structure old = {{"fn", 'C', 8, 0}, {"aa", 'C', 24, 0}};
    for (const char* n : {"bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll"})
        old.push_back({n, 'C', 10, 0});
    const fs::path dbf = root() / "sfrep3.dbf";
    xbase::Table::create(dbf, old);
    {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        for (const char* fn : {"20030507", "20030508"}) {
            t->append_blank();
            t->replace("fn", fn);
            t->replace("aa", xbase::K("급식일지"));
            t->replace("ll", "12");
        }
        // Acts on the record appended last, number 2 with fn 20030508.
        t->remove();
        // Makes the index file whose removal is checked at the end.
        t->reindex({{"r3", "fn"}});
    }
    ASSERT_TRUE(datastore::old_daily_log_layout(dbf));
    // 13 is the field count of the old layout. The new one has 18, so the five added fields, qq
    // among them, come out blank.
    datastore::convert_table(dbf, datastore::table_def(datastore::Folder::work, "sfrep3").fields,
                             13, true);
    auto t = xbase::Table::open(dbf);
    ASSERT_EQ(t->fields().size(), 18u);
    ASSERT_EQ(t->record_count(), 2u);
    t->go(1);
    EXPECT_FALSE(t->deleted());
    // Padded by bytes, because the width of 24 counts bytes and a Korean character takes more than
    // one.
    EXPECT_EQ(t->str("aa"), xbase::pad_bytes(xbase::K("급식일지"), 24));
    EXPECT_EQ(t->str("ll"), "12        ");
    EXPECT_EQ(t->str("qq"), std::string(10, ' '));
    t->go(2);
    EXPECT_TRUE(t->deleted());
    EXPECT_EQ(t->str("fn"), "20030508");
    EXPECT_FALSE(fs::exists(root() / "sfrep3.cdx"));  // the old index no longer fits
    EXPECT_FALSE(fs::exists(root() / "tsfrep3.dbf"));
}

TEST_F(MergeTest, AnOldFoodstuffMasterIsConvertedByPositionWithItsMemos) {
    xbase::Structure old = datastore::sfdbf5_layout();
    // A copy by name would find no FOODSTUFFS in the old table and lose the value; the check on
    // that field below proves the copy by position.
    old[0].name = "FOODSTUFF";  // an earlier name of the first field
    const fs::path dbf = root() / "sfdbf5.dbf";
    xbase::Table::create(dbf, old);
    {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        t->append_blank();
        // Written by position, as the old table does not know the new name.
        t->replace(0, xbase::K("쌀"));
        t->replace("calorie", 363.0);
        t->replace("note1", "a long note kept in the memo file");
    }
    ASSERT_TRUE(datastore::old_foodstuff_layout(dbf));
    datastore::convert_table(dbf, datastore::sfdbf5_layout(), 53, false);
    auto t = xbase::Table::open(dbf);
    EXPECT_EQ(t->field(0).name, "FOODSTUFFS");
    t->go(1);
    EXPECT_EQ(t->str("foodstuffs"), xbase::pad_bytes(xbase::K("쌀"), 20));
    EXPECT_DOUBLE_EQ(t->num("calorie"), 363.0);
    // Memo text comes back without padding, unlike the character field above.
    EXPECT_EQ(t->str("note1"), "a long note kept in the memo file");
}

TEST_F(MergeTest, ATableThatDoesNotFitIsLeftAsItWas) {
    const fs::path dbf = root() / "ctfood.dbf";
    xbase::Table::create(dbf, {{"ctcode4", 'C', 7, 0}, {"foodstuffs", 'C', 20, 0}});
    // The table has two fields where nine are announced, so the conversion throws. The file must
    // still open afterwards with its two fields.
    EXPECT_THROW(
        datastore::convert_table(
            dbf, datastore::table_def(datastore::Folder::base, "<orderfile>").fields, 9, false),
        xbase::Error);
    EXPECT_EQ(xbase::Table::open(dbf)->fields().size(), 2u);
}

}  // namespace
