/*
 * Describes the program's tables as data: each entry gives a folder, a name, an ordered field list
 * and the index tags with their key expressions. Small layout functions build the field lists
 * through a chaining builder, and tables of the same shape share one layout function, so an edit
 * there changes them together. The list is built once, on the first call of catalogue(), and is
 * only read afterwards. A caller looks an entry up by folder and catalogue name with table_def,
 * then turns that name into a real file name with file_name, which fills in the configurable
 * parts.
 */
#include "datastore/catalogue.h"

#include <cctype>
#include <initializer_list>

#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace datastore {

namespace {

using xbase::Structure;
using xbase::TagDef;

// Key expression of a date held as three character fields. Year comes first, so comparing the
// eight characters as text also sorts by date: "20010203" comes before "20011201".
constexpr const char* D = "yyyy+mm+dd";
// Key expression of one foodstuff: 20 + 10 + 10 + 4 = 44 characters with the widths set in
// Rows::key(). The fields are fixed in width and padded with blanks, so a value sought in such a
// tag needs the same padding in every part but the last.
constexpr const char* K = "foodstuffs+std1+std2+unit";

// Joins key parts with "+", so that cat({"ssort", K}) gives "ssort+foodstuffs+std1+std2+unit". The
// order of the parts is the sort order of the tag: rows are grouped by the first part, then
// ordered by the next. No "+" is written while the result is still empty.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto p : parts) {
        if (!s.empty()) s += '+';
        s += p;
    }
    return s;
}

// Collects the rows of a field list; done() fills them in with mkdbf.
class Rows {
public:
    // The other field methods end up here. It returns the builder itself, which lets a chain start
    // on a temporary Rows(): the temporary lives until the end of the full expression, and done()
    // has handed out its own Structure by then. A DBF field name holds at most ten characters,
    // which "foodstuffs" already fills.
    Rows& f(std::string name, char type, int width, int decimals = 0) {
        rows_.push_back({std::move(name), type, width, decimals});
        return *this;
    }
    Rows& c(std::string name, int width) { return f(std::move(name), 'C', width); }
    // The width counts the decimal point and the decimals as well: n("price", 8, 2) has room for
    // 99999.99.
    Rows& n(std::string name, int width, int decimals = 0) {
        return f(std::move(name), 'N', width, decimals);
    }
    // Memo and general fields take a fixed width of 4, because the record holds only a reference
    // and the content lives in the memo file.
    Rows& m(std::string name) { return f(std::move(name), 'M', 4); }
    Rows& gen(std::string name) { return f(std::move(name), 'G', 4); }
    // prefix + from .. prefix + to, all of one type.
    Rows& series(const std::string& prefix, int from, int to, char type, int width,
                 int decimals = 0) {
        // Both ends are included: series("name", 1, 9, 'C', 14) adds name1 to name9. Nothing is
        // added when from is greater than to. The number is appended without leading zeros, and
        // prefix and digits together must fit a field name.
        for (int i = from; i <= to; ++i) f(prefix + std::to_string(i), type, width, decimals);
        return *this;
    }
    Rows& add(const Structure& s) {
        for (const auto& r : s) rows_.push_back(r);
        return *this;
    }
    // The four fields that K names. Names and widths must agree with K and be the same in each
    // table that uses it, or a key taken from one table would not match the tag of another.
    Rows& key() { return c("foodstuffs", 20).c("std1", 10).c("std2", 10).c("unit", 4); }
    // The three fields that D names, with widths of 4, 2 and 2 for a fixed key of eight
    // characters.
    Rows& date() { return c("yyyy", 4).c("mm", 2).c("dd", 2); }

    // Builds a fresh Structure of the final size and has mkdbf fill one slot per collected field.
    // The position passed to mkdbf counts from 1, hence the separate counter beside the range
    // loop. The builder is left unchanged.
    Structure done() const {
        Structure s(rows_.size());
        int i = 1;
        for (const auto& r : rows_) core::mkdbf(s, i++, r.name, r.type, r.width, r.decimals);
        return s;
    }

private:
    // Fields in the order they were added, which becomes the order of the columns in the table.
    Structure rows_;
};

