/*
 * Checks how a JSON layout and a set of rows become pages of draw operations, and how numbers are
 * worded on the way. The compose tests follow one path: parse_layout turns the text into a Layout,
 * rows_of builds the rows, compose places both on pages, and texts reads the drawn words back in
 * order. Positions are millimetres from the top left of the page, so the expected values are sums
 * of margins and band heights. Faults go through error_code_of, which lets a test tell a layout
 * refused in parsing from one refused in composing. The last test looks up layout files by name in
 * temporary folders.
 */
#include "printrunner/compose.h"

#include <gtest/gtest.h>

#include "printrunner/layout.h"
#include "test_util.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace printrunner {
namespace {

using xbase::K;

// Cells belong to fields by position, so a row must list its values in the order of the fields.
// Both vectors come in by value and are moved on, which leaves a caller's named vectors usable
// afterwards.
RowSet rows_of(std::vector<RowSet::Field> fields, std::vector<std::vector<Cell>> rows) {
    RowSet r;
    r.fields = std::move(fields);
    r.rows = std::move(rows);
    return r;
}

// Texts of one page, in drawing order.
std::vector<std::string> texts(const Page& p) {
    std::vector<std::string> out;
    for (const auto& op : p.ops)
        if (op.kind == DrawOp::Kind::text) out.push_back(op.text);
    return out;
}

// Turns an expected failure into a value to compare: the code of the xbase::Error thrown, or 0
// when the call returns normally. An exception of another type passes through and fails the test
// by itself.
int error_code_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const xbase::Error& e) {
        return e.code();
    }
    return 0;
}

// The table pairs a value and its format with the exact text wanted. A negative decimals count
// means that no fixed number of places is set: 12.5 stays "12.5" and 1000 gets no decimal point.
TEST(NumberFormat, Cases) {
    struct Case {
        double v;
        int dec;
        bool thousands, blank_zero;
        const char* out;
    };
    // Three rows guard edge cases. -1234567.25 at one place is an exact tie and goes to the even
    // digit, giving .2 and not .3. -0.001 at two places rounds to zero and must lose its minus
    // sign. blank_zero empties a zero but leaves 0.125 alone.
    for (auto c :
         {Case{1234567.891, 2, true, false, "1,234,567.89"},
          Case{1234567.891, 0, false, false, "1234568"},
          Case{-1234567.25, 1, true, false, "-1,234,567.2"}, Case{999, 0, true, false, "999"},
          Case{1000, -1, true, false, "1,000"}, Case{12.5, -1, false, false, "12.5"},
          Case{0, 2, false, true, ""}, Case{0, 2, false, false, "0.00"},
          Case{-0.001, 2, false, false, "0.00"}, Case{0.125, 3, false, true, "0.125"}}) {
        NumberFormat f;
        f.decimals = c.dec;
        f.thousands = c.thousands;
        f.blank_zero = c.blank_zero;
        EXPECT_EQ(format_number(c.v, f), c.out) << c.v;
    }
}

// One layout that uses the page header, a group with header and footer, the detail band and the
// summary together. The group key is an expression, the first letter of kind, so a1 and a2 share a
// group. The quantity sum has a format of its own in the group footer and none in the summary,
// which shows both ways of choosing the decimals.
const char* grouped_layout = R"J({
  "page": {"size": "A5", "margins": [10, 10, 10, 10]},
  "page_header": {"height": 10, "items": [
    {"text": "목록", "x": 0, "y": 0, "w": 50, "h": 5},
    {"ldata": 1, "x": 50, "y": 0, "w": 50, "h": 5},
    {"page": "number", "x": 100, "y": 0, "w": 10, "h": 5, "align": "right"},
    {"page": "count", "prefix": "/", "x": 110, "y": 0, "w": 10, "h": 5}]},
  "groups": [{"on": "left(kind,1)",
    "header": {"height": 6, "items": [{"field": "left(kind,1)", "prefix": "G ", "x": 0, "y": 0, "w": 20, "h": 5}]},
    "footer": {"height": 6, "items": [
      {"sum": "qty", "prefix": "sum ", "x": 0, "y": 0, "w": 40, "h": 5, "format": {"decimals": 1, "thousands": true}},
      {"rows": true, "suffix": " rows", "x": 40, "y": 0, "w": 20, "h": 5}]}}],
  "detail": {"height": 5, "items": [
    {"field": "name", "x": 0, "y": 0, "w": 40, "h": 5},
    {"field": "qty", "x": 40, "y": 0, "w": 20, "h": 5, "align": "right"},
    {"field": "kind+name", "x": 60, "y": 0, "w": 40, "h": 5},
    {"text": "!", "x": 100, "y": 0, "w": 5, "h": 5, "when": {"field": "flag"}}]},
  "summary": {"height": 6, "items": [
    {"sum": "qty", "prefix": "total ", "x": 0, "y": 0, "w": 40, "h": 5},
    {"text": "combined", "x": 40, "y": 0, "w": 30, "h": 5, "when": {"pdata": [1, 10]}},
    {"text": "single", "x": 70, "y": 0, "w": 30, "h": 5, "unless": {"pdata": [1, 10]}}]}
})J";

