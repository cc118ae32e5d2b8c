// Our files read by independent xBase readers, and theirs read by ours.

#include "support/oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/scratch.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

using namespace xbase;
using namespace testsupport;

namespace {

// A value in the oracles' line form (see support/oracle.h).
std::string cell(const std::string& bytes) {
    // One byte outside 32..126 turns the whole value into hex, so a tab or line break in the data
    // can't split a dump line. An empty value gives a bare "=", which stays distinct from "None".
    for (unsigned char c : bytes)
        if (c < 32 || c >= 127) return "x" + hex(bytes);
    return "=" + bytes;
}

// Empty cells are kept, so n tabs give n + 1 cells: "a\t\tb" becomes "a", "", "b", and an empty
// line gives one empty cell.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        std::size_t t = line.find('\t', at);
        // On the last cell t is npos, and substr cuts the oversized count at the end of the line.
        out.push_back(line.substr(at, t - at));
        if (t == std::string::npos) break;
        at = t + 1;
    }
    return out;
}

// Drops separators so that dates compare whatever their punctuation: "2024-01-31" becomes
// "20240131".
std::string digits_of(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

// Compares every record of t with an oracle's dump of the same file.
void expect_same_rows(Table& t, const std::vector<std::string>& lines, std::size_t skip_lines) {
    // skip_lines is the number of heading lines before the first record, so with 1 record r is at
    // lines[r]. The loop moves t and leaves it on its last record.
    ASSERT_EQ(lines.size(), t.record_count() + skip_lines);
    for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
        // go() reaches deleted records too, even while navigation hides them, so their marks and
        // values are compared as well.
        t.go(r);
        auto cells = split_tabs(lines[r - 1 + skip_lines]);
        // The extra cell is the deletion mark at the front, which is why field i sits in cells[i +
        // 1].
        ASSERT_EQ(cells.size(), t.fields().size() + 1) << lines[r - 1 + skip_lines];
        EXPECT_EQ(cells[0], t.deleted() ? "*" : " ") << "row " << r;
        for (std::size_t i = 0; i < t.fields().size(); ++i) {
            const FieldInfo& f = t.field(int(i));
            const std::string& c = cells[i + 1];
            std::string ours = t.str(int(i));
            std::string blank(trim(ours));
            SCOPED_TRACE("row " + std::to_string(r) + " field " + f.name + " oracle " + c);
            switch (f.type) {
                case 'C':
                    // Only trailing padding is dropped; leading spaces must match.
                    EXPECT_EQ(c, cell(std::string(rtrim(ours))));
                    break;
                // Memo bytes are compared untrimmed. For an empty memo both "None" and "=" pass.
                case 'M':
                case 'G':
                    // An empty memo (pointer 0) is a null to the readers.
                    EXPECT_EQ(c, ours.empty() && c == "None" ? "None" : cell(ours));
                    break;
                case 'N':
                case 'F':
                case 'I':
                case 'Y':
                case 'B':
                    // A null number must be blank in our text form; num() alone could not tell it
                    // from a stored zero.
                    if (c == "None") {
                        EXPECT_TRUE(blank.empty());
                    } else {
                        // The + 1 steps over the "=" prefix. The tolerance is relative above 1 and
                        // a flat 1e-9 below it, so a value near 858993 may differ by about
                        // 0.00086.
                        double v = std::strtod(c.c_str() + 1, nullptr);
                        EXPECT_NEAR(t.num(int(i)), v, 1e-9 * std::max(1.0, std::fabs(v)));
                    }
                    break;
                case 'D':
                case 'T':
                    // Only as many leading digits as the oracle printed are compared, so one that
                    // gives just the date can still be matched with a longer date and time.
                    if (c == "None")
                        EXPECT_TRUE(blank.empty());
                    else
                        EXPECT_EQ(digits_of(c), digits_of(ours).substr(0, digits_of(c).size()));
                    break;
                case 'L':
                    // Anything other than T or F in a logical field has to be null to the reader.
                    EXPECT_EQ(c, ours == "T" ? "=T" : ours == "F" ? "=F" : "None");
                    break;
                default:
                    break;
            }
        }
    }
}

// A missing program is a failure here, not a skip.
void require(const std::string& program) {
    ASSERT_TRUE(have_program(program)) << program << " is missing: run tools/install-deps";
}

class OracleTest : public ::testing::Test {
protected:
    // This setting belongs to no single table, so it is made before each test. The live count of 2
    // out of 3 rows further down depends on it.
    void SetUp() override { set_deleted_hidden(true); }
    ScratchDir dir;
};

}  // namespace

