// The table engine on its own: header bytes, rows, numbers, Hangul widths,
// navigation, memos and the whole-table operations.

#include "xbase/table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "support/scratch.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"

using namespace xbase;
using testsupport::read_file;
using testsupport::error_code;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// Each byte is cast to uint8_t before it is widened, since plain char may be signed and a byte of
// 0x80 or more would otherwise spread its sign bits over the upper ones. The index is not checked,
// so the caller must know that at + 3 lies inside the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}
// The memo file keeps its numbers high byte first, unlike the table header, so the two readers are
// not interchangeable: the bytes 00 00 00 08 are 8 here and 0x08000000 through le32.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}
// The shift is done in int after promotion; the outer cast brings the result back to 16 bits.
std::uint16_t le16(const std::string& s, std::size_t at) {
    return std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}

// Several tests compute file offsets from this layout. A row starts with one deletion byte, so
// name is at 1, amt at 11, note at 19, pic at 23 and the row is 27 bytes long. A change of width
// or order here breaks the literal 27, 19 and 263-based sums below.
const Structure kNotes = {
    {"name", 'C', 10, 0}, {"amt", 'N', 8, 2}, {"note", 'M', 4, 0}, {"pic", 'G', 4, 0}};

class TableTest : public ::testing::Test {
protected:
    // The switch belongs to the whole program, not to a table, so it is set before and after each
    // test: some tests turn it off and one ends with it off.
    void SetUp() override { set_deleted_hidden(true); }
    void TearDown() override { set_deleted_hidden(true); }
    // Creates the table without leaving it open, so that the test can choose the open mode itself.
    // With an M or G field in s a memo file appears beside it.
    fs::path make(const std::string& name, const Structure& s) {
        fs::path p = dir / (name + ".dbf");
        Table::create(p, s);
        return p;
    }
    // gtest builds a new fixture object for each test, so tests do not share this member and may
    // reuse file names.
    ScratchDir dir;
};

}  // namespace

// Checks the file byte by byte instead of through Table, so that an error made alike in writing
// and reading cannot hide.
TEST_F(TableTest, CreateWritesTheVisualFoxProHeader) {
    fs::path p = make("notes", kNotes);
    std::string h = read_file(p);
    // 32 bytes of header, 32 for each of the 4 fields, the 0x0D terminator and a 263-byte zero
    // area: 424. The empty file is one byte longer because of the 0x1A end mark.
    const std::size_t hl = 32 + 32 * 4 + 1 + 263;
    ASSERT_EQ(h.size(), hl + 1);
    EXPECT_EQ(std::uint8_t(h[0]), 0x30);
    EXPECT_EQ(le32(h, 4), 0u);
    EXPECT_EQ(le16(h, 8), hl);
    EXPECT_EQ(le16(h, 10), 1 + 10 + 8 + 4 + 4);
    EXPECT_EQ(std::uint8_t(h[28]), 0x02);  // has a memo file, no structural index
    EXPECT_EQ(std::uint8_t(h[29]), 0x79);
    // The length is given because the literal holds a NUL that a plain conversion would stop at.
    // The name was passed in lower case and is stored in upper case.
    EXPECT_EQ(std::string(h.data() + 32, 5), std::string("NAME\0", 5));
    EXPECT_EQ(h[32 + 11], 'C');
    // Bytes 12 to 15 of a field entry give the field's offset in the row. The first is 1, behind
    // the deletion byte; the next is 1 + 10 = 11.
    EXPECT_EQ(le32(h, 32 + 12), 1u);
    EXPECT_EQ(h[64 + 11], 'N');
    EXPECT_EQ(le32(h, 64 + 12), 11u);
    EXPECT_EQ(std::uint8_t(h[64 + 16]), 8);
    EXPECT_EQ(std::uint8_t(h[64 + 17]), 2);
    EXPECT_EQ(h[96 + 11], 'M');
    EXPECT_EQ(std::uint8_t(h[96 + 16]), 4);
    EXPECT_EQ(h[32 + 32 * 4], 0x0D);
    EXPECT_EQ(h.substr(32 + 32 * 4 + 1, 263), std::string(263, '\0'));
    EXPECT_EQ(h.back(), 0x1A);

    // The empty memo file is a 512-byte header. With 64-byte blocks that header takes up blocks 0
    // to 7, so the first free one is 512 / 64 = 8.
    std::string m = read_file(dir / "notes.fpt");
    ASSERT_EQ(m.size(), 512u);
    EXPECT_EQ(be32(m, 0), 8u);  // next free block
    EXPECT_EQ(std::uint8_t(m[6]) << 8 | std::uint8_t(m[7]), 64);

    {
        // The inner scope closes the table, so its rows and header count are on disk before the
        // file is read again.
        auto t = Table::open(p, OpenMode::exclusive);
        t->append_blank();
        t->replace("name", "abc");
        t->append_blank();
    }
    h = read_file(p);
    // 1 + 10 + 8 + 4 + 4. Two rows make 424 + 54 + 1 = 479 bytes, with the end mark moved behind
    // the last row.
    const std::size_t rl = 27;
    ASSERT_EQ(h.size(), hl + 2 * rl + 1);
    EXPECT_EQ(le32(h, 4), 2u);
    // The leading blank is the deletion byte of a live row; the value follows, padded with blanks
    // to its 10 bytes.
    EXPECT_EQ(h.substr(hl, 11), " abc       ");
    EXPECT_EQ(h.substr(hl + 11, 8), std::string(8, ' '));   // blank N
    EXPECT_EQ(h.substr(hl + 19, 8), std::string(8, '\0'));  // memo pointers 0
    EXPECT_EQ(h.back(), 0x1A);

    // Without M or G fields there is no memo file and no memo flag.
    fs::path q = make("plain", {{"a", 'C', 1, 0}});
    EXPECT_FALSE(fs::exists(dir / "plain.fpt"));
    EXPECT_EQ(read_file(q)[28], 0);
}

