/*
 * Runs the configuration look-up against real tables in a scratch folder: the fixture builds and
 * opens lconfig and ldefine, then the tests start from a built-in record and ask for its value per
 * language. A value with no matching row is created from the defaults, so the row counts show what
 * each read appended. The order of the reads matters, because later checks look at the row the
 * last read left current.
 */
#include <gtest/gtest.h>

#include "datastore/catalogue.h"
#include "datastore/config_records.h"
#include "datastore/creation.h"
#include "core/scratch_folder.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using xbase::K;

class ConfigLookup : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        for (const char* name : {"lconfig", "ldefine"}) {
            const auto& def = datastore::table_def(datastore::Folder::program, name);
            datastore::make_table(def, root(), {});
            // The tags are built under an exclusive open, before the work area opens the table
            // shared with its first tag as the order.
            xbase::Table::open(root() / (std::string(name) + ".dbf"), xbase::OpenMode::exclusive)
                ->reindex(def.tags);
            xbase::WorkAreas::global().use(root(), name, name, xbase::OpenMode::shared,
                                           def.tags[0].name);
        }
    }
};

TEST_F(ConfigLookup, ARecordSavedUnderOneLanguageIsNotFoundUnderTheOther) {
    const auto* drive = datastore::find_config_record("c@", "작업 Drive");
    ASSERT_NE(drive, nullptr);
    const std::string korean = datastore::config_value(*drive, "local");
    EXPECT_EQ(korean, xbase::pad_bytes("C (HDD) Drive", 40));
    auto& lc = xbase::WorkAreas::global().get("lconfig");
    // Changes the row the local read left current, so that row 1 can be told from a new one: the
    // English read still gives 20 bytes of model and 20 blanks.
    lc.replace("modelid", "D:\\");

    const std::string english = datastore::config_value(*drive, "english");
    EXPECT_EQ(english, xbase::pad_bytes("C (HDD) Drive", 40));
    EXPECT_EQ(lc.str("device"), xbase::pad_bytes("Work Drive", 20));
    EXPECT_EQ(lc.record_count(), 2u);

    EXPECT_EQ(datastore::config_value(*drive, "local"),
              xbase::pad_bytes("C (HDD) Drive", 20) + xbase::pad_bytes("D:\\", 20));
    // The Korean name takes 10 bytes in the code page (two syllables, a blank, five letters),
    // hence 10 blanks to fill the 20-byte field.
    EXPECT_EQ(lc.str("device"), K("작업 Drive") + std::string(10, ' '));
    EXPECT_EQ(lc.record_count(), 2u);
    // The device names came through ldefine, one row each.
    EXPECT_EQ(xbase::WorkAreas::global().get("ldefine").record_count(), 1u);
}

TEST_F(ConfigLookup, TitlesAndFixedNamesUseTheirOwnDefaults) {
    const auto* title = datastore::find_config_record("l@", "보고서명3");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(xbase::rtrim(datastore::config_value(*title, "local")), K("급  식  일  지"));
    EXPECT_EQ(xbase::rtrim(datastore::config_value(*title, "english")), "Daily Report");
    const auto* menu = datastore::find_config_record("z@", "식단표");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(datastore::config_value(*menu, "english"),
              xbase::pad_bytes("7", 20) + xbase::pad_bytes("1", 20));
    // Three reads, three rows: the title once per language and the menu once. None of them needed
    // a name from ldefine.
    EXPECT_EQ(xbase::WorkAreas::global().get("lconfig").record_count(), 3u);
    EXPECT_EQ(xbase::WorkAreas::global().get("ldefine").record_count(), 0u);
    const auto* sd = datastore::find_ldefine_default("shutdown", "mess1");
    EXPECT_EQ(datastore::localised(*sd, "local"), K("프로그램을 종료합니다."));
    EXPECT_EQ(datastore::localised(*sd, "english"), "This programe will be shutdown.");
}

}  // namespace