// The names carry trailing blanks, as stored character fields do, and the kinds a1, a2, b1 make
// two groups of two rows and one row. QTY declares three decimals, which a cell without a format
// of its own takes over. The flag is set in the second row alone, so the conditional "!" must
// appear once.
RowSet sample_rows() {
    return rows_of({{"NAME", 'C', 0}, {"KIND", 'C', 0}, {"QTY", 'N', 3}, {"FLAG", 'L', 0}},
                   {{K("쌀      "), "a1", 1000.5, false},
                    {K("보리    "), "a2", 0.25, true},
                    {"salt    ", "b1", 2.0, false}});
}

// Group a sums 1000.5 + 0.25 = 1000.75, which its one-decimal format shows as 1,000.8. The summary
// adds 2.0 to reach 1002.75 and prints it with the field's three decimals. The group sum therefore
// starts again for b while the total runs on.
TEST(Compose, GroupsDetailAndSummaryInOrder) {
    Layout l = parse_layout(grouped_layout);
    PrintValues v;
    v.ldata = K("한빛초등학교");
    // The summary has two texts with opposite conditions on this value, so exactly one of them may
    // print: "combined" when it is true, "single" when it is not.
    v.pdata(1, 10) = true;
    Document d = compose(l, sample_rows(), v);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.width, 148);
    EXPECT_EQ(texts(d.pages[0]),
              (std::vector<std::string>{"목록",        "한빛초등학교", "1",
                                        "/1",          "G a",          "쌀",
                                        "1000.500",    "a1쌀",         "보리",
                                        "0.250",       "a2보리",       "!",
                                        "sum 1,000.8", "2 rows",       "G b",
                                        "salt",        "2.000",        "b1salt",
                                        "sum 2.0",     "1 rows",       "total 1002.750",
                                        "combined"}));
    // Bands stack from the top margin down.
    const auto& ops = d.pages[0].ops;
    // The first four operations are the page header at the 10 mm margin. The group header follows
    // at 10 + 10 = 20, and its 6 mm put the first detail row at 26.
    EXPECT_DOUBLE_EQ(ops[0].y, 10);
    EXPECT_DOUBLE_EQ(ops[4].y, 20);  // group header below the 10 mm page header
    EXPECT_DOUBLE_EQ(ops[5].y, 26);
    EXPECT_DOUBLE_EQ(ops[5].x, 10);
}

// A number used as a condition holds when it is not zero. The ids 0, 2, 0 therefore give line,
// box, line: "unless" draws for the zeros and "when" for the 2.
TEST(Compose, LinesAndBoxesFollowTheirConditions) {
    Layout l = parse_layout(R"J({
      "page": {"size": "A4", "margins": [10, 10, 10, 10]},
      "detail": {"height": 5, "items": [
        {"line": [0, 5, 100, 5], "unless": {"field": "id"}},
        {"box": [0, 0, 100, 5], "when": {"field": "id"}}]}
    })J");
    Document d = compose(l, rows_of({{"ID", 'N', 0}}, {{0.0}, {2.0}, {0.0}}), PrintValues{});
    std::vector<DrawOp::Kind> kinds;
    for (const auto& op : d.pages.at(0).ops) kinds.push_back(op.kind);
    EXPECT_EQ(kinds, (std::vector<DrawOp::Kind>{DrawOp::Kind::line, DrawOp::Kind::box,
                                                DrawOp::Kind::line}));
}

