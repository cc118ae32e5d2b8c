/*
 * Checks how a report name and a mode become a parser and an output, and what the parsers make of
 * a job header. The tests build a MemoryHeader with header(), run a parser on it and read the
 * PrintValues it filled: ldata, and the cells pdata(row, column) counted from 1. A cell is empty,
 * a text, a number or a bool, and the checks tell these apart, since a blank text is not an empty
 * cell. Header and values are made afresh for each job, so no test depends on another.
 */
#include "printrunner/parsers.h"

#include <gtest/gtest.h>

#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "xbase/codepage.h"

namespace printrunner {
namespace {

using xbase::K;

struct DispatchCase {
    const char* report;
    // Must not be null: the test builds a string_view from it, which needs a real string even
    // where there is no parser.
    const char* parser;  // "" for the lists without a parser
    Output output;
};
// Readable case names in test listings (the default prints raw bytes).
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << '"' << c.report << '"'; }

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, ReportNameChoosesItsParser) {
    const auto& c = GetParam();
    const Dispatch& d = dispatch_for(c.report);
    EXPECT_EQ(d.parser_name, c.parser);
    EXPECT_EQ(d.output, c.output);
    // Name and function pointer have to agree: "prnlc" has neither, "pricelist1" has both. This
    // shows that a parser is there, not that it is the one named.
    EXPECT_EQ(d.parser == nullptr, std::string_view(c.parser).empty());
}

// Names of one family share a parser: sfrep39, sfrep31 and sfrep331 all reach lprintsfrep3. Near
// misses do not: "sfrep" lacks the digit, "prnl" the last letter, and "SFREP3" differs in case, so
// all three fall through to lprintsford211w, as the empty name does.
INSTANTIATE_TEST_SUITE_P(
    Names, DispatchTable,
    ::testing::Values(DispatchCase{"pricelist1", "lpricelist", Output::ldoprint},
                      DispatchCase{"prnlc", "", Output::ldoprint},
                      DispatchCase{"prnld", "", Output::ldoprint},
                      DispatchCase{"lbase11", "lprintprint", Output::ldoprint},
                      // The nutrient list is parsed like the weekly plan.
                      DispatchCase{"lbase21", "lprintsfrep2", Output::ldoprint},
                      DispatchCase{"haccp1", "lprinthaccp1", Output::ldoprint},
                      DispatchCase{"sfrep12", "lprintsfrep1", Output::ldoprint},
                      DispatchCase{"sfrep13", "lprintsfrep1", Output::ldoprint},
                      DispatchCase{"sfrep2", "lprintsfrep2", Output::ldoprint},
                      DispatchCase{"sfrep23", "lprintsfrep2", Output::ldoprint},
                      DispatchCase{"sfrep263", "lprintsfrep2", Output::ldoprint},
                      DispatchCase{"sfrep39", "lprintsfrep3", Output::daily_log},
                      DispatchCase{"sfrep31", "lprintsfrep3", Output::daily_log},
                      DispatchCase{"sfrep331", "lprintsfrep3", Output::daily_log},
                      DispatchCase{"sford411", "lprintsford411", Output::ldoprint},
                      DispatchCase{"sfrep4", "lprintsfrep4", Output::ldoprint},
                      DispatchCase{"mprint", "lprintm", Output::ldoprint},
                      DispatchCase{"mprint6", "lprintm", Output::ldoprint},
                      // Everything else is an order document.
                      DispatchCase{"sford211w", "lprintsford211w", Output::ldoprint},
                      DispatchCase{"sford3113", "lprintsford211w", Output::ldoprint},
                      DispatchCase{"sford41", "lprintsford211w", Output::ldoprint},
                      DispatchCase{"sfrep", "lprintsford211w", Output::ldoprint},
                      DispatchCase{"prnl", "lprintsford211w", Output::ldoprint},
                      DispatchCase{"lbase2", "lprintsford211w", Output::ldoprint},
                      DispatchCase{"SFREP3", "lprintsford211w", Output::ldoprint},
                      DispatchCase{"", "lprintsford211w", Output::ldoprint}));

struct ModeCase {
    const char* report;
    const char* mode;
    OutputKind kind;
};
// GoogleTest finds this overload through the namespace of ModeCase, so it has to stay beside the
// type.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.report << '/' << c.mode; }

class ModeTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTable, ModeChoosesTheOutput) {
    const auto& c = GetParam();
    EXPECT_EQ(output_for(dispatch_for(c.report), c.mode), c.kind) << c.report << " " << c.mode;
}