TEST_F(TableTest, StructureAndFieldLookupIgnoreCase) {
    fs::path p = make("s", kNotes);
    auto t = Table::open(p);
    EXPECT_EQ(t->field_index("NaMe"), 0);
    EXPECT_EQ(t->field_index("PIC"), 3);
    // An unknown name is an ordinary answer of -1 here, while reading or replacing such a field
    // raises field_not_found.
    EXPECT_EQ(t->field_index("nope"), -1);
    EXPECT_EQ(t->field(1).name, "AMT");
    Structure s = t->structure();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].type, 'N');
    EXPECT_EQ(s[1].width, 8);
    EXPECT_EQ(s[1].decimals, 2);
    EXPECT_EQ(s[2].width, 4);
    EXPECT_EQ(error_code([&] { (void)t->str("nope"); }), errc::field_not_found);
    EXPECT_EQ(error_code([&] { t->replace("nope", "x"); }), errc::field_not_found);
    EXPECT_EQ(t->code_page_mark(), 0x79);

    struct Bad {
        Structure s;
    };
    // In order: empty name, 11 characters, a blank in the name, width 0, C wider than 254, N wider
    // than 20, no room for a digit before the point (4 bytes less 3 decimals and the point),
    // unknown type, names equal but for case, and no fields at all.
    const Bad bad[] = {
        {{{"", 'C', 1, 0}}},
        {{{"elevenchars", 'C', 1, 0}}},
        {{{"a b", 'C', 1, 0}}},
        {{{"x", 'C', 0, 0}}},
        {{{"x", 'C', 255, 0}}},
        {{{"x", 'N', 21, 0}}},
        {{{"x", 'N', 4, 3}}},
        {{{"x", 'Z', 4, 0}}},
        {{{"x", 'C', 1, 0}, {"X", 'C', 1, 0}}},
        {{}},
    };
    for (const auto& b : bad)
        EXPECT_EQ(error_code([&] { Table::create(dir / "bad.dbf", b.s); }), errc::invalid_argument);
}

TEST(Numbers, FormatRightAlignedWithDecimals) {
    struct Case {
        double v;
        int w, d;
        const char* text;  // nullptr: overflow
    };
    // Rounding works on the decimal value and goes away from zero: 2.675 and 1.005 are stored in
    // binary slightly below the half, yet give 2.68 and 1.01. A value that rounds to zero loses
    // its minus sign. The width is tested after rounding, so 99.95 becomes 100.0, five characters,
    // and overflows width 4. When just the leading zero is too much it is dropped, as in .50.
    const Case cases[] = {
        {12.5, 8, 2, "   12.50"},
        {-12.5, 8, 2, "  -12.50"},
        {0, 8, 2, "    0.00"},
        {-0.001, 8, 2, "    0.00"},
        {2.675, 8, 2, "    2.68"},
        {-2.675, 8, 2, "   -2.68"},
        {0.125, 5, 2, " 0.13"},
        {1.005, 6, 2, "  1.01"},
        {99999.994, 8, 2, "99999.99"},
        {99999.995, 8, 2, nullptr},
        {123456, 6, 0, "123456"},
        {1234567, 6, 0, nullptr},
        {-99999, 6, 0, "-99999"},
        {-100000, 6, 0, nullptr},
        {0.5, 2, 0, " 1"},
        {-0.5, 3, 0, " -1"},
        {1.5, 1, 0, "2"},
        {0.5, 3, 2, ".50"},
        {12345.12345, 10, 5, nullptr},
        {1234.12345, 10, 5, "1234.12345"},
        {0.1234567, 10, 5, "   0.12346"},
        {42, 4, 1, "42.0"},
        {1e300, 20, 0, nullptr},
        {std::nan(""), 5, 0, nullptr},
        {99.95, 4, 1, nullptr},
        {99.94, 4, 1, "99.9"},
    };
    for (const auto& c : cases) {
        char out[32];
        bool ok = format_number(c.v, c.w, c.d, out);
        // The text is taken by width, so the check does not depend on a terminating NUL in the
        // buffer.
        std::string got(out, static_cast<std::size_t>(c.w));
        if (c.text) {
            EXPECT_TRUE(ok) << c.v;
            EXPECT_EQ(got, c.text) << c.v;
        } else {
            EXPECT_FALSE(ok) << c.v;
            // On overflow the function reports false and also fills the whole width with
            // asterisks; the table turns that result into an error and keeps the old text.
            EXPECT_EQ(got, std::string(static_cast<std::size_t>(c.w), '*')) << c.v;
        }
    }
}