// Page 1 must already say "of 2", although the number of pages is known only once the last row has
// been placed. Fifty rows fill both pages exactly, so a third page would mean that the break came
// one row too early or after the last row.
TEST(Compose, PagesBreakAndCountThemselves) {
    Layout l = parse_layout(R"J({
      "page": {"size": "A4", "margins": [10, 10, 10, 10]},
      "page_header": {"height": 20, "items": [
        {"page": "number", "prefix": "p", "x": 0, "y": 0, "w": 10, "h": 5},
        {"page": "count", "prefix": "of ", "x": 10, "y": 0, "w": 20, "h": 5}]},
      "page_footer": {"height": 7, "items": [{"text": "foot", "x": 0, "y": 0, "w": 10, "h": 5}]},
      "detail": {"height": 10, "items": [{"field": "n", "x": 0, "y": 0, "w": 10, "h": 5}]}
    })J");
    std::vector<std::vector<Cell>> rows;
    for (int i = 1; i <= 50; ++i) rows.push_back({static_cast<double>(i)});
    Document d = compose(l, rows_of({{"N", 'N', 0}}, rows), PrintValues{});
    // 297 - 10 - 10 - 20 - 7 = 250 mm of body: 25 rows a page.
    ASSERT_EQ(d.pages.size(), 2u);
    // Two header texts come first, so row n of page 1 sits at index n + 1: row 1 at index 2 and
    // row 25 at index 26. The footer is drawn after the rows and closes the list.
    EXPECT_EQ(texts(d.pages[0]).front(), "p1");
    EXPECT_EQ(texts(d.pages[0])[1], "of 2");
    EXPECT_EQ(texts(d.pages[0])[2], "1");
    EXPECT_EQ(texts(d.pages[0])[26], "25");
    EXPECT_EQ(texts(d.pages[0]).back(), "foot");
    EXPECT_EQ(texts(d.pages[1])[2], "26");
    // The footer sits at the bottom margin.
    EXPECT_DOUBLE_EQ(d.pages[0].ops.back().y, 297 - 10 - 7);
}

// The break comes before a group header, but the first group must not leave an empty page ahead of
// it: the keys a, b and c make three pages and not four. The two rows of a stay together because
// the key does not change between them.
TEST(Compose, GroupHeaderCanStartANewPage) {
    Layout l = parse_layout(R"J({
      "groups": [{"on": "k", "header": {"height": 5, "page_break": true,
                   "items": [{"field": "k", "x": 0, "y": 0, "w": 10, "h": 5}]}}],
      "detail": {"height": 5, "items": [{"field": "n", "x": 0, "y": 0, "w": 10, "h": 5}]}
    })J");
    RowSet r =
        rows_of({{"K", 'C', 0}, {"N", 'C', 0}}, {{"a", "1"}, {"a", "2"}, {"b", "3"}, {"c", "4"}});
    Document d = compose(l, r, PrintValues{});
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(texts(d.pages[0]), (std::vector<std::string>{"a", "1", "2"}));
    EXPECT_EQ(texts(d.pages[2]), (std::vector<std::string>{"c", "4"}));
}

// Header and first row need 4 + 5 = 9 mm together, so both must move to page 2. Checking the whole
// text of that page shows that the header went along and was not printed twice.
TEST(Compose, AGroupHeaderIsNotLeftAloneAtThePageFoot) {
    // A5: 210 - 20 margins = 190 mm; a header and 36 rows fill 184 mm, leaving 6 mm:
    // room for the next header (4 mm) but not for it and its first row.
    Layout l = parse_layout(R"J({
      "page": {"size": "A5", "margins": [10, 10, 10, 10]},
      "groups": [{"on": "k", "header": {"height": 4,
                   "items": [{"field": "k", "x": 0, "y": 0, "w": 10, "h": 4}]}}],
      "detail": {"height": 5, "items": [{"field": "n", "x": 0, "y": 0, "w": 10, "h": 5}]}
    })J");
    std::vector<std::vector<Cell>> rows;
    for (int i = 0; i < 36; ++i) rows.push_back({std::string("a"), std::to_string(i)});
    rows.push_back({std::string("b"), std::string("first of b")});
    Document d = compose(l, rows_of({{"K", 'C', 0}, {"N", 'C', 0}}, rows), PrintValues{});
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(texts(d.pages[1]), (std::vector<std::string>{"b", "first of b"}));
}