// The mode is compared with its case: "Preview" is not "preview" and goes straight to the printer,
// as do "print", "printer" and an empty mode. The report counts too, since "printer" gives direct
// for sford111 but prompt for sfrep39.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTable,
                         ::testing::Values(ModeCase{"prnlc", "preview", OutputKind::preview},
                                           ModeCase{"sford111", "prompt", OutputKind::prompt},
                                           ModeCase{"sford111", "printer", OutputKind::direct},
                                           ModeCase{"haccp1", "print", OutputKind::direct},
                                           ModeCase{"sfrep4", "", OutputKind::direct},
                                           ModeCase{"sfrep4", "Preview", OutputKind::direct},
                                           ModeCase{"sfrep39", "preview", OutputKind::preview},
                                           // The daily log always shows the printer dialog.
                                           ModeCase{"sfrep39", "printer", OutputKind::prompt},
                                           ModeCase{"sfrep331", "print", OutputKind::prompt}));

// Gives a marker instead of throwing when the cell holds something else, so a wrong type shows up
// as a readable mismatch. An empty cell gives the marker too, while a cell holding a blank text
// gives "".
std::string text(const Cell& c) {
    return std::holds_alternative<std::string>(c) ? std::get<std::string>(c) : "<not text>";
}
// True for a cell that was not filled at all; one holding "" or 0.0 counts as filled.
bool empty(const Cell& c) { return std::holds_alternative<std::monostate>(c); }

// A key left out of `keys` is not set, which is how the tests present an absent line. That differs
// from a line sent with too few fields, whose missing fields read as "" or 0.
MemoryHeader header(std::initializer_list<std::pair<std::string, std::vector<std::string>>> keys) {
    MemoryHeader h;
    for (const auto& [k, fields] : keys) h.set(k, join_fields(fields));
    return h;
}

// Every cell that `expect` does not list must be empty.
void expect_only(const PrintValues& v, const std::vector<std::pair<int, int>>& filled) {
    // Rows and columns count from 1, so both ends are included.
    for (int r = 1; r <= PrintValues::rows; ++r)
        for (int c = 1; c <= PrintValues::cols; ++c) {
            bool listed = false;
            for (auto [fr, fc] : filled) listed = listed || (fr == r && fc == c);
            // Works one way only: a listed cell that turns out empty passes here, so the caller
            // has to check the listed cells itself.
            if (!listed) {
                EXPECT_TRUE(empty(v.pdata(r, c))) << "(" << r << "," << c << ")";
            }
        }
}

TEST(Parsers, NutrientListTakesNineNamesAndUnits) {
    std::vector<std::string> names, units;
    for (int i = 1; i <= 9; ++i) {
        names.push_back(K("영양") + std::to_string(i));
        units.push_back("u" + std::to_string(i));
    }
    auto h =
        header({{"Title", {"lbase21", "preview", K("학교")}}, {"Line1", names}, {"Line2", units}});
    PrintValues v;
    // Called through the table, so this also covers the link from lbase21 to its parser.
    dispatch_for("lbase21").parser(h, v);
    EXPECT_EQ(v.ldata, K("학교"));
    std::vector<std::pair<int, int>> filled;
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(text(v.pdata(1, i)), names[i - 1]);
        EXPECT_EQ(text(v.pdata(2, i)), units[i - 1]);
        filled.push_back({1, i});
        filled.push_back({2, i});
    }
    // Only the first row reads a tenth field. Cell (2,10) is not listed, so expect_only demands
    // that it stays empty.
    filled.push_back({1, 10});  // read, but the writer sent nine fields
    EXPECT_EQ(text(v.pdata(1, 10)), "");
    expect_only(v, filled);
}

TEST(Parsers, OrderDocumentFlagAndTheCellsItNeverFills) {
    // Just "1" sets the flag. "01" would be 1 if read as a number, yet it must leave the flag off.
    for (const char* flag : {"0", "1", "", "01"}) {
        auto h = header({{"Title", {"sford111", "prompt", K("발주서"), "a,b"}},
                         {"Line1", {K("학교"), flag, "c5", "c6", "c7", "c8", "c9", "[1/2]"}},
                         {"Line2", {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "1", K("홍길동")}}});
        PrintValues v;
        lprintsford211w(h, v);
        EXPECT_EQ(cell_truthy(v.pdata(1, 3)), std::string(flag) == "1") << flag;
        EXPECT_EQ(text(v.pdata(1, 1)), K("발주서"));
        // The comma does not split the field; it comes back whole.
        EXPECT_EQ(text(v.pdata(1, 2)), "a,b");
        EXPECT_EQ(v.ldata, K("학교"));
        EXPECT_EQ(text(v.pdata(1, 5)), "c5");
        EXPECT_EQ(text(v.pdata(1, 10)), "[1/2]");
        EXPECT_EQ(text(v.pdata(2, 7)), "t7");
        // std::get throws if the cell holds another type, so this checks that the field was turned
        // into a number as well as its value. It is the eighth field of Line2, moved to column 9
        // because column 8 is left out.
        EXPECT_EQ(std::get<double>(v.pdata(2, 9)), 1.0);
        EXPECT_EQ(text(v.pdata(2, 10)), K("홍길동"));
        EXPECT_TRUE(empty(v.pdata(1, 4)));
        EXPECT_TRUE(empty(v.pdata(2, 8)));
    }
}