TEST_F(OracleTest, IndependentReadersReadOurTables) {
    require(system_python());
    require("perl");
    require("pgdbf");
    const fs::path p = dir / "ours.dbf";
    Table::create(p, {{"name", 'C', 20, 0},
                      {"amt", 'N', 8, 2},
                      {"qty", 'N', 5, 0},
                      {"note", 'M', 4, 0},
                      {"pic", 'G', 4, 0}});
    std::string ten;
    // Each syllable takes two bytes in CP949, so ten of them fill the C(20) field with no padding.
    for (int i = 0; i < 10; ++i) ten += to_cp949("가");
    // 713 bytes in all. The 0x1A inside would cut the text for a reader that takes it as an end
    // mark, losing "end". The literal is split there because "e" is a hex digit and would be drawn
    // into the escape.
    const std::string long_memo = to_cp949("메모 내용") + std::string(700, 'm') + "\x1A" + "end";
    {
        // The inner scope closes the table before the other readers open the file.
        auto t = Table::open(p);
        t->append_blank();
        t->replace("name", to_cp949("홍길동"));
        t->replace("amt", -12.5);
        t->replace("qty", 42.0);
        t->replace("note", long_memo);
        // The length is given because the zero byte would otherwise end the string after four
        // bytes.
        t->replace("pic", std::string("\x89PNG\0\x01", 6));
        t->append_blank();
        t->replace("name", "ABC");
        t->append_blank();
        t->replace("name", ten);
        // Eight characters, the full width of N(8,2).
        t->replace("amt", 99999.99);
        t->replace("note", "deleted row");
        // The row is only marked, so the file still holds four records.
        t->remove();
        t->append_blank();
        // Both syllables exist in CP949 but not in plain EUC-KR, and their second byte can be an
        // ASCII letter: 갂 is 81 41.
        t->replace("name", to_cp949("똠갂") + "x");
        t->replace("qty", -7.0);
        t->replace("note", "short");
    }
    auto t = Table::open(p);

    // python3-dbfread
    auto rows = dbfread_dump(p);
    // A failed ASSERT in a helper leaves only that helper, so sizes are checked in the test itself
    // before lines are indexed.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "cp=79");
    expect_same_rows(*t, rows, 1);
    // The whole line is spelled out once, independently of cell() and of our own reading of the
    // table.
    EXPECT_EQ(rows[1], " \tx" + hex(to_cp949("홍길동")) + "\t=-12.5\t=42\tx" + hex(long_memo) +
                           "\tx" + hex(std::string("\x89PNG\0\x01", 6)));

    // Perl XBase
    auto perl = perl_xbase_dump(p);
    expect_same_rows(*t, perl, 0);
    ASSERT_EQ(perl.size(), 4u);
    EXPECT_EQ(perl[2].substr(0, 1), "*");

    // pgdbf: deleted rows skipped, text converted to UTF-8.
    auto pg = pgdbf_rows(p, dir / "ours.fpt");
    // Four records less the deleted third, so pg[2] is record 4.
    ASSERT_EQ(pg.size(), 3u);
    auto c0 = split_tabs(pg[0]);
    ASSERT_GE(c0.size(), 4u);
    EXPECT_EQ(std::string(rtrim(c0[0])), "홍길동");
    EXPECT_EQ(std::stod(c0[1]), -12.5);
    EXPECT_EQ(std::stod(c0[2]), 42);
    // The prefix is measured in UTF-8 bytes: four syllables of three bytes and a space make 13.
    EXPECT_EQ(c0[3].substr(0, std::string("메모 내용").size()), "메모 내용");
    auto c2 = split_tabs(pg[2]);
    EXPECT_EQ(std::string(rtrim(c2[0])), "똠갂x");
    EXPECT_EQ(std::stod(c2[2]), -7);
    EXPECT_EQ(c2[3], "short");
}

TEST_F(OracleTest, OurPackedAndZappedFilesStayReadable) {
    require(system_python());
    const fs::path p = dir / "pk.dbf";
    Table::create(p, {{"id", 'N', 6, 0}, {"note", 'M', 4, 0}});
    {
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 1; i <= 200; ++i) {
            t->append_blank();
            t->replace("id", double(i));
            // Every memo has its own length, 3 to 600 bytes, so a row that came out of the pack
            // with another row's memo would show.
            t->replace("note", std::string(std::size_t(i * 3), char('a' + i % 26)));
            // Marks 20 of the 200 rows, which leaves 180 after the pack.
            if (i % 10 == 0) t->remove();
        }
        t->pack();
    }
    auto t = Table::open(p);
    EXPECT_EQ(t->record_count(), 180u);
    auto rows = dbfread_dump(p);
    expect_same_rows(*t, rows, 1);
    auto perl = perl_xbase_dump(p);
    expect_same_rows(*t, perl, 0);
    // Our handle is closed before the same file is opened exclusively.
    t.reset();
    // The temporary table closes at the end of this statement, before the reader opens the file.
    Table::open(p, OpenMode::exclusive)->zap();
    // Only the code page line is left when there are no records.
    EXPECT_EQ(dbfread_dump(p).size(), 1u);
}