TEST(Numbers, ParseLikeVal) {
    struct Case {
        const char* text;
        double v;
    };
    // Leading blanks are skipped and the longest numeric start counts; the rest is ignored. An
    // exponent needs digits, so "1e" is 1 while "1e3" is 1000. Text without a number gives 0, also
    // a field full of asterisks.
    const Case cases[] = {
        {"", 0},
        {"      ", 0},
        {"  12.50", 12.5},
        {"-3", -3},
        {"  -0.25", -0.25},
        {"+7", 7},
        {"12abc", 12},
        {"1.2.3", 1.2},
        {"abc", 0},
        {"-", 0},
        {".5", 0.5},
        {"1e3", 1000},
        {"1e", 1},
        {"2E-2x", 0.02},
        {" 1 2", 1},
        {"0000123", 123},
        {"12345678901234567890", 12345678901234567890.0},
        {"********", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(parse_val(c.text), c.v) << c.text;
    // Leading NUL bytes are skipped like blanks. The explicit length 4 keeps them in the view,
    // which would be empty if built from the bare literal.
    EXPECT_DOUBLE_EQ(parse_val(std::string_view("\0\0 5", 4)), 5);
}

TEST_F(TableTest, NumericFieldsThroughTheTable) {
    fs::path p = make("n", {{"a", 'N', 8, 2}, {"b", 'N', 4, 0}, {"c", 'C', 6, 0}});
    auto t = Table::open(p);
    t->append_blank();
    // A new row holds blanks in its N fields, and blanks read as 0.
    EXPECT_EQ(t->num("a"), 0);
    t->replace("a", -12.5);
    EXPECT_EQ(t->str("a"), "  -12.50");
    EXPECT_DOUBLE_EQ(t->num("a"), -12.5);
    t->replace("a", std::string_view(" 3.456xyz"));  // parsed like VAL, then formatted
    EXPECT_EQ(t->str("a"), "    3.46");
    t->replace("b", 42.0);
    // 12345 needs five bytes and the field has four.
    EXPECT_EQ(error_code([&] { t->replace("b", 12345.0); }), errc::numeric_overflow);
    EXPECT_EQ(t->str("b"), "  42");  // refused: never '*' nor a cut value
    EXPECT_EQ(error_code([&] { t->replace("c", 1.0); }), errc::type_mismatch);
    // The refused number left the field as it was; text is the way to fill a C field. Reading it
    // with num then parses the text, so the trailing x is ignored.
    t->replace("c", "  42x");
    EXPECT_DOUBLE_EQ(t->num("c"), 42);
}

// One rule for every numeric write: a value that does not fit its field's
// width and decimals (or an integer field's range) raises 39 and the field
// keeps what it held, in memory and on disk; one that fits is stored.
TEST_F(TableTest, ANumberThatDoesNotFitItsFieldIsRefused) {
    fs::path p = make("fit", {{"amount", 'N', 14, 2},
                              {"mass", 'N', 10, 5},
                              {"small", 'N', 8, 2},
                              {"count", 'I', 4, 0}});
    // A null text means that the value is tried as a number alone. A null stored goes with fits ==
    // false, where the earlier content is what is compared.
    struct Case {
        const char* field;
        double value;
        const char* text;  // the same value written as text, when given
        bool fits;
        const char* stored;  // what the field then holds
    };
    // The width covers sign, digits, point and decimals. In amount, 12345678901.00 takes exactly
    // 14 bytes, and the same number with a minus needs 15. 10000.50000 needs 11 of the 10 bytes in
    // mass. The integer field takes a signed 32-bit range, so 3e9 is beyond it and -2147483648 is
    // its lowest value.
    const Case cases[] = {
        {"amount", 123456789012.0, "123456789012", false, nullptr},  // 15 bytes with its decimals
        {"amount", 12345678901.0, "12345678901", true, "12345678901.00"},
        {"amount", -1234567890.12, nullptr, true, "-1234567890.12"},
        {"amount", -12345678901.0, nullptr, false, nullptr},
        {"mass", 10000.5, "10000.5", false, nullptr},  // a unit ratio of 10,000
        {"mass", 9999.5, nullptr, true, "9999.50000"},
        {"small", 99999.994, nullptr, true, "99999.99"},
        {"small", 99999.995, nullptr, false, nullptr},  // rounds to 100000.00
        {"count", 3e9, "3000000000", false, nullptr},
        {"count", -2147483648.0, nullptr, true, "-2147483648"},
    };
    // Both open modes are run, because rows reach the disk at different times in them. The second
    // pass appends its own row to the same table.
    for (bool shared : {true, false}) {
        auto t = Table::open(p, shared ? OpenMode::shared : OpenMode::exclusive);
        t->append_blank();
        // Gives each field a known value that must still be there after all the cases.
        for (const char* f : {"amount", "mass", "small", "count"}) t->replace(f, 1.0);
        t->commit();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
            const std::string before = t->str(c.field);
            // The second round writes the same value as text, which must meet the same limit as
            // the number.
            for (int as_text = 0; as_text < (c.text ? 2 : 1); ++as_text) {
                const int code = error_code([&] {
                    if (as_text)
                        t->replace(c.field, std::string_view(c.text));
                    else
                        t->replace(c.field, c.value);
                });
                if (c.fits) {
                    EXPECT_EQ(code, 0);
                    EXPECT_EQ(xbase::trim(t->str(c.field)), c.stored);
                    // Puts the old value back after a write that fitted, so that the next case and
                    // the final check on disk start from 1 again.
                    t->replace(c.field, std::string_view(xbase::trim(before)));
                } else {
                    EXPECT_EQ(code, errc::numeric_overflow);
                    EXPECT_EQ(t->str(c.field), before);
                }
            }
        }
        // Closes the table before it is opened anew: the values read next come from the file, and
        // the exclusive pass would otherwise block the second open.
        t.reset();
        auto r = Table::open(p);
        // The row of this pass is the last one; on the second pass the first row belongs to the
        // shared run.
        r->go_bottom();
        EXPECT_EQ(r->num("amount"), 1.0);
        EXPECT_EQ(r->num("mass"), 1.0);
        EXPECT_EQ(r->str("small"), "    1.00");
    }
}

TEST_F(TableTest, HangulIsNeverCutInHalf) {
    fs::path p = make("k", {{"c20", 'C', 20, 0}, {"c5", 'C', 5, 0}, {"c3", 'C', 3, 0}});
    auto t = Table::open(p);
    t->append_blank();
    std::string ten;
    // A Hangul syllable takes two bytes in code page 949, so ten of them fill the 20-byte field
    // exactly.
    for (int i = 0; i < 10; ++i) ten += to_cp949("가");
    t->replace("c20", ten);
    EXPECT_EQ(t->str("c20"), ten);
    // Here the byte too many is a character of its own, so it is dropped and all ten syllables
    // stay.
    t->replace("c20", ten + "x");
    EXPECT_EQ(t->str("c20"), ten);
    t->replace("c20", "A" + ten);  // 21 bytes: the tenth syllable does not fit
    EXPECT_EQ(t->str("c20"), "A" + ten.substr(0, 18) + " ");
    // Six bytes for a field of five: two whole syllables take four, and the last byte is a blank
    // instead of half a syllable.
    t->replace("c5", to_cp949("홍길동"));
    EXPECT_EQ(t->str("c5"), to_cp949("홍길") + " ");
    t->replace("c3", "A" + to_cp949("홍길"));
    EXPECT_EQ(t->str("c3"), "A" + to_cp949("홍"));
    t->replace("c3", to_cp949("똠") + "x");  // trail byte 'c' is not a character of its own
    EXPECT_EQ(t->str("c3"), to_cp949("똠") + "x");
    // The syllable would begin in the last byte of the field. Its first half alone would be broken
    // text, so a blank takes its place.
    t->replace("c3", "xy" + to_cp949("똠"));
    EXPECT_EQ(t->str("c3"), "xy ");
}

TEST_F(TableTest, NavigationDeletedRowsAndFilter) {
    fs::path p = make("nav", {{"v", 'N', 3, 0}});
    auto t = Table::open(p);
    // An empty table is at both ends at once, and the record number at end of file is the row
    // count plus one, here 1.
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1u);
    EXPECT_EQ(t->str("v"), "   ");  // blank at end of file
    for (int i = 1; i <= 5; ++i) {
        t->append_blank();
        t->replace("v", double(i));
    }
    EXPECT_EQ(t->record_count(), 5u);
    // Walks the table the way callers do and leaves the cursor at end of file; the checks on recno
    // after it depend on that.
    auto collect = [&] {
        std::vector<int> v;
        for (t->go_top(); !t->eof(); t->skip()) v.push_back(int(t->num("v")));
        return v;
    };
    EXPECT_EQ(collect(), (std::vector<int>{1, 2, 3, 4, 5}));
    t->go(2);
    t->remove();
    EXPECT_TRUE(t->deleted());
    t->go(5);
    t->remove();
    // Rows 2 and 5 are marked, not removed: they are passed over, but record numbers and the row
    // count stay the same.
    EXPECT_EQ(collect(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(t->recno(), 6u);
    // Starts from 6, the end-of-file position, and passes the deleted row 5.
    t->skip(-1);
    EXPECT_EQ(t->recno(), 4u);  // from end of file to the last visible row
    t->go_top();
    // Moving back from the first visible row sets bof but leaves the cursor on that row.
    t->skip(-1);
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1u);
    t->go_bottom();
    EXPECT_EQ(t->recno(), 4u);
    // Behind row 4 there is just the deleted row 5, so the move runs out at end of file.
    t->skip(2);
    EXPECT_TRUE(t->eof());

    // One scan may include deleted rows; the switch is back afterwards.
    std::vector<int> all;
    t->scan(
        [&](Table& r) {
            all.push_back(int(r.num("v")));
            return true;
        },
        true);
    EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(collect(), (std::vector<int>{1, 3, 4}));
    std::vector<int> first_two;
    // The callback's result tells scan whether to go on. It returns false once two rows are in, so
    // row 4 is not visited. Without the second argument deleted rows stay hidden.
    t->scan([&](Table& r) {
        first_two.push_back(int(r.num("v")));
        return first_two.size() < 2;
    });
    EXPECT_EQ(first_two, (std::vector<int>{1, 3}));

    // The program-wide switch.
    set_deleted_hidden(false);
    EXPECT_EQ(collect(), (std::vector<int>{1, 2, 3, 4, 5}));
    set_deleted_hidden(true);
    // A move to a record number reaches a row even when it is deleted and hidden, which is what
    // makes recall possible.
    t->go(2);
    t->recall();
    EXPECT_EQ(collect(), (std::vector<int>{1, 2, 3, 4}));

    // A per-cursor filter, respected by top, bottom and skip; go ignores it.
    t->set_filter([](const Table& r) { return int(r.num("v")) % 2 == 0; });
    // The filter works together with the hiding of deleted rows: a row must pass both. Row 5 is
    // still deleted, and 1 and 3 are odd.
    EXPECT_EQ(collect(), (std::vector<int>{2, 4}));
    t->go_bottom();
    EXPECT_EQ(t->num("v"), 4);
    t->go(3);
    EXPECT_EQ(t->num("v"), 3);
    t->set_filter({});
    EXPECT_EQ(collect(), (std::vector<int>{1, 2, 3, 4}));
    // A number past the last row is no error; it gives end of file with recno 6.
    t->go(99);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recno(), 6u);
    t->replace("v", 7.0);  // nothing to replace at end of file
    EXPECT_EQ(t->record_count(), 5u);
}

