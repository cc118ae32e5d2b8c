// Tables from other installations: the field types we only read, and files
// that are truncated, garbled or hostile.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/scratch.h"
#include "xbase/table.h"

using namespace xbase;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// Builds table files byte by byte, or damages copies of a sound one, and checks how Table reads
// them. craft lays out a header, field subrecords and ready-made record strings with put16 and
// put32, while le encodes the binary field values; write_file then puts the bytes in a scratch
// directory for Table to open. read_all turns a full read in both directions into one error code,
// which the damage cases compare with the two accepted codes. Record strings must match the field
// widths byte for byte, since craft pads nothing.
struct RawField {
    std::string name;
    char type;
    int width;
    int decimals = 0;
    // Goes into byte 18 of the subrecord; the test below uses 0x02 for the field that may be null
    // and 0x05 for the system field.
    std::uint8_t flags = 0;
};

// Overwrites four bytes in place, low byte first whatever the machine's byte order: 1000 (0x3E8)
// becomes E8 03 00 00. Nothing here extends the string, so at + 3 must lie inside it.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char(v >> (8 * i));
}
void put16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = char(v);
    s[at + 1] = char(v >> 8);
}
// Negative values arrive through an unsigned cast and keep their two's complement bytes: -5 cast
// to 32 bits gives FB FF FF FF for n = 4. A negative eight-byte value needs a 64-bit cast, or its
// upper half would be zero.
std::string le(std::uint64_t v, int n) {
    std::string s(std::size_t(n), '\0');
    for (int i = 0; i < n; ++i) s[std::size_t(i)] = char(v >> (8 * i));
    return s;
}

// A Visual-FoxPro-family table as another program writes it.
std::string craft(const std::vector<RawField>& fields, const std::vector<std::string>& records) {
    // One 32-byte subrecord per field follows the 32-byte header, then the terminator byte and 263
    // zero bytes; with nine fields the records start at 32 + 288 + 1 + 263 = 584.
    const std::size_t hl = 32 + 32 * fields.size() + 1 + 263;
    // Starts at 1 for the deletion mark in front of the fields; the field offsets below start at 1
    // for the same reason.
    std::size_t rl = 1;
    for (const auto& f : fields) rl += std::size_t(f.width);
    std::string h(hl, '\0');
    h[0] = 0x30;
    h[1] = 26, h[2] = 1, h[3] = 2;
    put32(h, 4, std::uint32_t(records.size()));
    put16(h, 8, std::uint16_t(hl));
    put16(h, 10, std::uint16_t(rl));
    h[29] = 0x79;
    std::size_t at = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::size_t d = 32 + 32 * i;
        // The name area is 11 bytes and already zero, so shorter names end in zeros. A longer name
        // would run into the type and offset bytes.
        std::memcpy(h.data() + d, fields[i].name.data(), fields[i].name.size());
        h[d + 11] = fields[i].type;
        put32(h, d + 12, std::uint32_t(at));
        h[d + 16] = char(fields[i].width);
        h[d + 17] = char(fields[i].decimals);
        h[d + 18] = char(fields[i].flags);
        at += std::size_t(fields[i].width);
    }
    h[32 + 32 * fields.size()] = 0x0D;
    for (const auto& r : records) {
        // Reports a record string of the wrong length at once; otherwise the later records would
        // shift and fail in places far from the cause.
        EXPECT_EQ(r.size(), rl);
        h += r;
    }
    return h + "\x1A";
}

// Turns a thrown Error into its code so that it can be compared. Other exceptions pass through and
// fail the test.
int error_code_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

// Opens the table and reads every field of every row; the error code, or 0.
int read_all(const fs::path& p) {
    // Opening belongs inside the try block, because many kinds of damage show up there and not at
    // the first read.
    try {
        auto t = Table::open(p);
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            for (std::size_t i = 0; i < t->fields().size(); ++i) {
                (void)t->str(int(i));
                (void)t->num(int(i));
            }
        }
        // The walk back from the last row covers moves by skip, which the loop over record numbers
        // does not use.
        for (t->go_bottom(); !t->bof(); t->skip(-1)) {
        }
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

}  // namespace