TEST_F(OracleTest, TablesMadeByPythonDbfReadRight) {
    require(system_python());
    // Two code page marks for CP949: 0x79 and the 0x4E another convention uses.
    const std::string script = R"PY(
import dbf, datetime, sys, os
os.chdir(sys.argv[1])
for name, cp in (('t79', 0x79), ('t4e', 'cp949')):
    t = dbf.Table(name, 'name C(10); amt N(8,2) null; born D null; ok L; note M', dbf_type='vfp', codepage=cp)
    t.open(dbf.READ_WRITE)
    t.append(('홍길동', -12.5, datetime.date(2024, 1, 31), True, '메모 ' * 300))
    t.append(('ABC', dbf.Null, dbf.Null, False, 'short'))
    t.append(('지움', 3, datetime.date(1969, 12, 31), None, ''))
    dbf.delete(t[2])
    t.close()
)PY";
    // The script uses bare table names, so it first changes into the directory passed as its
    // argument.
    run_python(script, {dir.path().string()});
    struct Case {
        const char* name;
        int mark;
    };
    for (const Case c : {Case{"t79.dbf", 0x79}, Case{"t4e.dbf", 0x4E}}) {
        SCOPED_TRACE(c.name);
        auto t = Table::open(dir / c.name);
        EXPECT_EQ(t->code_page_mark(), c.mark);
        EXPECT_EQ(t->record_count(), 3u);
        EXPECT_EQ(t->field_index("born"), 2);
        t->go(1);
        // Three syllables take six bytes, and str() keeps the four spaces that pad C(10).
        EXPECT_EQ(t->str("name"), to_cp949("홍길동") + "    ");
        EXPECT_DOUBLE_EQ(t->num("amt"), -12.5);
        EXPECT_EQ(t->str("born"), "20240131");
        EXPECT_TRUE(t->logical("ok"));
        std::string memo;
        for (int i = 0; i < 300; ++i) memo += to_cp949("메모 ");
        EXPECT_EQ(t->str("note"), memo);
        t->go(2);
        // Nulls read as plain empties: 0 for the number, blanks for the date.
        EXPECT_EQ(t->num("amt"), 0);
        EXPECT_EQ(std::string(trim(t->str("born"))), "");
        EXPECT_FALSE(t->logical("ok"));
        EXPECT_EQ(t->str("note"), "short");
        t->go(3);
        EXPECT_TRUE(t->deleted());
        // One day before the Unix epoch, where a time-stamp based conversion would go negative.
        EXPECT_EQ(t->str("born"), "19691231");
        EXPECT_EQ(t->str("note"), "");
        // Navigation hides the deleted row; the independent reader agrees on all.
        int live = 0;
        // The comma expression counts the row and then returns true to keep the scan going.
        t->scan([&](Table&) { return ++live, true; });
        EXPECT_EQ(live, 2);
        // The table stays writable by us and readable by its maker.
        t.reset();
        {
            auto w = Table::open(dir / c.name);
            w->append_blank();
            w->replace("name", to_cp949("추가"));
            w->replace("note", to_cp949("새 메모"));
        }
        // Python counts records from 0, so t[3] is our new fourth row. Printing hex keeps the
        // result independent of the output encoding.
        auto back = run_python(
            "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\nr=t[3]\n"
            "print(r.name.strip().encode('cp949').hex(), r.note.encode('cp949').hex())",
            {(dir / c.name).string()});
        EXPECT_EQ(back, hex(to_cp949("추가")) + " " + hex(to_cp949("새 메모")) + "\n");
    }
}

TEST_F(OracleTest, SharedFixturesReadRight) {
    const char* env = std::getenv("MORVA_SHARED_FIXTURES");
    if (!env || !fs::is_directory(env)) GTEST_SKIP() << "MORVA_SHARED_FIXTURES not set or absent";
    require(system_python());
    const fs::path fx = env;
    // Copies, so that opening (which may finish housekeeping) never writes there.
    for (const char* f : {"afox5.dbf", "afox5.FPT", "rooms.dbf", "types.dbf"})
        fs::copy_file(fx / f, dir / f);
    {
        auto t = Table::open(dir / "afox5.dbf");
        EXPECT_EQ(t->field_index("message"), 4);
        // No go() comes first, so this also relies on where opening leaves the table.
        EXPECT_EQ(t->str("desc"), "first desc.");
        expect_same_rows(*t, dbfread_dump(dir / "afox5.dbf"), 1);
    }
    {
        auto t = Table::open(dir / "rooms.dbf");
        EXPECT_EQ(t->record_count(), 42u);
        expect_same_rows(*t, dbfread_dump(dir / "rooms.dbf"), 1);
    }
    {
        auto t = Table::open(dir / "types.dbf");
        EXPECT_EQ(t->field(1).type, 'Y');
        EXPECT_EQ(t->field(2).type, 'T');
        t->go(2);
        // Currency is a 64-bit integer in ten-thousandths. This one is 8589934591, or 2^33 - 1,
        // and the one below is -2^33, so both need more than the low 32 bits.
        EXPECT_EQ(t->str("payment"), "858993.4591");
        EXPECT_EQ(t->str("t"), "20030404161311");
        t->go(4);
        EXPECT_DOUBLE_EQ(t->num("payment"), -858993.4592);
        expect_same_rows(*t, dbfread_dump(dir / "types.dbf"), 1);
    }
}