TEST(Parsers, MenuSheetFlagsAreTakenAsSent) {
    struct Case {
        const char* f9;
        const char* f10;
        bool b9, b10;
    };
    // "10" counts as set in the ninth field and " 1" as not set in the tenth. Reading the fields
    // as numbers would make both true, so a leading blank matters here.
    for (auto c : {Case{"1", "0", true, false}, Case{"0", "1", false, true},
                   Case{"10", " 1", true, false}, Case{"", "", false, false}}) {
        auto h = header(
            {{"Title", {"mprint", "preview", K("학교")}},
             {"Line1", {"t", "a1", "a2", "a3", "a4", "p", "20030504", "20030510", c.f9, c.f10}}});
        PrintValues v;
        lprintm(h, v);
        // The cell must hold a real bool, a stricter demand than cell_truthy makes in the order
        // document test.
        EXPECT_EQ(std::get<bool>(v.pdata(1, 9)), c.b9) << c.f9;
        EXPECT_EQ(std::get<bool>(v.pdata(1, 10)), c.b10) << c.f10;
        EXPECT_EQ(text(v.pdata(1, 8)), "20030510");
    }
}

TEST(Parsers, DailyLogPlainAndCombined) {
    std::vector<std::string> nutrients;
    for (int i = 1; i <= 12; ++i) nutrients.push_back("n" + std::to_string(i));
    // A blank thirteenth field pushes "n13" to place 14 and "n14" to place 15, so a parser that
    // dropped blank fields would put them in the wrong columns.
    nutrients.push_back("");
    nutrients.push_back("n13");
    nutrients.push_back("n14");
    // The two logs differ in nothing but the report name in Title, so any difference in the cells
    // comes from the parser reading that name.
    auto make = [&](const char* name) {
        return header(
            {{"Title", {name, "preview", K("급식일지"), "a", "b", "c", "d", "flag"}},
             {"Line1", {K("학교"), "2003.05.07", K("중식")}},
             {"Line2", {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10", "l11", "l12"}},
             {"Line3",
              {"  120", " 10", "  5", "  0", "   1234.50", "    12", "        9", "       10"}},
             {"Line5",
              {"    100", "      1", "      2", "      3", "      4", "      5", "      6",
               "      7", "      8", "      1234.5"}},
             {"Line8", {K("밥  국")}},
             {"Line9", nutrients},
             {"Line10", nutrients},
             {"Line11", {K("이부")}},
             {"Line12", {K("삼부")}}});
    };
    PrintValues plain;
    lprintsfrep3(make("sfrep39"), plain);
    EXPECT_EQ(text(plain.pdata(1, 1)), K("급식일지"));
    EXPECT_EQ(text(plain.pdata(1, 5)), "d");
    // The title's eighth field, "flag", is sent but does not reach the cell after "d".
    EXPECT_TRUE(empty(plain.pdata(1, 6)));
    // Line8 goes to column 7 in a plain log. In a combined one it moves to column 6, and Line11
    // takes column 7.
    EXPECT_EQ(text(plain.pdata(1, 7)), K("밥  국"));
    EXPECT_TRUE(empty(plain.pdata(1, 9)));  // no Line12 for a plain log
    EXPECT_EQ(plain.ldata, K("학교"));
    // Row 3 is shared: the last two of the twelve fields of Line2 go to columns 9 and 10, beside
    // the figures of Line3.
    EXPECT_EQ(text(plain.pdata(3, 9)), "l11");
    EXPECT_EQ(text(plain.pdata(3, 10)), "l12");
    EXPECT_EQ(text(plain.pdata(3, 5)), "   1234.50");  // figures of Line3 stay texts
    EXPECT_EQ(text(plain.pdata(5, 1)), "100");         // a first field loses its leading blanks
    // The tenth field of this row becomes a number, while the first stays a text.
    EXPECT_EQ(std::get<double>(plain.pdata(5, 10)), 1234.5);
    EXPECT_TRUE(empty(plain.pdata(6, 2)));  // Line6 absent
    EXPECT_EQ(text(plain.pdata(8, 12)), "n12");
    EXPECT_EQ(text(plain.pdata(8, 13)), "");
    EXPECT_EQ(text(plain.pdata(9, 14)), "n13");
    // "n14" was sent as the fifteenth field, but the row ends at the fourteenth.
    EXPECT_TRUE(empty(plain.pdata(8, 15)));

    PrintValues combined;
    lprintsfrep3(make("sfrep331"), combined);
    EXPECT_EQ(text(combined.pdata(1, 6)), K("밥  국"));
    EXPECT_EQ(text(combined.pdata(1, 7)), K("이부"));
    EXPECT_EQ(text(combined.pdata(1, 9)), K("삼부"));
}

TEST(Parsers, OrderDetailSheetNumbersAndItsEmptyTenthColumn) {
    std::vector<std::string> nums;
    for (int i = 1; i <= 9; ++i) nums.push_back("      12.500");
    auto h = header({{"Title", {"sford411", "preview", K("발주명세"), "x"}},
                     {"Line1", {K("학교"), "h6", "h7", "h8", "1", "h10"}},
                     {"Line2", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
                     {"Line4", nums},
                     {"Line5", nums},
                     {"Line6", {"1", "2"}}});
    PrintValues v;
    lprintsford411(h, v);
    // Fields of Line1 after the first stand four columns to the right of their place: "h6" is
    // second and goes to column 6, "1" is fifth and goes to column 9 as a number.
    EXPECT_EQ(std::get<double>(v.pdata(1, 9)), 1.0);
    EXPECT_EQ(text(v.pdata(1, 6)), "h6");
    EXPECT_EQ(text(v.pdata(1, 10)), "h10");
    // Line2 was sent with nine fields, so its tenth cell is filled with a blank text. Compare row
    // 3 below, where the whole line is absent and the cell stays empty.
    EXPECT_EQ(text(v.pdata(2, 10)), "");
    EXPECT_TRUE(empty(v.pdata(3, 1)));  // Line3 absent
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(std::get<double>(v.pdata(row, 10)), 0.0);
    EXPECT_EQ(std::get<double>(v.pdata(4, 1)), 12.5);
    EXPECT_EQ(std::get<double>(v.pdata(6, 3)), 0.0);  // a field not sent reads 0
}

TEST(Parsers, SmallFamilies) {
    {
        auto h = header({{"Title", {"pricelist1", "prompt", K("단가견적의뢰서"), ""}},
                         {"Line1", {K("학교"), K("채소류")}}});
        PrintValues v;
        lpricelist(h, v);
        EXPECT_EQ(text(v.pdata(1, 1)), K("단가견적의뢰서"));
        EXPECT_EQ(text(v.pdata(1, 2)), "");
        EXPECT_EQ(v.ldata, K("학교"));
        EXPECT_EQ(text(v.pdata(2, 1)), K("채소류"));
        // The blank fourth title field still fills cell (1,2), so it has to be listed. The second
        // field of Line1 goes to row 2, not row 1.
        expect_only(v, {{1, 1}, {1, 2}, {2, 1}});
    }
    {
        auto h = header({{"Title", {"lbase11", "preview", K("학교"), K("김치찌개")}}});
        PrintValues v;
        lprintprint(h, v);
        EXPECT_EQ(v.ldata, K("학교"));
        // The dish name comes from Title, although its cell is in row 2 and no Line2 was sent.
        EXPECT_EQ(text(v.pdata(2, 10)), K("김치찌개"));
        expect_only(v, {{2, 10}});
    }
    {
        // Line1 missing: its cells stay empty.
        auto h = header({{"Title", {"haccp1", "print", K("학교")}}});
        PrintValues v;
        lprinthaccp1(h, v);
        EXPECT_EQ(v.ldata, K("학교"));
        expect_only(v, {});
    }
    {
        auto h = header({{"Title", {"sfrep12", "preview", K("학교")}},
                         {"Line2", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}}});
        PrintValues v;
        lprintsfrep1(h, v);
        EXPECT_EQ(text(v.pdata(2, 9)), "9");
        EXPECT_TRUE(empty(v.pdata(2, 10)));  // the tenth field is not read
    }
}

// Leading blanks are skipped and reading stops at the first character that does not belong to the
// number, so "7abc" gives 7. With no number at the start the result is 0, not an error. Exact
// comparison works because 12.5 has an exact binary form.
TEST(Parsers, NumbersReadLikeVal) {
    EXPECT_EQ(field_number("   12.500"), 12.5);
    EXPECT_EQ(field_number(""), 0.0);
    EXPECT_EQ(field_number("  -3"), -3.0);
    EXPECT_EQ(field_number("7abc"), 7.0);
    EXPECT_EQ(field_number("abc"), 0.0);
}

}  // namespace
}  // namespace printrunner