TEST(ForeignTables, ReadsEveryFieldType) {
    ScratchDir dir;
    const std::vector<RawField> fields = {
        {"BORN", 'D', 8},
        {"OK", 'L', 1},
        {"RATE", 'F', 10, 3},
        {"COUNT", 'I', 4},
        {"PRICE", 'Y', 8, 4},
        {"STAMP", 'T', 8},
        {"RATIO", 'B', 8, 2},
        {"LABEL", 'C', 5, 0, 0x02},
        {"_NullFlags", '0', 1, 0, 0x05},
    };
    double ratio = 2.5;
    std::string b(8, '\0');
    std::memcpy(b.data(), &ratio, 8);
    // Binary values as stored: the price 123456 has four implied decimals and means 12.3456; the
    // stamp is a day number, 2452734 for 4 April 2003, followed by the milliseconds since
    // midnight, 58391000 for 16:13:11.
    const std::string row1 = std::string(" ") + "20240131" + "T" + "    -1.250" +
                             le(std::uint32_t(-5), 4) + le(123456, 8) + le(2452734, 4) +
                             le((16 * 3600 + 13 * 60 + 11) * 1000, 4) + b + "abc  " +
                             std::string(1, '\0');
    // A deleted row of blank or zero values, with "?" for an unset logical. The price -10000 reads
    // as -1.0000, and the last byte has bit 0 set, which marks LABEL as null.
    const std::string row2 = std::string("*") + "        " + "?" + "          " + le(0, 4) +
                             le(std::uint64_t(-10000), 8) + le(0, 8) + le(0, 8) + "     " +
                             std::string(1, '\x01');
    write_file(dir / "types.dbf", craft(fields, {row1, row2}));

    auto t = Table::open(dir / "types.dbf");
    EXPECT_EQ(t->fields().size(), 9u);
    EXPECT_EQ(t->structure().size(), 8u);  // the system field stays out of the structure
    EXPECT_EQ(t->field(8).flags, 0x05);
    t->go(1);
    EXPECT_EQ(t->str("born"), "20240131");
    EXPECT_TRUE(t->logical("ok"));
    EXPECT_DOUBLE_EQ(t->num("rate"), -1.25);
    EXPECT_EQ(t->num("count"), -5);
    EXPECT_EQ(t->str("count"), "-5");
    EXPECT_DOUBLE_EQ(t->num("price"), 12.3456);
    EXPECT_EQ(t->str("price"), "12.3456");
    EXPECT_EQ(t->str("stamp"), "20030404161311");
    EXPECT_DOUBLE_EQ(t->num("ratio"), 2.5);
    EXPECT_EQ(t->str("ratio"), "2.50");
    EXPECT_EQ(t->str("label"), "abc  ");
    t->go(2);
    EXPECT_TRUE(t->deleted());
    EXPECT_FALSE(t->logical("ok"));
    EXPECT_EQ(t->num("rate"), 0);
    EXPECT_EQ(t->str("price"), "-1.0000");
    EXPECT_EQ(t->str("stamp"), "");
    EXPECT_EQ(error_code_of([&] { (void)t->logical("born"); }), errc::type_mismatch);
    // The shared table is given up before the block below opens the same file exclusively.
    t.reset();

    // Writable as well: values go back in each type's own form.
    {
        auto w = Table::open(dir / "types.dbf", OpenMode::exclusive);
        w->go(2);
        w->replace("count", 70000.0);
        w->replace("price", -0.5);
        // Finer than the field's two decimals on purpose: they shape the text from str, while the
        // stored double keeps 0.001, as the read after reopening shows.
        w->replace("ratio", 1e-3);
        w->replace("stamp", "19991231235959");
        w->replace("born", "20000229");
        w->replace("ok", "F");
        // Stored as text, so this one is rounded to three decimals and right-aligned in ten bytes,
        // "     3.142".
        w->replace("rate", 3.14159);
        EXPECT_EQ(w->str("_NullFlags"), std::string(1, '\x01'));  // LABEL is null
        w->replace("label", "xy");
        EXPECT_EQ(w->str("_NullFlags"), std::string(1, '\0'));  // a value makes it not null
        w->append_blank();
        EXPECT_EQ(w->str("stamp"), "");
        EXPECT_EQ(w->num("count"), 0);
        EXPECT_EQ(w->str("born"), "        ");
    }
    auto r = Table::open(dir / "types.dbf");
    r->go(2);
    EXPECT_EQ(r->num("count"), 70000);
    EXPECT_EQ(r->str("price"), "-0.5000");
    EXPECT_DOUBLE_EQ(r->num("ratio"), 1e-3);
    EXPECT_EQ(r->str("stamp"), "19991231235959");
    EXPECT_EQ(r->str("born"), "20000229");
    EXPECT_FALSE(r->logical("ok"));
    EXPECT_EQ(r->str("rate"), "     3.142");
    EXPECT_EQ(r->record_count(), 3u);
}