// Fields 5 to 43 of the foodstuff master: 38 nutrients and the water share.
Rows& nutrients(Rows& r) {
    // Appends to the caller's builder and returns that same builder. The field numbers hold only
    // when key() ran just before, since its four fields take positions 1 to 4. Inserting or moving
    // a field here shifts the numbers in both intake_layout and sfdbf5_layout.
    return r.n("calorie", 9, 2)
        .n("protein", 8, 3)
        .n("calcium", 9, 2)
        .n("fe", 8, 3)
        .n("va", 10, 2)
        .n("vb01", 10, 4)
        .n("vb02", 8, 4)
        .n("niacin", 8, 3)
        .n("vc", 7, 2)
        .n("fat", 8, 3)
        .n("sugar", 8, 3)
        .n("fiber", 8, 3)
        .n("phosphorus", 9, 2)
        .n("na", 10, 2)
        .n("potassium", 9, 2)
        .n("retinol", 10, 2)
        .n("bcarotene", 8, 2)
        .n("n3fatacid", 9, 4)
        .n("n6fatacid", 9, 4)
        .n("vb6", 9, 4)
        .n("vb12", 8, 4)
        .n("vd", 8, 2)
        .n("ve", 8, 3)
        .n("folate", 9, 3)
        .n("zn", 8, 3)
        .n("mg", 9, 3)
        .n("iodine", 9, 3)
        .n("fluoride", 8, 4)
        .n("cu", 8, 4)
        .n("cr", 8, 4)
        .n("manganese", 8, 4)
        .n("se", 8, 3)
        .n("mo", 9, 3)
        .n("vk", 8, 3)
        .n("pantoacid", 7, 3)
        .n("biotin", 9, 3)
        .n("cl", 9, 2)
        .n("lime", 8, 3)
        .n("water", 4, 1);
}

// The foodstuff key, the same 39 nutrient columns as the foodstuff master, and a price as field
// 44. The builder needs a name here because nutrients() takes it by reference and cannot bind to a
// temporary.
Structure intake_layout() {
    Rows r;
    r.key();
    nutrients(r);
    return r.n("price", 8, 2).done();
}

// One row per foodstuff of a dish: the dish name comes first, then the foodstuff key and its
// amount. The stored table is indexed on menu alone, so the rows of one dish lie together in that
// order.
Structure recipe3_layout() {
    return Rows().c("menu", 20).key().n("umass", 11, 3).c("ssort", 1).m("memo").gen("media").done();
}

Structure recipe9_layout() { return Rows().c("menu", 20).m("cook").m("memo").gen("media").done(); }

// Shared by lconfig and lconfiga. Only lconfig gets a tag, whose key is id1+device+id2, 2 + 20 + 5
// = 27 characters.
Structure lconfig_layout() {
    return Rows().c("id1", 2).c("device", 20).c("id2", 5).c("model", 20).c("modelid", 20).done();
}

// Used by the stored sfdbf2 and its empty scratch copy sfdbf21; only the stored one has a tag, on
// the date.
Structure sfdbf2_layout() {
    return Rows()
        .date()
        .c("menu", 20)
        .c("ssort", 1)
        .key()
        .n("mass", 11, 3)
        .n("uprice", 10, 2)
        .n("price", 14, 2)
        .c("id2", 5)
        .done();
}

// Holds the figures twice: mass, uprice and price as numbers, and cmass, cuprice and cprice as
// character columns. Three scratch tables share it, and only sfdbf24 is indexed, on no.
Structure sfdbf24_layout() {
    return Rows()
        .key()
        .c("fss", 20)
        .n("mass", 11, 3)
        .n("uprice", 10, 2)
        .n("price", 14, 2)
        .c("ssort", 1)
        .c("no", 4)
        .c("cmass", 14)
        .c("cuprice", 12)
        .c("cprice", 15)
        .c("cpm", 12)
        .done();
}

// Carries ym beside the separate date fields, so that a tag can put ym in front of the date:
// ym+yyyy+mm+dd makes a key of 6 + 8 = 14 characters.
Structure ctdfood_layout() {
    return Rows()
        .c("ym", 6)
        .date()
        .c("ctcode4", 7)
        .key()
        .n("order", 12, 3)
        .n("price", 15, 2)
        .c("id2", 5)
        .done();
}