// Text as a fixed-pitch printer would set it: 2 mm a byte, 4 mm a line.
double fixed_pitch(const std::string& text, const FontSpec&, double width) {
    // A width of 20 mm holds ten bytes a line, and the division below rounds up: 25 bytes take
    // three lines, or 12 mm. An empty text measures 0 mm. Widths under 2 mm would make the divisor
    // zero, so cells measured with this function must be wider.
    const auto per_line = static_cast<std::size_t>(width / 2);
    return 4.0 * static_cast<double>((text.size() + per_line - 1) / per_line);
}

// The band is 6 mm high and its text cells 4 mm, which leaves 2 mm of spacing that stays when a
// row grows. A row gains what its tallest visible growing cell needs beyond the layout's height:
// 12 - 4 = 8 mm for three lines, so that row is 14 mm tall.
TEST(Compose, CellsThatGrowMakeTheirRowAsTallAsTheirText) {
    // A5: 190 mm of body. The key cell keeps its height; the text cell wraps
    // ten bytes a line; the note cell, shown only when flagged, grows too.
    Layout l = parse_layout(R"J({
      "page": {"size": "A5", "margins": [10, 10, 10, 10]},
      "detail": {"height": 6, "items": [
        {"field": "k", "x": 0, "y": 1, "w": 20, "h": 4},
        {"field": "t", "x": 20, "y": 1, "w": 20, "h": 4, "wrap": true, "grow": true},
        {"field": "note", "x": 40, "y": 1, "w": 20, "h": 4, "wrap": true, "grow": true,
         "when": {"field": "f"}}]}
    })J");
    const std::vector<RowSet::Field> fields = {
        {"K", 'C', 0}, {"T", 'C', 0}, {"F", 'L', 0}, {"NOTE", 'C', 0}};
    // Values follow the order of the field list, where the flag stands before the note. With its
    // default of false the note cell is hidden, whatever text it holds.
    auto row = [](const std::string& k, const std::string& t, bool f = false,
                  const std::string& note = "") {
        return std::vector<Cell>{k, t, f, note};
    };
    const std::string three_lines(25, 'x'), huge(1000, 'y');
    struct Case {
        const char* what;
        std::vector<std::vector<Cell>> rows;
        // Per row: page, top of the row, height of the text cell.
        std::vector<std::tuple<std::size_t, double, double>> placed;
    };
    // In the first case the rows start at 10, then 10 + 6 = 16, then 16 + 14 = 30. The huge note
    // would need 400 mm: hidden it adds nothing, and shown it fills page 1 alone, so the next row
    // begins at the top of page 2.
    const std::vector<Case> cases = {
        {"one line keeps the band's height; three lines make the row 8 mm taller",
         {row("a", "short"), row("b", three_lines), row("c", "")},
         {{0, 10, 4}, {0, 16, 12}, {0, 30, 4}}},
        {"a hidden cell does not count",
         {row("a", "x", false, huge), row("b", "x")},
         {{0, 10, 4}, {0, 16, 4}}},
        {"a text taller than a page body is cut to the page",
         {row("a", "x", true, huge), row("b", "x")},
         {{0, 10, 4}, {1, 10, 4}}},
    };
    for (const Case& c : cases) {
        Document d = compose(l, rows_of(fields, c.rows), PrintValues{}, fixed_pitch);
        std::size_t r = 0;
        for (std::size_t p = 0; p < d.pages.size(); ++p) {
            const auto& ops = d.pages[p].ops;
            // The text cell is read as the operation after the key cell, so the loop stops one
            // short of the end. This relies on an empty text still being drawn as an operation, as
            // in row c of the first case.
            for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
                if (ops[i].x != 10) continue;  // the key cell starts each row
                ASSERT_LT(r, c.placed.size()) << c.what;
                const auto [page, top, height] = c.placed[r];
                EXPECT_EQ(p, page) << c.what << ", row " << r;
                EXPECT_DOUBLE_EQ(ops[i].y, top + 1) << c.what << ", row " << r;
                EXPECT_DOUBLE_EQ(ops[i].h, 4) << c.what << ", row " << r;
                EXPECT_DOUBLE_EQ(ops[i + 1].h, height) << c.what << ", row " << r;
                ++r;
            }
        }
        // Catches rows that were never drawn, which the checks inside the loop would miss.
        EXPECT_EQ(r, c.placed.size()) << c.what;
    }
    Document tall =
        compose(l, rows_of(fields, {row("a", "x", true, huge)}), PrintValues{}, fixed_pitch);
    EXPECT_DOUBLE_EQ(tall.pages[0].ops[2].h, 188);  // 190 mm of band less its spacing

    // A grown row that no longer fits goes to the next page whole: 30 rows
    // of 6 mm leave 10 mm, too little for a row of 14 mm.
    std::vector<std::vector<Cell>> many(30, row("k", "x"));
    many.push_back(row("last", three_lines));
    Document d = compose(l, rows_of(fields, many), PrintValues{}, fixed_pitch);
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(texts(d.pages[1]).front(), "last");
    // Without a measure every cell keeps the height the layout gives it.
    d = compose(l, rows_of(fields, many), PrintValues{});
    // At their plain height the 31 rows take 31 * 6 = 186 mm of the 190, so the same data now fits
    // on one page.
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(d.pages[0].ops.back().h, 4);

    // A cell may grow only if it also wraps. Here "wrap" is missing, and the layout is refused
    // while it is being parsed.
    EXPECT_EQ(error_code_of([] {
                  parse_layout(R"J({"detail": {"height": 5, "items": [
                    {"field": "t", "x": 0, "y": 0, "w": 5, "h": 5, "grow": true}]}})J");
              }),
              xbase::errc::invalid_argument);
}