TEST(ForeignTables, DamagedFilesRaiseNotATableOrDamaged) {
    ScratchDir dir;
    const fs::path p = dir / "good.dbf";
    Table::create(
        p, {{"name", 'C', 10, 0}, {"amt", 'N', 8, 2}, {"note", 'M', 4, 0}, {"d", 'D', 8, 0}});
    {
        auto t = Table::open(p, OpenMode::exclusive);
        for (int i = 0; i < 3; ++i) {
            t->append_blank();
            t->replace("name", "row" + std::to_string(i));
            t->replace("note", std::string(100, 'm'));
        }
    }
    const std::string dbf = read_file(p), fpt = read_file(dir / "good.fpt");
    ASSERT_EQ(read_all(p), 0);
    // Must agree with the structure created above: hl = 32 + 128 + 1 + 263 = 424 and rl = 31. The
    // damage offsets below build on them.
    const std::size_t hl = 32 + 4 * 32 + 1 + 263, rl = 1 + 10 + 8 + 4 + 8;
    const std::size_t f2 = 32 + 32;  // the second field's subrecord
    // The first record's memo pointer, behind the deletion mark, name and amt: 424 + 1 + 10 + 8 =
    // 443.
    const std::size_t memo_ptr = hl + 1 + 10 + 8;

    // damage gets copies of the table and memo bytes and may change either one; what names the
    // case in a failure message.
    struct Case {
        const char* what;
        std::function<void(std::string& d, std::string& m)> damage;
    };
    // Offsets follow from the sound file. An offset of 5 puts amt inside name, which fills bytes 1
    // to 10; header length 65 leaves room for one subrecord of four; the memo cases take the first
    // memo to start at 8 * 64 = 512, so a cut at 562 falls within its 100 bytes.
    const Case cases[] = {
        {"empty file", [](std::string& d, std::string&) { d.clear(); }},
        {"shorter than a header", [](std::string& d, std::string&) { d.resize(20); }},
        {"not a table type", [](std::string& d, std::string&) { d[0] = char(0x99); }},
        {"text file", [](std::string& d, std::string&) { d = std::string(600, 'x'); }},
        {"header length 0", [](std::string& d, std::string&) { put16(d, 8, 0); }},
        {"header length past the end", [](std::string& d, std::string&) { put16(d, 8, 60000); }},
        {"header cuts the field list", [](std::string& d, std::string&) { put16(d, 8, 65); }},
        {"header length inside a field", [](std::string& d, std::string&) { put16(d, 8, 100); }},
        {"record length 0", [](std::string& d, std::string&) { put16(d, 10, 0); }},
        {"record length short of the fields",
         [](std::string& d, std::string&) { put16(d, 10, 12); }},
        {"field offset past the record",
         [&](std::string& d, std::string&) { put32(d, f2 + 12, 1000); }},
        {"overlapping fields", [&](std::string& d, std::string&) { put32(d, f2 + 12, 5); }},
        {"width 0", [&](std::string& d, std::string&) { d[f2 + 16] = 0; }},
        {"numeric width 200", [&](std::string& d, std::string&) { d[f2 + 16] = char(200); }},
        {"decimals wider than the field", [&](std::string& d, std::string&) { d[f2 + 17] = 9; }},
        {"unknown type", [&](std::string& d, std::string&) { d[f2 + 11] = 'Z'; }},
        {"memo width 7", [&](std::string& d, std::string&) { d[f2 + 32 + 16] = 7; }},
        {"date width 9", [&](std::string& d, std::string&) { d[f2 + 64 + 16] = 9; }},
        {"no terminator", [&](std::string& d, std::string&) { d[32 + 4 * 32] = 'X'; }},
        {"count larger than the file", [](std::string& d, std::string&) { put32(d, 4, 1000); }},
        {"count 0xFFFFFFFF", [](std::string& d, std::string&) { put32(d, 4, 0xFFFFFFFFu); }},
        {"truncated inside a record", [&](std::string& d, std::string&) { d.resize(hl + rl + 5); }},
        {"memo pointer past the end",
         [&](std::string& d, std::string&) { put32(d, memo_ptr, 1000000); }},
        {"memo pointer 0xFFFFFFFF",
         [&](std::string& d, std::string&) { put32(d, memo_ptr, 0xFFFFFFFFu); }},
        {"memo pointer inside the memo header",
         [&](std::string& d, std::string&) { put32(d, memo_ptr, 1); }},
        {"memo block size 0", [](std::string&, std::string& m) { m[6] = m[7] = 0; }},
        {"memo file shorter than its header", [](std::string&, std::string& m) { m.resize(100); }},
        {"memo length past the end",
         [](std::string&, std::string& m) { m[8 * 64 + 4] = char(0x7F); }},
        {"memo cut inside a memo", [](std::string&, std::string& m) { m.resize(8 * 64 + 50); }},
    };
    // Both files are rewritten from the sound copies in each round, so damage from one case cannot
    // carry over to the next.
    for (const auto& c : cases) {
        std::string d = dbf, m = fpt;
        c.damage(d, m);
        write_file(dir / "bad.dbf", d);
        write_file(dir / "bad.fpt", m);
        int code = read_all(dir / "bad.dbf");
        EXPECT_TRUE(code == errc::not_a_table || code == errc::damaged) << c.what << ": " << code;
    }

    // A memo file that is not there at all.
    write_file(dir / "nomemo.dbf", dbf);
    EXPECT_EQ(read_all(dir / "nomemo.dbf"), errc::memo_missing);
}