TEST_F(TableTest, MemoBlocksAndContents) {
    fs::path p = make("m", kNotes);
    auto t = Table::open(p, OpenMode::exclusive);
    // Reads the count straight from the file without a flush. The check after pic is written shows
    // that the memo header is already up to date there.
    auto next_free = [&] { return be32(read_file(dir / "m.fpt"), 0); };
    // An exclusive table holds its rows back, so they are flushed before the file is read. Records
    // count from 1: the note pointer of row 2 lies at 424 + 27 + 19 = 470. The flush also makes
    // the row a written one, which decides below whether its blocks may be used again.
    auto pointer = [&](std::uint32_t rec) {
        t->flush();
        std::string h = read_file(p);
        return le32(h, 32 + 32 * 4 + 1 + 263 + (rec - 1) * 27 + 19);
    };
    t->append_blank();
    EXPECT_EQ(t->str("note"), "");
    t->replace("note", "");
    EXPECT_EQ(pointer(1), 0u);  // an empty memo has no block
    EXPECT_EQ(next_free(), 8u);

    t->replace("note", std::string(56, 'a'));  // 8 + 56 = one 64-byte block
    EXPECT_EQ(pointer(1), 8u);
    EXPECT_EQ(next_free(), 9u);
    t->append_blank();
    t->replace("note", std::string(57, 'b'));  // one byte more: two blocks
    EXPECT_EQ(pointer(2), 9u);
    EXPECT_EQ(next_free(), 11u);

    // Holds NULs and the 0x1A byte, also at the end, to show that a memo is kept by its length and
    // not ended by a special byte.
    const std::string binary("x\0y\x1Az\0", 6);
    t->append_blank();
    t->replace("note", binary);
    t->replace("pic", std::string(300, '\x1A'));
    // The binary note takes 8 + 6 = 14 bytes, one block; the picture takes 308, which needs five.
    // So block 11 is the note, 12 to 16 the picture and 17 the next free one.
    EXPECT_EQ(next_free(), 11u + 1 + 5);
    std::string m = read_file(dir / "m.fpt");
    // Each memo starts with two big-endian numbers, its kind and its length, and the content
    // follows after these 8 bytes.
    EXPECT_EQ(be32(m, 11 * 64), 1u);  // text
    EXPECT_EQ(be32(m, 11 * 64 + 4), 6u);
    EXPECT_EQ(be32(m, 12 * 64), 2u);  // object
    EXPECT_EQ(m.size() % 64, 0u);

    // The blocks of a written row are never rewritten: a new text goes to
    // new blocks, so that a row cut short keeps its old memo whole. Blocks
    // the row took while being changed are used again.
    t->go(2);
    t->replace("note", "short");
    EXPECT_EQ(pointer(2), 17u);
    // The pointer check before this flushed the row, so block 17 now belongs to a written row and
    // is left alone. 208 bytes need four blocks, 18 to 21.
    t->replace("note", std::string(200, 'c'));
    EXPECT_EQ(pointer(2), 18u);
    EXPECT_EQ(next_free(), 22u);
    t->go(1);
    t->replace("note", std::string(100, 'd'));
    // No flush lies between these two replaces. The long text took blocks 22 and 23, and the short
    // one goes into 22 again, so the next free block stays 24.
    t->replace("note", "e");
    EXPECT_EQ(pointer(1), 22u);
    EXPECT_EQ(next_free(), 24u);

    const std::string hangul = to_cp949("메모 ") + std::string(1000, 'z');
    t->go(1);
    t->replace("note", hangul);
    // The exclusive cursor must be gone before the shared open, and the contents are then read
    // from the files.
    t.reset();
    auto r = Table::open(p);
    EXPECT_EQ(r->str("note"), hangul);
    r->go(2);
    EXPECT_EQ(r->str("note"), std::string(200, 'c'));
    r->go(3);
    EXPECT_EQ(r->str("note"), binary);
    EXPECT_EQ(r->str("pic"), std::string(300, '\x1A'));
}

