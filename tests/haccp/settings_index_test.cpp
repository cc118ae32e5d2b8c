// The HACCP screen's settings in `lconfig`: made with their defaults when
// missing, found by the running language's device text, and kept across a
// change of language.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "../core/scratch_folder.h"
#include "core/globals.h"
#include "core/utility.h"
#include "datastore/catalogue.h"
#include "datastore/config_records.h"
#include "datastore/setup_context.h"
#include "haccp/settings.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Each test starts from freshly made, shared-open ldefine and lconfig tables in its own scratch
// folder. The haccp functions work on them through the global work areas, and records() reads back
// the rows those calls leave behind.
class HaccpSettings : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        using datastore::Folder;
        for (const char* name : {"ldefine", "lconfig"}) {
            const auto& def = datastore::table_def(Folder::program, name);
            datastore::make_template(root(), name, def.fields, def.tags);
        }
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        // The device texts the tests look up first are this language's, and two tests switch to
        // another, so it is set anew for each.
        core::g().clanguage = "local";
    }
    // The "h " records of lconfig: device (trailing blanks cut) and modelid.
    static std::vector<std::pair<std::string, std::string>> records() {
        std::vector<std::pair<std::string, std::string>> out;
        auto& lc = areas().get("lconfig");
        // The id is compared with its trailing blank, "h ". Returning true keeps the scan going to
        // the last record. Only trailing blanks are cut, so a right-aligned " 4" keeps its leading
        // one.
        lc.scan([&](xbase::Table& t) {
            if (t.str("id1") == "h ")
                out.emplace_back(std::string(xbase::rtrim(t.str("device"))),
                                 std::string(xbase::rtrim(t.str("modelid"))));
            return true;
        });
        return out;
    }
};

TEST_F(HaccpSettings, MissingRecordsAreMadeWithTheirDefaults) {
    // Nothing has been stored yet: these reads both return the defaults and write the records that
    // are counted below.
    const haccp::Source source = haccp::source_setting();
    EXPECT_EQ(source.source, 1);
    EXPECT_EQ(source.model, "");
    const int expected[] = {13, 15, 4, 6, 4, 14, 14, 12, 12, 11, 5, 4, 12};
    for (int page = 1; page <= haccp::page_count; ++page)
        EXPECT_EQ(haccp::line_count(page), expected[page - 1]) << page;
    const haccp::ExportOptions options = haccp::export_options();
    EXPECT_EQ(options.files, "111111111");
    EXPECT_EQ(options.existing, "111111111");

    std::map<std::string, std::string> made;
    for (const auto& [device, modelid] : records()) made[device] = modelid;
    // One record for the source, thirteen for the pages and one for the export options make 15.
    ASSERT_EQ(made.size(), 15u);
    EXPECT_EQ(made[xbase::to_cp949("HACCP 기준자료")], "1");
    EXPECT_EQ(made[xbase::to_cp949("HACCP page1 Line수")], "13");
    EXPECT_EQ(made[xbase::to_cp949("HACCP page3 Line수")], " 4");  // right-aligned, two characters
    EXPECT_EQ(made[xbase::to_cp949("HACCP page13 Line수")], "12");
    EXPECT_EQ(made[xbase::to_cp949("HACCP 엑셀옵션")], "111111111");
    // Asking again makes nothing more.
    haccp::line_count(3);
    // Counted on the raw rows, since the map above would fold two records of one device into one.
    EXPECT_EQ(records().size(), 15u);
}

TEST_F(HaccpSettings, ValuesSetInOneLanguageAreKeptAfterASwitch) {
    haccp::store_line_count(3, 7);
    haccp::store_source(xbase::to_cp949("식단표"), 2);
    haccp::store_export_options({"101111211", "121111111"});
    core::g().clanguage = "english";
    // No English record exists yet, so the 7 has to be carried over from the record found by its
    // Korean text. Page 4 was never stored and gives its default, 6.
    EXPECT_EQ(haccp::line_count(3), 7);
    EXPECT_EQ(haccp::line_count(4), 6);
    EXPECT_EQ(haccp::source_setting().source, 2);
    EXPECT_EQ(haccp::source_setting().model, xbase::to_cp949("식단표"));
    EXPECT_EQ(haccp::export_options().files, "101111211");
    EXPECT_EQ(haccp::export_options().existing, "121111111");

    // Both records stay; a change in English leaves the Korean record alone.
    const auto all = records();
    // Expects one record for each language, the English one made by the read of page 3 above.
    int page3 = 0;
    for (const auto& [device, modelid] : all)
        if (device == "Lines of HACCPpage3" || device == xbase::to_cp949("HACCP page3 Line수")) {
            EXPECT_EQ(modelid, " 7");
            ++page3;
        }
    EXPECT_EQ(page3, 2);
    // Once both records exist they part: 9 goes to the English one, and the Korean one still gives
    // 7.
    haccp::store_line_count(3, 9);
    core::g().clanguage = "local";
    EXPECT_EQ(haccp::line_count(3), 7);
}

TEST_F(HaccpSettings, LineCountsAreKeptWithinTwoCharacters) {
    // The field holds two characters, so 100 and 250 are kept as 99, and a negative count becomes
    // 0.
    struct {
        int set, kept;
    } cases[] = {{0, 0}, {99, 99}, {100, 99}, {250, 99}, {-3, 0}};
    for (const auto& c : cases) {
        haccp::store_line_count(5, c.set);
        EXPECT_EQ(haccp::line_count(5), c.kept) << c.set;
    }
}

TEST_F(HaccpSettings, TheRecordsOfTheConfigurationCatalogueAreTheOnesFound) {
    for (const char* language : {"local", "english"}) {
        core::g().clanguage = language;
        for (const auto& rec : datastore::config_records())
            if (rec.id1 == "h ") datastore::config_value(rec, language);
        // Counted after the catalogue's own records are in place. If the haccp functions looked
        // for another device text, they would add a record and the count would grow.
        const auto before = records().size();
        ASSERT_GT(before, 0u);
        EXPECT_EQ(haccp::line_count(1), 13);
        EXPECT_EQ(haccp::line_count(13), 12);
        EXPECT_EQ(haccp::source_setting().source, 1);
        EXPECT_EQ(haccp::export_options().files, "111111111");
        EXPECT_EQ(records().size(), before) << language;
    }
}

}  // namespace