TEST(ForeignTables, OlderFamilyLayouts) {
    ScratchDir dir;
    // A FoxPro 2 style table (type 0x03, no backlink, running offsets) with a
    // character field wider than 255 bytes stored with the high byte in the decimals.
    std::string h(32 + 64 + 1, '\0');
    h[0] = 0x03;
    put32(h, 4, 1);
    put16(h, 8, std::uint16_t(h.size()));
    put16(h, 10, 1 + 300 + 3);
    std::memcpy(h.data() + 32, "LONGTEXT", 8);
    h[32 + 11] = 'C';
    // Width 300 is split as 1 * 256 + 44: 44 goes here and 1 into the decimals byte. A reader that
    // took this byte alone would place N3 at the wrong offset.
    h[32 + 16] = char(300 % 256);
    h[32 + 17] = char(300 / 256);
    std::memcpy(h.data() + 64, "N3", 2);
    h[64 + 11] = 'N';
    h[64 + 16] = 3;
    h[96] = 0x0D;
    // The 300-byte text ends in "E" so that reading its last byte proves the full width, and " 42"
    // right behind it proves where the next field starts. The subrecords' offset bytes stay zero,
    // so the position has to come from the widths.
    h += " " + std::string(299, 'L') + "E" + " 42";
    write_file(dir / "old.dbf", h);
    auto t = Table::open(dir / "old.dbf");
    EXPECT_EQ(t->field(0).width, 300);
    EXPECT_EQ(t->str("longtext").back(), 'E');
    EXPECT_EQ(t->num("n3"), 42);
    EXPECT_EQ(t->code_page_mark(), 0);
    EXPECT_EQ(t->record_count(), 1u);  // no 0x1A at the end: the count decides
}