TEST_F(TableTest, ReadsMemoFilesOfAnyBlockSize) {
    fs::path p = make("b", {{"id", 'C', 2, 0}, {"note", 'M', 4, 0}});
    {
        // Two rows without memos; their pointers are patched into the file by hand below.
        auto t = Table::open(p, OpenMode::exclusive);
        t->append_blank();
        t->append_blank();
    }
    // A memo file with 512-byte blocks, as other installations make them.
    std::string m(512 * 3, '\0');
    m[3] = 3;
    m[6] = 2;  // block size 0x0200
    const std::string text = "hello, block of 512";
    // Block 1 starts at byte 512: four bytes of kind, four of length, then the text. The text has
    // 19 characters, so its length fits in the lowest byte.
    m[512 + 3] = 1;
    m[512 + 7] = static_cast<char>(text.size());
    m.replace(512 + 8, text.size(), text);
    const std::string big(600, 'q');  // spans blocks 2 and 3... the file grows
    // 608 bytes with the memo's own header do not fit in one block of 512, so the file is extended
    // to hold block 3 as well.
    m.resize(512 * 4, '\0');
    m[1024 + 3] = 1;
    // 0x0258 is 600, the length of the text.
    m[1024 + 6] = 0x02;
    m[1024 + 7] = 0x58;
    m.replace(1024 + 8, big.size(), big);
    write_file(dir / "b.fpt", m);
    std::string d = read_file(p);
    // The first row begins at 32 + 2 * 32 + 1 + 263 = 360. A row is 7 bytes long with the memo
    // pointer at offset 3. The pointer is little-endian, so setting its first byte is enough for a
    // small block number.
    const std::size_t rec1 = 32 + 64 + 1 + 263;
    d[rec1 + 3] = 1;
    d[rec1 + 7 + 3] = 2;
    write_file(p, d);
    auto t = Table::open(p);
    // Pointer 1 must be multiplied by the block size from this file's header. With the usual 64 it
    // would lead to byte 64, inside the header.
    EXPECT_EQ(t->str("note"), text);
    t->skip();
    EXPECT_EQ(t->str("note"), big);
}

TEST_F(TableTest, AppendsWriteTheHeaderCount) {
    fs::path p = make("h", {{"a", 'C', 3, 0}});
    {
        // Shared: the count on disk is right after every row written; the
        // row being appended is written when the next one starts.
        auto t = Table::open(p);
        t->append_blank();
        t->append_blank();
        // The second append has written the first row, and the second row is still held back, so
        // the count on disk is 1.
        EXPECT_EQ(le32(read_file(p), 4), 1u);
        t->commit();
        // commit writes the row that is still pending; no further append is needed.
        EXPECT_EQ(le32(read_file(p), 4), 2u);
        std::string d = read_file(p);
        EXPECT_EQ(d.size(), 32u + 32 + 1 + 263 + 2 * 4 + 1);
        EXPECT_EQ(d.back(), 0x1A);
    }
    {
        // Exclusive: written on flush and close.
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 0; i < 1000; ++i) {
            t->append_blank();
            t->replace("a", std::to_string(i));
        }
        t->flush();
        std::string d = read_file(p);
        // The two rows from the shared part plus 1000 new ones.
        EXPECT_EQ(le32(d, 4), 1002u);
        EXPECT_EQ(d.size(), 32u + 32 + 1 + 263 + 1002 * 4 + 1);
        // Left without a flush on purpose of the next check: closing the table must write it,
        // which gives 1003 rows.
        t->append_blank();
    }
    auto t = Table::open(p);
    EXPECT_EQ(t->record_count(), 1003u);
    // Rows 1 and 2 are older, so the value i stands in row i + 3, and row 502 holds 499.
    t->go(502);
    EXPECT_EQ(t->str("a"), "499");
}