// ctcode4 is the company code by which the contact tables cttel, ctmail and ctweb refer to a
// company. Its width of 7 is repeated in each table that has the field and must be changed in all
// of them together.
Structure huncstmr_layout() {
    return Rows()
        .c("ctname1", 20)
        .c("ctname2", 8)
        .c("ctname3", 10)
        .c("cttel1", 5)
        .c("cttel2", 15)
        .c("ctpos", 9)
        .c("ctcode1", 16)
        .c("ctcode2", 16)
        .c("ctcode3", 16)
        .c("ctcode4", 7)
        .c("ctadress", 71)
        .c("ctcode5", 7)
        .m("ctmemo")
        .gen("ctmedia")
        .done();
}

// One shape with two uses: posddds is indexed on id, while the scratch tables posddd1 to posddd3
// are indexed on adress.
Structure posddds_layout() {
    return Rows().c("adress", 20).c("posnum", 9).c("ddd", 5).c("id", 7).done();
}

Structure sfrep2_layout() {
    return Rows()
        .c("fn", 8)
        .c("aa", 38)
        .c("a", 38)
        .c("b", 38)
        .c("c", 38)
        .c("d", 38)
        .c("e", 38)
        .c("f", 38)
        .done();
}

// fn and a wide first column, then sixteen columns of ten characters, bb to qq, 18 fields in all.
// The loop breaks the chain, so the builder has to be a named variable.
Structure sfrep3_layout() {
    Rows r;
    r.c("fn", 8).c("aa", 24);
    for (const char* name : {"bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll", "mm",
                             "nn", "oo", "pp", "qq"})
        r.c(name, 10);
    return r.done();
}

// Here name1 to name9 are character columns of 14. The scratch table mdn has the same names as
// numbers of width 12 with 3 decimals, so values need converting between the two.
Structure mdn2_layout() { return Rows().c("md", 9).series("name", 1, 9, 'C', 14).date().done(); }

// Two sets of the same eight columns side by side, told apart by the suffixes 1 and 2, followed by
// two more pairs of name and std with the suffixes 3 and 4.
Structure sfrep13_layout() {
    return Rows()
        .c("foodno1", 10)
        .c("foodst1", 20)
        .c("std1", 10)
        .c("unit1", 4)
        .c("mass1", 13)
        .c("uprice1", 12)
        .c("price1", 13)
        .c("note1", 10)
        .c("foodno2", 10)
        .c("foodst2", 20)
        .c("std2", 10)
        .c("unit2", 4)
        .c("mass2", 13)
        .c("uprice2", 12)
        .c("price2", 13)
        .c("note2", 10)
        .c("foodst3", 20)
        .c("std3", 10)
        .c("foodst4", 20)
        .c("std4", 10)
        .done();
}

// Has a single std column where the foodstuff key has std1 and std2, so K cannot be used on it.
// The tag of sfrep111 spells out foodstuffs+std+unit instead.
Structure sfrep11_layout() {
    return Rows()
        .c("foodstuffs", 20)
        .c("std", 10)
        .c("unit", 4)
        .series("weekday", 1, 7, 'C', 13)
        .c("sum", 13)
        .c("uprice", 12)
        .c("price", 13)
        .done();
}

Structure sfrep16_layout() {
    return Rows()
        .c("no", 4)
        .c("foodstuffs", 20)
        .c("std", 10)
        .c("unit", 4)
        .n("market1", 10, 2)
        .n("market2", 10, 2)
        .n("lastuprice", 10, 2)
        .c("foodst1", 20)
        .c("std1", 10)
        .done();
}

// Has both std and std1, and the tag of sfrep173 reads foodstuffs+std1+std+unit: std1 sorts ahead
// of std although it stands later in the record. The key expression sets the sort order, not the
// place of the fields.
Structure sfrep172_layout() {
    return Rows()
        .c("fss", 20)
        .c("std", 10)
        .c("unit", 4)
        .c("transfer", 13)
        .c("order", 13)
        .c("require", 13)
        .c("uprice", 12)
        .c("price", 15)
        .c("stock", 13)
        .c("ctname1", 10)
        .c("foodstuffs", 20)
        .c("std1", 10)
        .c("note", 10)
        .c("price1", 15)
        .done();
}

