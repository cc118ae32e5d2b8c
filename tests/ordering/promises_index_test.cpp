// What the order period takes from the subsystems below it, checked where it
// uses them: the open-screen codes, the weekday names, the configuration
// records and the nutrition-standard look-up, the scratch templates, the
// foodstuff picker and the ledger's row kinds.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "basedata/nutrition_standard.h"
#include "basedata/register.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/config_records.h"
#include "ordering/order_fixture.h"
#include "ordering/register.h"
#include "planning/ledger.h"

namespace {

// Adds nothing to the order folder; it only gives these tests a suite name of their own.
class Promises : public orderfixture::OrderFolder {};

TEST_F(Promises, OlistKnowsTheOrderingScreenCodes) {
    for (const char* code : {"me21", "m211", "m213"}) EXPECT_TRUE(core::is_screen_code(code)) << code;
}

// Days count from 1 for Sunday to 7 for Saturday, and the language is read from the globals at
// each call. The result is in code page 949 and may carry trailing blanks, so it is trimmed and
// converted before comparing.
TEST_F(Promises, Lymdc3GivesTheShortWeekdayNames) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"local", {"일", "월", "화", "수", "목", "금", "토"}},
        {"english", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}}};
    for (const auto& [language, names] : cases) {
        core::g().clanguage = language;
        for (int n = 1; n <= 7; ++n)
            EXPECT_EQ(xbase::from_cp949(xbase::rtrim(core::ymdc().lymdc3(n))), names[n - 1]);
        // 0 and 8 lie just outside the week and give two blanks in either language, not an error.
        EXPECT_EQ(core::ymdc().lymdc3(0), "  ");
        EXPECT_EQ(core::ymdc().lymdc3(8), "  ");
    }
}

TEST_F(Promises, ConfigurationRecordsOfTheOrderingFamilies) {
    // An id alone does not identify a record: p@ appears twice and only the device text separates
    // the two.
    const std::vector<std::pair<const char*, const char*>> records = {
        {"c@", "작업 Drive"},    {"e@", "회계기간"},     {"f@", "발주 File"},
        {"o@", "발주서인쇄"},    {"p@", "공통경로발주"}, {"p@", "공통경로입출"},
        {"l@", "건명"},          {"z@", "관항목명"},     {"s@", "표준영양성분"},
        {"u@", "기준환경"},      {"yl", "menu21"}};
    for (const auto& [id1, device] : records)
        EXPECT_NE(datastore::find_config_record(id1, device), nullptr) << id1 << device;
}

// With only the general u@ record, path 1111 gets el22. Once a record for the prefix 11 exists, it
// wins over the general one and the answer becomes hs11, although no record carries the full path.
TEST_F(Promises, NutritionStandardIsSoughtByShorterPrefixesOfThePath) {
    dayfixture::config("u@", "기준환경", "el22");
    EXPECT_EQ(basedata::nutrition_standard("1111 "), "el22");
    dayfixture::config("u ", "기준환경", "hs11", "11");
    EXPECT_EQ(basedata::nutrition_standard("1111 "), "hs11");
}

TEST_F(Promises, ScratchTemplatesOfThePeriodHaveTheirTags) {
    using datastore::Folder;
    // The foodstuff key that the tags below share. The three ctym templates index the same
    // expression and differ only in their tag names.
    const std::string k = "foodstuffs+std1+std2+unit";
    const std::vector<std::pair<const char*, std::vector<xbase::TagDef>>> cases = {
        {"ctym1", {{"cty1", k + "+ctcode4"}}},
        {"ctym2", {{"cty2", k + "+ctcode4"}}},
        {"ctym3", {{"cty3", k + "+ctcode4"}}},
        {"huncstmr1", {{"ctn1", "ctname1"}, {"ctc4", "ctcode4"}}},
        {"ctdfood1", {{"ctdf1", k}, {"ctdf1y", "yyyy+mm+dd+" + k}}}};
    for (const auto& [name, tags] : cases) {
        const auto& def = datastore::table_def(Folder::tempx, name);
        // The sizes must agree before the loop, which indexes both lists by the same i.
        ASSERT_EQ(def.tags.size(), tags.size()) << name;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(def.tags[i].name, tags[i].name) << name;
            // Expressions are compared in lower case, so the catalogue may write field names in
            // either case; tag names must match exactly.
            EXPECT_EQ(xbase::ascii_lower(def.tags[i].expr), tags[i].expr) << name;
        }
    }
    // The scratch copy of the orders must have the same fields in the same order as the work
    // table. Each is compared as name plus width; type and decimals are not looked at.
    const auto& scratch = datastore::table_def(Folder::tempx, "ctdfood1").fields;
    const auto& orders = datastore::table_def(Folder::work, "ctdfood").fields;
    ASSERT_EQ(scratch.size(), orders.size());
    for (std::size_t i = 0; i < orders.size(); ++i)
        EXPECT_EQ(scratch[i].name + std::to_string(scratch[i].width),
                  orders[i].name + std::to_string(orders[i].width));
}

TEST_F(Promises, ThePickerAndTheAllocationScreenAreRegistered) {
    basedata::register_screens();
    ordering::register_screens();
    EXPECT_TRUE(core::screen_registered(core::screen::lbase21));
    EXPECT_TRUE(core::screen_registered(core::screen::menu21));
    // Taken out again so that the registration does not outlast this test.
    core::unregister_screen(core::screen::menu21);
}

TEST_F(Promises, LedgerRowKindsComeFromSmemo) {
    using planning::RowKind;
    // Three words have a kind of their own. Other text, such as SCH0001, and an empty smemo both
    // count as a receipt.
    const std::vector<std::pair<const char*, RowKind>> cases = {
        {"급식", RowKind::meal_use}, {"이월", RowKind::carried},   {"조정", RowKind::adjustment},
        {"SCH0001", RowKind::receipt}, {"", RowKind::receipt}};
    for (const auto& [smemo, kind] : cases)
        EXPECT_EQ(planning::row_kind(xbase::K(smemo)), kind) << smemo;
}

}  // namespace