TEST_F(TableTest, TwoCursorsOnOneFileSeeEachOther) {
    fs::path p = make("two", {{"a", 'C', 3, 0}, {"note", 'M', 4, 0}});
    auto a = Table::open(p);
    auto b = Table::open(dir / "TWO.DBF");  // the same file, found without regard to case
    a->append_blank();
    a->replace("a", "xyz");
    a->replace("note", "memo");
    // Nothing was committed through the first cursor, yet the second one already sees its row and
    // memo.
    b->go_top();
    EXPECT_EQ(b->str("a"), "xyz");
    EXPECT_EQ(b->str("note"), "memo");
    b->replace("a", "bbb");
    // The first cursor has not moved; its current row shows the other cursor's change on the next
    // read.
    EXPECT_EQ(a->str("a"), "bbb");
    b->append_blank();
    EXPECT_EQ(a->record_count(), 2u);
    // One open cursor is enough to refuse both an exclusive open and the creation of a table over
    // the file.
    EXPECT_EQ(error_code([&] { Table::open(p, OpenMode::exclusive); }), errc::file_in_use);
    EXPECT_EQ(error_code([&] { Table::create(p, {{"a", 'C', 1, 0}}); }), errc::file_in_use);
}

TEST_F(TableTest, FilesAreFoundWithoutRegardToCase) {
    fs::path p = make("UPPER", {{"a", 'C', 3, 0}, {"note", 'M', 4, 0}});
    fs::rename(p, dir / "STOCK.DBF");
    // Both files are renamed, since the memo file is looked up by the table's name.
    fs::rename(dir / "UPPER.fpt", dir / "STOCK.FPT");
    {
        auto t = Table::open(dir / "stock.dbf", OpenMode::exclusive);
        t->append_blank();
        t->replace("note", "found");
        // The path is the name found on disk, not the one that was asked for.
        EXPECT_EQ(t->path().filename(), "STOCK.DBF");
    }
    EXPECT_EQ(find_nocase(dir.path(), "Stock.Fpt").filename(), "STOCK.FPT");
    // Without a match the requested path comes back unchanged, so the caller sees a missing file
    // when opening it.
    EXPECT_EQ(find_nocase(dir.path(), "none.dbf"), dir / "none.dbf");
    EXPECT_EQ(error_code([&] { Table::open(dir / "none.dbf"); }), errc::file_missing);
    // A table created under an upper-case name gets an upper-case memo file.
    Table::create(dir / "NEW.DBF", {{"m", 'M', 4, 0}});
    EXPECT_TRUE(fs::exists(dir / "NEW.FPT"));
    // Creating over an existing table replaces it with its companions.
    write_file(dir / "stock.cdx", "old index");
    Table::create(dir / "stock.dbf", {{"b", 'C', 2, 0}});
    // The new table takes over the existing spelling of the file name. It has no memo field, so
    // the old memo file goes, and the old index with it.
    EXPECT_TRUE(fs::exists(dir / "STOCK.DBF"));
    EXPECT_FALSE(fs::exists(dir / "STOCK.FPT"));
    EXPECT_FALSE(fs::exists(dir / "stock.cdx"));
    EXPECT_EQ(Table::open(dir / "stock.dbf")->record_count(), 0u);
}

TEST_F(TableTest, PackKeepsOrderAndCompactsTheMemoFile) {
    fs::path p = make("pk", kNotes);
    {
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 0; i < 50; ++i) {
            t->append_blank();
            t->replace("name", "r" + std::to_string(i));
            t->replace("note", std::string(100 + i, char('a' + i % 26)));
            // Marks 0, 3, ... 48, which is 17 of the 50 rows, so 33 are left after the pack.
            if (i % 3 == 0) t->remove();
        }
    }
    // Measured after the close. The rows use 129 memo blocks and the file header 8 more; the kept
    // rows need 85, so 93 of 137 blocks remain, which is below the three quarters checked later.
    auto before = fs::file_size(dir / "pk.fpt");
    {
        auto t = Table::open(p);
        // pack and zap rewrite the files that other cursors might be reading, so a shared table
        // refuses them.
        EXPECT_EQ(error_code([&] { t->pack(); }), errc::exclusive_required);
        EXPECT_EQ(error_code([&] { t->zap(); }), errc::exclusive_required);
    }
    {
        auto t = Table::open(p, OpenMode::exclusive);
        t->pack();
        EXPECT_EQ(t->record_count(), 33u);
        EXPECT_EQ(t->recno(), 1u);
        t->append_blank();  // the packed file stays in use
        t->replace("name", "after");
    }
    EXPECT_LT(fs::file_size(dir / "pk.fpt"), before * 3 / 4);
    EXPECT_FALSE(fs::exists(dir / "pk.dbf.pack"));
    EXPECT_FALSE(fs::exists(dir / "pk.fpt.pack"));
    auto t = Table::open(p);
    std::vector<int> kept;
    // With hiding on, a deleted row that survived the pack would be passed over unseen. The
    // fixture turns it back on.
    set_deleted_hidden(false);
    for (t->go_top(); !t->eof(); t->skip()) {
        EXPECT_FALSE(t->deleted());
        // This row was added after the pack and has no number in its name for stoi to read.
        if (t->str("name").rfind("after", 0) == 0) continue;
        int i = std::stoi(t->str("name").substr(1));
        kept.push_back(i);
        EXPECT_EQ(t->str("note"), std::string(100 + i, char('a' + i % 26)));
    }
    std::vector<int> want;
    for (int i = 0; i < 50; ++i)
        if (i % 3 != 0) want.push_back(i);
    EXPECT_EQ(kept, want);
    EXPECT_EQ(t->record_count(), 34u);
}