// Shared by ctym1 to ctym3. The foodstuff key and ctcode4 are both present because their tag joins
// them, keeping rows of one foodstuff from different companies next to each other.
Structure ctym_layout() {
    return Rows()
        .c("ym", 6)
        .c("ctcode4", 7)
        .key()
        .c("namen", 12)
        .n("unitprice", 10, 2)
        .n("order", 12, 3)
        .n("total", 15, 2)
        .c("id2", 5)
        .done();
}

// Adds the entries folder by folder. A table is identified by folder and name together: sfdbf4a
// and sfdbf4b1 each occur in both base and work, with different tags. A pair must not be repeated
// within a folder, since table_def stops at the first match.
std::vector<TableDef> build_catalogue() {
    // Built once and copied into each entry that uses it, so the entries do not share storage.
    const Structure stock = stock_layout();
    std::vector<TableDef> t;
    auto add = [&](std::string name, Folder folder, Structure fields,
                   std::vector<TagDef> tags = {}) {
        // The arguments are taken by value and moved on, so a layout made on the spot is not
        // copied again. Leaving out the last argument gives a table without tags.
        t.push_back({std::move(name), folder, std::move(fields), std::move(tags)});
    };
    using enum Folder;

    // Program folder.
    add("lconfig", program, lconfig_layout(), {{"lc", "id1+device+id2"}});
    // The key is screen padded to 20 characters followed by keyword, so the keywords of one screen
    // lie together and the same keyword may occur under several screens.
    add("ldefine", program,
        Rows().c("screen", 20).c("keyword", 20).c("english", 150).c("local", 150).done(),
        {{"ldefine", "screen+keyword"}});
    add("olist", program, Rows().c("fname", 4).n("ono", 4).done());
    add("lconfiga", program, lconfig_layout());

    // Base folder: foodstuffs, dishes, intakes, display order, HACCP.
    add("sfdbf5", base, sfdbf5_layout(), {{"sfdbf5", K}});
    // The part in angle brackets is filled in by file_name. The tag name stays sfdbf3 whatever the
    // file ends up being called, so code can select the order without knowing the configured name.
    add("<recipe>3", base, recipe3_layout(), {{"sfdbf3", "menu"}});
    add("<recipe>9", base, recipe9_layout(), {{"sfdbf9", "menu"}});
    // This table and sfdbf5a below have the same layout and tag name; only the file name differs,
    // so code can work on either one unchanged.
    add("sf<standard>5a", base, intake_layout(), {{"sfdbf5a1", "foodstuffs"}});
    add("sfdbf5a", base, intake_layout(), {{"sfdbf5a1", "foodstuffs"}});
    add("sf<standard>4a", base, stock);
    add("sfdbf4a", base, stock);
    add("sfdbf5s", base, Rows().key().c("id1", 1).c("id2", 5).done(), {{"sfdbf5s", K}});
    // The base table of this name has one tag, called after the table. Its namesake in the work
    // folder uses sfdbf41 and sfdbf41s, so a tag name that works on one does not exist in the
    // other.
    add("sfdbf4b1", base, stock, {{"sfdbf4b1", K}});
    // The key leaves out unit, unlike K, so a foodstuff kept in two units has one key here, of 40
    // characters. The numeric columns of width 1 hold a single digit.
    add(std::string(hc_foodstuff_table), base,
        Rows()
            .c("fss", 20)
            .c("foodstuffs", 20)
            .c("std1", 10)
            .c("std2", 10)
            .n("phf", 1)
            .n("heat", 1)
            .series("checkup", 1, 9, 'N', 1)
            .c("checknote", 20)
            .n("wash", 1)
            .n("disinfect", 1)
            .n("thaw", 1)
            .n("print2", 1)
            .n("print4", 1)
            .n("print5", 1)
            .c("improve", 20)
            .done(),
        {{"hcsfdbf5", "foodstuffs+std1+std2"}});
    // One row is found by dish name. The series adds process1 to process12 between the
    // single-digit columns.
    add(std::string(hc_dish_table), base,
        Rows()
            .c("menu", 20)
            .n("heat", 1)
            .n("preserve", 1)
            .series("process", 1, 12, 'N', 1)
            .n("print1", 1)
            .n("print6", 1)
            .n("print7", 1)
            .n("print8", 1)
            .n("print9", 1)
            .n("print13", 1)
            .c("improve", 20)
            .done(),
        {{"hcsfdbf9", "menu"}});
    add("hygiene", base,
        Rows()
            .c("id", 1)
            .c("name", 20)
            .n("print3", 1)
            .n("print10", 1)
            .n("print11", 1)
            .n("print12", 1)
            .c("improve", 20)
            .done(),
        {{"hygiene", "id+name"}});

    // Base folder: companies, contacts, order file, postal tree, price survey.
    add("huncstmr", base, huncstmr_layout(),
        {{"ctn1", "ctname1"},
         {"ctn3", "ctname3"},
         {"ctt2", "cttel2"},
         {"ctc1", "ctcode1"},
         {"ctc4", "ctcode4"},
         {"ctn131", "ctname1+ctname3+ctcode1"}});
    add("cttel", base, Rows().c("ctcode4", 7).c("id", 1).c("cttel", 25).c("cnote", 20).done(),
        {{"ctt1", "ctcode4"}});
    add("ctmail", base, Rows().c("ctcode4", 7).c("id", 1).c("ctmail", 30).c("cnote", 20).done(),
        {{"ctm1", "ctcode4"}});
    add("ctweb", base, Rows().c("ctcode4", 7).c("id", 1).c("ctweb", 50).c("cnote", 20).done(),
        {{"ctw1", "ctcode4"}});
    add("cscode4", base, Rows().c("name", 10).c("code", 2).n("num", 5).done(),
        {{"c", "code"}, {"c1", "name+code"}});
    add("cscode4c", base,
        Rows()
            .c("ctname1", 20)
            .c("ctcode4", 7)
            .c("csc", 4)
            .c("csc41", 10)
            .c("csc42", 8)
            .c("csc43", 7)
            .c("cnote", 20)
            .done(),
        {{"csc1", "ctname1+csc"}, {"csc4", "ctcode4+csc"}});
    // The whole file name is configurable, so this entry is looked up as "<orderfile>" and takes
    // its real name from file_name. The tag name ctf stays fixed.
    add("<orderfile>", base,
        Rows()
            .c("ctcode4", 7)
            .key()
            .c("namen", 12)
            .n("market1", 10, 2)
            .n("market2", 10, 2)
            .n("lastuprice", 10, 2)
            .done(),
        {{"ctf", K}});
    add("posddds", base, posddds_layout(), {{"pds", "id"}});
    add("adposddd", base, Rows().c("posnum", 9).c("ddd", 5).c("adress", 60).done(),
        {{"adpd", "posnum"}});
    add("bdposddd", base, Rows().c("bd", 10).c("posnum", 9).c("ddd", 5).c("adress", 20).done(),
        {{"bdpd", "bd"}});
    add("asort", base, Rows().c("sort1", 10).c("sort2", 10).done(), {{"asort", "sort1+sort2"}});
    // Two orders over the same rows: fssu by foodstuff key alone, and sort by sort1 and sort2
    // first, a key of 10 + 10 + 44 = 64 characters.
    add("prclista", base,
        Rows()
            .key()
            .c("fss", 20)
            .c("sort1", 10)
            .c("sort2", 10)
            .n("market1", 10, 2)
            .n("market2", 10, 2)
            .n("market3", 10, 2)
            .done(),
        {{"fssu", K}, {"sort", cat({"sort1", "sort2", K})}});

    // Work folder and its common copies.
    add("sfdbf1", work, Rows().date().c("n", 2).c("menu", 20).n("man", 6).c("id2", 5).done(),
        {{"sfdbf1", cat({D, "n"})}});
    add("sfdbf2", work, sfdbf2_layout(), {{"sfdbf2", D}});
    add("sfdbf22", work,
        Rows()
            .date()
            .key()
            .c("fss", 20)
            .n("mass", 11, 3)
            .n("uprice", 10, 2)
            .n("price", 14, 2)
            .c("ssort", 1)
            .c("id2", 5)
            .done(),
        {{"sfdbf22", D}});
    add("sfdbf4", work, stock, {{"sfdbf4", D}});
    // The second tag puts ssort in front of the foodstuff key, which lists the rows group by
    // group. The entries below that pair a tag with one ending in "s" follow the same pattern.
    add("sfdbf41", work, stock, {{"sfdbf41", K}, {"sfdbf41s", cat({"ssort", K})}});
    // The tag has the same name as the one on sfdbf4, but a longer key: date and then foodstuff, 8
    // + 44 = 52 characters, against the date alone there.
    add("sfdbf4b", work, stock, {{"sfdbf4", cat({D, K})}});
    // The tag names are those of sfdbf41, not of this table, so an order chosen by name works on
    // both.
    add("sfdbf4b1", work, stock, {{"sfdbf41", K}, {"sfdbf41s", cat({"ssort", K})}});
    add("sfdbf4a", work, stock, {{"sfdbf4a", cat({D, K})}});
    add("sfdbf4a1", work, stock, {{"sfdbf4a1", K}, {"sfdbf4a1s", cat({"ssort", K})}});
    add("ctdfood", work, ctdfood_layout(), {{"ctdf", cat({"ym", D})}, {"ctdfy", cat({D, K})}});
    add("prclistl", work,
        Rows()
            .c("docno", 9)
            .c("ymd", 10)
            .c("market1", 30)
            .c("market2", 30)
            .c("market3", 30)
            .c("note1", 60)
            .c("note2", 50)
            .m("note3")
            .done(),
        {{"prclistl", "docno"}});
    add("prclist", work,
        Rows()
            .c("docno", 9)
            .c("sort1", 10)
            .c("sort2", 10)
            .c("fss", 20)
            .key()
            .n("market1", 10, 2)
            .n("market2", 10, 2)
            .n("market3", 10, 2)
            .done(),
        {{"sort", cat({"sort1", "sort2", K})}, {"fssu", K}});
    add("sfrep2", work, sfrep2_layout(), {{"r2", "fn"}});
    add("sfrep3", work, sfrep3_layout(), {{"r3", "fn"}});

    // Scratch templates of tempx made from field lists.
    add("menu0000", tempx,
        Rows()
            .c("msun", 20)
            .c("mmon", 20)
            .c("mtue", 20)
            .c("mwed", 20)
            .c("mtur", 20)
            .c("mfri", 20)
            .c("msat", 20)
            .c("id2", 5)
            .n("gcolor", 8)
            .done());
    add("mmen0000", tempx, Rows().c("menu", 20).n("man", 6).c("id2", 5).n("gcolor", 8).done());
    add("sfdbf27", tempx, Rows().series("name", 1, 15, 'C', 11).n("color", 8).done());
    // There are no date fields, so the tags can use K but not D.
    add("sfdbf4c", tempx,
        Rows()
            .key()
            .n("instock", 15, 3)
            .n("input", 12, 3)
            .n("output", 12, 3)
            .n("outstock", 15, 3)
            .c("ssort", 1)
            .c("psort", 1)
            .c("id2", 5)
            .done(),
        {{"sfdbf4c", K}, {"sfdbf4cs", cat({"ssort", K})}});
    add("sfdbf4c1", tempx,
        Rows()
            .n("stock", 15, 3)
            .n("input", 12, 3)
            .n("output", 12, 3)
            .c("smemo", 7)
            .c("id2", 5)
            .done(),
        {{"sfdbf4c1", "smemo+id2"}});
    add("haccp123", tempx,
        Rows()
            .c("fss", 20)
            .c("foodstuffs", 20)
            .c("std1", 10)
            .c("std2", 10)
            .series("gcolor", 1, 4, 'N', 8)
            .done(),
        {{"haccp123", "foodstuffs+std1+std2"}});
    // The text columns differ in width and are therefore added in pieces: c1, then c2 to c9 from
    // the series, then c10 to c12. The names still run on without a gap.
    add("haccp", tempx,
        Rows()
            .c("c1", 20)
            .series("c", 2, 9, 'C', 15)
            .c("c10", 40)
            .c("c11", 45)
            .c("c12", 70)
            .series("l", 1, 10, 'N', 1)
            .done());
    add("sfrep4", tempx,
        Rows()
            .c("a1", 26)
            .c("b1", 15)
            .c("c1", 12)
            .c("d1", 12)
            .c("e1", 15)
            .c("a2", 26)
            .c("b2", 15)
            .c("c2", 12)
            .c("d2", 12)
            .c("e2", 15)
            .done());
    // The second tag orders the rows by id2, for reading them in that order instead of by
    // foodstuff.
    add("sfdbf23", tempx,
        Rows()
            .key()
            .c("fss", 20)
            .n("mass", 11, 3)
            .n("uprice", 10, 2)
            .n("price", 14, 2)
            .c("ssort", 1)
            .n("input", 15, 3)
            .n("output", 12, 3)
            .n("stock", 15, 3)
            .c("id2", 5)
            .done(),
        {{"sfdbf23", K}, {"id2", "id2"}});
    add("sfdbf24", tempx, sfdbf24_layout(), {{"sfdbf24", "no"}});
    add("sfdbf25", tempx,
        Rows()
            .c("ssort1", 1)
            .c("fss1", 20)
            .n("mass1", 11, 3)
            .c("unit1", 4)
            .n("uprice1", 10, 2)
            .n("price1", 14, 2)
            .n("no1", 4)
            .c("ssort2", 1)
            .c("fss2", 20)
            .n("mass2", 11, 3)
            .c("unit2", 4)
            .n("uprice2", 10, 2)
            .n("price2", 14, 2)
            .n("no2", 4)
            .done());
    add("sfdbf26", tempx,
        Rows().c("menu", 20).n("umass", 10, 3).n("man", 6).n("mass", 11, 3).done());
    // n8 and n10 are wider than the rest, so they stand outside the series; a column of width 5
    // without decimals holds at most 99999.
    add("sfrep32", tempx,
        Rows().series("n", 1, 7, 'N', 5).n("n8", 6).n("n9", 5).n("n10", 9).done());
    add("mdn", tempx, Rows().date().series("name", 1, 9, 'N', 12, 3).done(), {{"mdn", D}});
    add("mdn1", tempx, Rows().c("name", 6).series("name", 1, 9, 'C', 12).done());
    add("mdn2", tempx, mdn2_layout(), {{"mdn", D}});
    // Makes ctym1 to ctym3 with the tags cty1 to cty3. The number is part of the tag name too, so
    // code that moves from one table to another must change both.
    for (int i = 1; i <= 3; ++i)
        add("ctym" + std::to_string(i), tempx, ctym_layout(),
            {{"cty" + std::to_string(i), cat({K, "ctcode4"})}});
    add("sfrep13", tempx, sfrep13_layout());
    add("sfrep131", tempx, sfrep13_layout());
    add("sfrep11", tempx, sfrep11_layout());
    add("sfrep111", tempx, sfrep11_layout(), {{"sfrep111", "foodstuffs+std+unit"}});
    add("sfrep14", tempx,
        Rows()
            .c("foodno", 10)
            .c("foodstuffs", 20)
            .c("std", 10)
            .c("unit", 4)
            .c("mass", 13)
            .c("uprice", 12)
            .c("price", 13)
            .c("note", 10)
            .c("ctname1", 10)
            .c("foodst1", 20)
            .c("std1", 10)
            .done());
    add("sfrep141", tempx,
        Rows()
            .c("foodno", 10)
            .key()
            .c("mass", 13)
            .c("uprice", 12)
            .c("price", 13)
            .c("ctname1", 10)
            .c("fss", 20)
            .c("note", 10)
            .done(),
        {{"sfrep141", K}});
    add("sfrep16", tempx, sfrep16_layout());
    add("sfrep161", tempx, sfrep16_layout());
    add("sfrep172", tempx, sfrep172_layout());
    add("sfrep173", tempx, sfrep172_layout(), {{"sfrep173", "foodstuffs+std1+std+unit"}});
    add("sfrep18", tempx,
        Rows().c("ctname1", 20).key().c("mass", 14).c("uprice", 12).c("price", 15).done());
    add("print", tempx, Rows().c("id", 1).c("print", 175).done());

    // Scratch templates that are empty copies of a stored table's structure.
    add("sfdbf21", tempx, sfdbf2_layout());
    add("sfdbf241", tempx, sfdbf24_layout());
    add("sfdbf242", tempx, sfdbf24_layout());
    add("sfdbf31", tempx, recipe3_layout());
    add("sfdbf42", tempx, stock);
    // Two tags on one scratch table: by foodstuff, and by date and then foodstuff. The unindexed
    // sfdbf42 has the same fields.
    add("sfdbf43", tempx, stock, {{"sfdbf43", K}, {"sfdbf43y", cat({D, K})}});
    add("sfdbf44", tempx, stock, {{"sfdbf44", K}});
    add("sfdbf53", tempx, sfdbf5_layout());
    add("sfrep21", tempx, sfrep2_layout());
    add("sfrep31", tempx, sfrep3_layout());
    add("sfrep311", tempx, sfrep3_layout());
    add("sfrep312", tempx, sfrep3_layout());
    add("ctdfood1", tempx, ctdfood_layout(), {{"ctdf1", K}, {"ctdf1y", cat({D, K})}});
    add("huncstmr1", tempx, huncstmr_layout(), {{"ctn1", "ctname1"}, {"ctc4", "ctcode4"}});
    // Makes posddd1 to posddd3 with the tags pd1 to pd3, numbered in the same way as the ctym
    // tables.
    for (int i = 1; i <= 3; ++i)
        add("posddd" + std::to_string(i), tempx, posddds_layout(),
            {{"pd" + std::to_string(i), "adress"}});
    add("mdn21", tempx, mdn2_layout(), {{"mdn", D}});
    add("sfdbf91", tempx, recipe9_layout());
    return t;
}