// Without rows there is no group to open or close, so its header and footer vanish while the page
// header and the summary still print. The total keeps the three decimals of QTY, which is why the
// fields are passed even with no rows. The value at 1, 10 is unset and counts as false, so
// "single" prints.
TEST(Compose, NoRowsStillGivesOnePage) {
    Layout l = parse_layout(grouped_layout);
    Document d = compose(l, rows_of(sample_rows().fields, {}), PrintValues{});
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(texts(d.pages[0]),
              (std::vector<std::string>{"목록", "", "1", "/1", "total 0.000", "single"}));
}

// A text under a number format is read as a number first: " 12.26" becomes 12.3, and the value "
// 1234.70" becomes 1,235. Without a format the same field prints as text with its outer blanks
// removed. " 0    " is thus empty in the first column and "0" in the third.
TEST(Compose, BlankWhenZeroAndTextsAsNumbers) {
    Layout l = parse_layout(R"J({"detail": {"height": 5, "items": [
      {"field": "t", "x": 0, "y": 0, "w": 20, "h": 5, "format": {"decimals": 1, "blank_zero": true}},
      {"pdata": [3, 5], "x": 20, "y": 0, "w": 20, "h": 5, "format": {"decimals": 0, "thousands": true}},
      {"field": "t", "x": 40, "y": 0, "w": 20, "h": 5, "align": "center"}]}})J");
    PrintValues v;
    v.pdata(3, 5) = std::string("   1234.70");
    Document d = compose(l, rows_of({{"T", 'C', 0}}, {{" 0    "}, {" 12.26"}, {"      "}}), v);
    EXPECT_EQ(texts(d.pages[0]), (std::vector<std::string>{"", "1,235", "0", "12.3", "1,235",
                                                           "12.26", "", "1,235", ""}));
}