TEST_F(TableTest, PackThatFailsMidwayLeavesTheOriginalPair) {
    fs::path p = make("fail", kNotes);
    {
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 0; i < 3000; ++i) {
            t->append_blank();
            t->replace("name", std::to_string(i));
            // 508 bytes with the memo header fill eight blocks, so the memo file is far larger
            // than the table and both exceed the limit set below.
            t->replace("note", std::string(500, 'n'));
        }
        t->go(1);
        // Without a deleted row the pack would have nothing to do and would not reach the limit.
        t->remove();
    }
    const std::string dbf = read_file(p), fpt = read_file(dir / "fail.fpt");
    // The file size limit and the ignored signal apply to a whole process, so the failing pack
    // runs in a child and the parent stays unaffected.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The disk "fills up" at half the table's size.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {};
        // The table has 424 + 3000 * 27 + 1 = 81425 bytes, so no write may go past byte 40712.
        // Since SIGXFSZ is ignored, such a write fails with an error instead of killing the
        // process, and the pack can report it.
        rl.rlim_cur = rl.rlim_max = dbf.size() / 2;
        setrlimit(RLIMIT_FSIZE, &rl);
        int code = 0;
        try {
            auto t = Table::open(p, OpenMode::exclusive);
            t->pack();
        } catch (const Error& e) {
            code = e.code();
        }
        // _exit leaves without the destructors and exit handlers that the child inherited from the
        // test program. Status 0 means that the pack failed with exactly file_io.
        _exit(code == errc::file_io ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal counts as a failure too, so the exit status is used after
    // WIFEXITED has been checked.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(p), dbf);
    EXPECT_EQ(read_file(dir / "fail.fpt"), fpt);
    EXPECT_FALSE(fs::exists(dir / "fail.dbf.pack"));
    EXPECT_FALSE(fs::exists(dir / "fail.fpt.pack"));
    EXPECT_EQ(Table::open(p)->record_count(), 3000u);
}

TEST_F(TableTest, PackInterruptedAfterItsCommitIsFinishedOnOpen) {
    fs::path p = make("cm", {{"a", 'C', 4, 0}, {"note", 'M', 4, 0}});
    {
        auto t = Table::open(p, OpenMode::exclusive);
        t->append_blank();
        t->replace("a", "old");
    }
    // A second pair stands in for the finished output of a pack, with values that differ from
    // those of the first.
    fs::path q = make("cm2", {{"a", 'C', 4, 0}, {"note", 'M', 4, 0}});
    {
        auto t = Table::open(q, OpenMode::exclusive);
        t->append_blank();
        t->replace("a", "new");
        t->replace("note", "packed memo");
    }
    // State of a pack that died between its commit and the final renames.
    fs::rename(q, dir / "cm.dbf.packed");
    // The memo file still has its .pack name while the table is already .packed. Opening must move
    // both into place together, or the new rows would point into the old memo file.
    fs::rename(dir / "cm2.fpt", dir / "cm.fpt.pack");
    auto t = Table::open(p);
    EXPECT_EQ(t->str("a"), "new ");
    EXPECT_EQ(t->str("note"), "packed memo");
    EXPECT_FALSE(fs::exists(dir / "cm.dbf.packed"));
    EXPECT_FALSE(fs::exists(dir / "cm.fpt.pack"));
    // Closes the table so that the next open goes through the recovery step again.
    t.reset();
    // A pack that died before its commit leaves only strays, which go.
    write_file(dir / "cm.dbf.pack", "partial");
    // A .pack table without a .packed one was not finished, so it is deleted and the present table
    // stays valid.
    EXPECT_EQ(Table::open(p)->str("a"), "new ");
    EXPECT_FALSE(fs::exists(dir / "cm.dbf.pack"));
}

TEST_F(TableTest, ZapEmptiesTableAndMemoFile) {
    fs::path p = make("z", kNotes);
    auto t = Table::open(p, OpenMode::exclusive);
    for (int i = 0; i < 10; ++i) {
        t->append_blank();
        t->replace("note", std::string(1000, 'x'));
    }
    t->zap();
    EXPECT_EQ(t->record_count(), 0u);
    EXPECT_TRUE(t->eof());
    // The file size is read from disk, so the emptied exclusive table is flushed first. What is
    // left is the 424-byte header with its end mark, and a memo file cut back to its own header.
    t->flush();
    EXPECT_EQ(fs::file_size(p), 32u + 32 * 4 + 1 + 263 + 1);
    EXPECT_EQ(fs::file_size(dir / "z.fpt"), 512u);
    // The table stays usable after zap, and new memos start in the emptied file.
    t->append_blank();
    t->replace("note", "again");
    EXPECT_EQ(t->str("note"), "again");
}