// Replaces each occurrence in place. The search goes on behind the inserted text, so a replacement
// that contains the sought text is not expanded again. The sought text must not be empty, because
// an empty one is found at every position and the loop would not end.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
}

}  // namespace

// Date first, then the foodstuff key, so both D and K can be used in tags on tables of this shape.
// It lies outside the unnamed namespace and can be called from other source files, as can
// sfdbf5_layout.
Structure stock_layout() {
    return Rows()
        .date()
        .key()
        .n("input", 12, 3)
        .n("output", 12, 3)
        .n("stock", 15, 3)
        .c("smemo", 7)
        .c("ssort", 1)
        .c("psort", 1)
        .c("id2", 5)
        .done();
}

// The foodstuff key fills fields 1 to 4 and the nutrients fields 5 to 43, so loss is field 44 and
// note2 field 53. New fields belong at the end if the existing numbers are to stay valid.
Structure sfdbf5_layout() {
    Rows r;
    r.key();
    nutrients(r);
    return r.n("loss", 2)
        .c("sort1", 1)
        .c("sort2", 1)
        .c("branch1", 10)
        .c("branch2", 10)
        .n("uprice", 10, 2)
        .n("mass", 10, 5)
        .c("fss", 20)
        .m("note1")
        .gen("note2")
        .done();
}