// A text used as a condition holds when it is not empty. The trim matters, because the unmarked
// rows store a blank and not an empty text.
TEST(Compose, BoxesAndLinesShowOnlyWhenTheirConditionHolds) {
    Layout l = parse_layout(R"J({"detail": {"height": 5, "items": [
      {"box": [0, 0, 50, 5], "fill": "#c0c0c0", "when": {"field": "trim(mark)"}},
      {"line": [0, 5, 50, 5], "unless": {"field": "trim(mark)"}}]}})J");
    Document d = compose(l, rows_of({{"MARK", 'C', 0}}, {{" "}, {"*"}, {" "}}), PrintValues{});
    std::vector<DrawOp::Kind> kinds;
    for (const auto& op : d.pages[0].ops) kinds.push_back(op.kind);
    EXPECT_EQ(kinds, (std::vector<DrawOp::Kind>{DrawOp::Kind::line, DrawOp::Kind::box,
                                                DrawOp::Kind::line}));
}

// Faults show up at two moments. Malformed JSON, missing sizes and wrong value types fail in
// parse_layout, while page sizes, band heights and field names are checked in compose.
TEST(Compose, FaultsInALayoutAreReported) {
    PrintValues v;
    EXPECT_EQ(error_code_of([] { parse_layout("{ not json"); }), xbase::errc::invalid_argument);
    EXPECT_EQ(error_code_of([] { parse_layout(R"J({"detail": {"items": [{"text": "x"}]}})J"); }),
              xbase::errc::invalid_argument);  // no size
    // An unknown page size gets through parsing, hence the 0, and is refused by the compose call
    // that follows, even with no rows to place.
    EXPECT_EQ(error_code_of([] { parse_layout(R"J({"page": {"size": "A9"}})J"); }), 0);
    EXPECT_EQ(
        error_code_of([&] { compose(parse_layout(R"J({"page": {"size": "A9"}})J"), RowSet{}, v); }),
        xbase::errc::invalid_argument);
    EXPECT_EQ(error_code_of(
                  [&] { compose(parse_layout(R"J({"detail": {"height": 400}})J"), RowSet{}, v); }),
              xbase::errc::invalid_argument);
    EXPECT_EQ(error_code_of([] {
                  parse_layout(R"J({"detail": {"height": 5, "items": [{"text": "x", "x": 0, "y": 0,
                      "w": 5, "h": 5, "when": {"field": "id", "equals": 1}}]}})J");
              }),
              xbase::errc::invalid_argument);  // equals takes a text
    // The layout parses because field names can be checked only against the rows it is later
    // given.
    Layout missing_field = parse_layout(
        R"J({"detail": {"height": 5, "items": [{"field": "nosuch", "x": 0, "y": 0, "w": 5, "h": 5}]}})J");
    EXPECT_EQ(error_code_of([&] {
                  compose(missing_field, rows_of({{"A", 'C', 0}}, {{"x"}}), v);
              }),
              xbase::errc::field_not_found);
}

// The name is matched without regard to case, and folders are searched in the order given. The
// file in b is found while a is empty, and loses to the one in a as soon as that exists.
TEST(LayoutFiles, FoundByNameOnlyInsideTheirFolders) {
    printrunner_test::TempFolder a, b;
    printrunner_test::write_bytes(b.path() / "PrnLc.JSON", "{}");
    EXPECT_EQ(find_layout("prnlc", {a.path(), b.path()}), b.path() / "PrnLc.JSON");
    printrunner_test::write_bytes(a.path() / "prnlc.json", "{}");
    EXPECT_EQ(find_layout("prnlc", {a.path(), b.path()}), a.path() / "prnlc.json");
    // A well-formed name that no folder holds gives file_missing, a different code from the one
    // for a malformed name.
    EXPECT_EQ(error_code_of([&] {
                  find_layout("sfrep4", {a.path(), b.path()});
              }),
              xbase::errc::file_missing);
    // The name must be a bare one. Even "prnlc.json", which exists in the folder by now, is
    // refused because the caller may not give the extension.
    for (const char* bad : {"../prnlc", "/etc/passwd", "a\\b", "..", "", "prnlc.json", "c:x"})
        EXPECT_EQ(error_code_of([&] { find_layout(bad, {a.path()}); }),
                  xbase::errc::invalid_argument)
            << bad;
}

}  // namespace
}  // namespace printrunner