TEST_F(TableTest, CopyStructureCopyRowsAndAppendFrom) {
    fs::path p = make("src", kNotes);
    {
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 1; i <= 6; ++i) {
            t->append_blank();
            t->replace("name", to_cp949("품목") + std::to_string(i));
            t->replace("amt", i * 1.25);
            t->replace("note", "memo " + std::to_string(i));
            if (i == 2) t->remove();
        }
    }
    auto t = Table::open(p);
    t->copy_structure(dir / "empty.dbf");
    {
        auto e = Table::open(dir / "empty.dbf");
        EXPECT_EQ(e->record_count(), 0u);
        ASSERT_EQ(e->structure().size(), 4u);
        EXPECT_EQ(e->structure()[3].type, 'G');
        EXPECT_TRUE(fs::exists(dir / "empty.fpt"));
        EXPECT_FALSE(fs::exists(dir / "empty.cdx"));
    }
    t->go(4);
    t->set_filter([](const Table& r) { return r.num("amt") > 2; });
    // Row 1 holds 1.25 and fails the filter; row 2 holds 2.50 and would pass, but is deleted. Rows
    // 3 to 6 remain.
    t->copy_to(dir / "copy.dbf");
    EXPECT_EQ(t->recno(), 4u);  // the cursor stays where it was
    t->set_filter({});
    {
        auto c = Table::open(dir / "copy.dbf");
        EXPECT_EQ(c->record_count(), 4u);  // rows 3..6 (row 2 is deleted and fails the filter)
        c->go(1);
        // Two syllables take four bytes and the digit one, so five blanks fill the field.
        EXPECT_EQ(c->str("name"), to_cp949("품목") + "3     ");
        EXPECT_EQ(c->str("note"), "memo 3");
        c->go(4);
        EXPECT_EQ(c->str("amt"), "    7.50");
    }

    // Append from a table of another layout: by name, then by position.
    fs::path o =
        make("other",
             {{"amt", 'N', 5, 0}, {"NAME", 'C', 4, 0}, {"extra", 'C', 3, 0}, {"note", 'M', 4, 0}});
    {
        auto x = Table::open(o, OpenMode::exclusive);
        x->append_blank();
        x->replace("amt", 12345.0);
        x->replace("name", "abcd");
        x->replace("extra", "zzz");
        x->replace("note", "from other");
        x->append_blank();
        x->replace("amt", -7.0);
        x->replace("name", to_cp949("가나"));
        x->remove();
    }
    {
        auto dst = Table::open(dir / "copy.dbf", OpenMode::exclusive);
        // Fields are matched by name without regard to case. The source field extra has no partner
        // and is left out. 12345.00 just fits the 8 bytes of amt.
        dst->append_from(o);
        EXPECT_EQ(dst->record_count(), 5u);  // the deleted source row stays behind
        dst->go(5);
        EXPECT_EQ(dst->str("name"), "abcd      ");
        EXPECT_EQ(dst->str("amt"), "12345.00");
        EXPECT_EQ(dst->str("note"), "from other");
        set_deleted_hidden(false);
        // With true the fields are paired by position, so amt goes into name and name into amt.
        // Hiding is off for this call, so the deleted source row is copied as well and keeps its
        // mark.
        dst->append_from(o, true);
        set_deleted_hidden(true);
        ASSERT_EQ(dst->record_count(), 7u);
        dst->go(6);
        EXPECT_EQ(dst->str("name"), "12345     ");  // the number's text into the first field
        EXPECT_EQ(dst->str("amt"), "    0.00");     // "abcd" parsed like VAL
        dst->go(7);
        EXPECT_TRUE(dst->deleted());
        EXPECT_EQ(dst->str("name"), "-7        ");
        // A value too wide for its field stops the append before its row.
        fs::path n = make("narrow", {{"amt", 'N', 3, 0}});
        auto nt = Table::open(n, OpenMode::exclusive);
        // 12345 does not fit three bytes. It is the first source row, so the table stays empty;
        // not even a blank row is left behind.
        EXPECT_EQ(error_code([&] { nt->append_from(o); }), errc::numeric_overflow);
        EXPECT_EQ(nt->record_count(), 0u);
    }
}

// A pack with nothing to remove leaves the files as they are; one after a memo
// was replaced compacts the memo file; values survive both.
TEST(Pack, RewritesOnlyWhatItMustAndKeepsEveryMemo) {
    ScratchDir dir;
    const Structure s = {{"name", 'C', 10, 0}, {"note", 'M', 4, 0}};
    // A file that is replaced by a new one gets another inode number, so an equal number shows
    // that it was not replaced. A missing file gives 0.
    auto inode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // Row i + 1 holds the value for i. Just the even i get a memo, so row 1 has 100 times 'a', row
    // 2 none, row 3 102 times 'c' and row 5 104 times 'e'.
    auto fill = [&](const std::string& n) {
        fs::path p = dir / (n + ".dbf");
        Table::create(p, s);
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 0; i < 20; ++i) {
            t->append_blank();
            t->replace("name", "r" + std::to_string(i));
            if (i % 2 == 0) t->replace("note", std::string(100 + i, char('a' + i)));
        }
        return p;
    };
    {
        const fs::path p = fill("same");
        const ino_t table = inode(p), memo = inode(dir / "same.fpt");
        auto t = Table::open(p, OpenMode::exclusive);
        t->pack();
        EXPECT_EQ(inode(p), table);
        EXPECT_EQ(inode(dir / "same.fpt"), memo);
        EXPECT_EQ(t->record_count(), 20u);
        t->go(1);
        EXPECT_EQ(t->str("note"), std::string(100, 'a'));
        t->go(2);
        EXPECT_EQ(t->str("note"), "");
        t->go(3);
        EXPECT_EQ(t->str("note"), std::string(102, 'c'));
    }
    // One new text is shorter than the old memo and one longer; either way the old blocks stay
    // behind unused, and the pack has to notice that without any deleted row.
    for (int longer : {0, 1}) {
        const std::string n = longer ? "grow" : "shrink";
        const fs::path p = fill(n);
        const std::string text(longer ? 900 : 3, 'z');
        {
            auto t = Table::open(p, OpenMode::exclusive);
            t->go(3);
            t->replace("note", text);
        }
        // Taken after the replace, so it includes the old text's two blocks as well as the new
        // text. That is why the packed file is smaller even when the memo grew.
        const auto before = fs::file_size(dir / (n + ".fpt"));
        const ino_t table = inode(p);
        auto t = Table::open(p, OpenMode::exclusive);
        t->pack();
        EXPECT_NE(inode(p), table) << n;
        EXPECT_LT(fs::file_size(dir / (n + ".fpt")), before) << n;
        t->go(3);
        EXPECT_EQ(t->str("note"), text) << n;
        // A neighbour whose memo was not changed must have its pointer moved along with its
        // blocks.
        t->go(5);
        EXPECT_EQ(t->str("note"), std::string(104, 'e')) << n;
    }
    {
        auto t = Table::open(fill("deleted"), OpenMode::exclusive);
        t->go(2);
        t->remove();
        t->pack();
        EXPECT_EQ(t->record_count(), 19u);
        // Row 2 is gone, so the former row 3 has moved up with its memo.
        t->go(2);
        EXPECT_EQ(t->str("note"), std::string(102, 'c'));
    }
}