// The local static is built on the first call, and the language makes that safe when several
// threads arrive at once. The vector is constant and lives until the program ends, so references
// to its entries can be kept.
const std::vector<TableDef>& catalogue() {
    static const std::vector<TableDef> tables = build_catalogue();
    return tables;
}

// Compares the catalogue name with its placeholders still in it: the caller asks for "<recipe>3",
// not for the file name made from it. The folder must match too. An unknown pair raises
// invalid_argument, so the returned reference always points to a real entry.
const TableDef& table_def(Folder folder, std::string_view name) {
    for (const auto& def : catalogue())
        if (def.folder == folder && xbase::ascii_iequals(def.name, name)) return def;
    throw xbase::Error(xbase::errc::invalid_argument,
                       "no table " + std::string(name) + " in the catalogue");
}

// Works on a copy, leaving the catalogue entry as it is. With names.standard set to "x",
// "sf<standard>5a" becomes "sfx5a"; a name without placeholders comes back unchanged. An empty
// setting just removes its placeholder, which for "<orderfile>" leaves an empty name. Neither
// folder nor extension is added.
std::string file_name(const TableDef& def, const TableNames& names) {
    std::string s = def.name;
    replace_all(s, "<recipe>", names.recipe);
    replace_all(s, "<standard>", names.standard);
    replace_all(s, "<orderfile>", names.orderfile);
    return s;
}

}  // namespace datastore
