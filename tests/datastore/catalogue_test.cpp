/*
 * Checks the table catalogue against a second description kept here as text. expected() turns that
 * text into lists of field and tag strings, and fields_of() brings the structures used by the code
 * into the same form, so the comparison is plain string equality, order included. The tests go
 * from the catalogue in memory to names built from patterns and then to table files on disk, some
 * of which are also read by an outside program. A line that copies another table's fields with "="
 * must stand below that table's line.
 */
#include "datastore/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "datastore/creation.h"
#include "core/scratch_folder.h"

namespace {

using datastore::Folder;

// The catalogue as the tables are specified, written out apart from the
// code: "folder name: fields | tag=expr; tag=expr". STOCK, KEY and DATE stand
// for the stock layout, the foodstuff key fields and the date fields; in tag
// expressions K is the foodstuff key and D the date key. "x1..x9 C5" is a series.
const char* const expected_catalogue = R"(
program lconfig: id1 C2, device C20, id2 C5, model C20, modelid C20 | lc=id1+device+id2
program ldefine: screen C20, keyword C20, english C150, local C150 | ldefine=screen+keyword
program olist: fname C4, ono N4
program lconfiga: id1 C2, device C20, id2 C5, model C20, modelid C20
base sfdbf5: KEY, NUTRIENTS, loss N2, sort1 C1, sort2 C1, branch1 C10, branch2 C10, uprice N10.2, mass N10.5, fss C20, note1 M, note2 G | sfdbf5=K
base <recipe>3: menu C20, KEY, umass N11.3, ssort C1, memo M, media G | sfdbf3=menu
base <recipe>9: menu C20, cook M, memo M, media G | sfdbf9=menu
base sf<standard>5a: KEY, NUTRIENTS, price N8.2 | sfdbf5a1=foodstuffs
base sfdbf5a: KEY, NUTRIENTS, price N8.2 | sfdbf5a1=foodstuffs
base sf<standard>4a: STOCK
base sfdbf4a: STOCK
base sfdbf5s: KEY, id1 C1, id2 C5 | sfdbf5s=K
base sfdbf4b1: STOCK | sfdbf4b1=K
base hcsfdbf5: fss C20, foodstuffs C20, std1 C10, std2 C10, phf N1, heat N1, checkup1..9 N1, checknote C20, wash N1, disinfect N1, thaw N1, print2 N1, print4 N1, print5 N1, improve C20 | hcsfdbf5=foodstuffs+std1+std2
base hcsfdbf9: menu C20, heat N1, preserve N1, process1..12 N1, print1 N1, print6 N1, print7 N1, print8 N1, print9 N1, print13 N1, improve C20 | hcsfdbf9=menu
base hygiene: id C1, name C20, print3 N1, print10 N1, print11 N1, print12 N1, improve C20 | hygiene=id+name
base huncstmr: ctname1 C20, ctname2 C8, ctname3 C10, cttel1 C5, cttel2 C15, ctpos C9, ctcode1 C16, ctcode2 C16, ctcode3 C16, ctcode4 C7, ctadress C71, ctcode5 C7, ctmemo M, ctmedia G | ctn1=ctname1; ctn3=ctname3; ctt2=cttel2; ctc1=ctcode1; ctc4=ctcode4; ctn131=ctname1+ctname3+ctcode1
base cttel: ctcode4 C7, id C1, cttel C25, cnote C20 | ctt1=ctcode4
base ctmail: ctcode4 C7, id C1, ctmail C30, cnote C20 | ctm1=ctcode4
base ctweb: ctcode4 C7, id C1, ctweb C50, cnote C20 | ctw1=ctcode4
base cscode4: name C10, code C2, num N5 | c=code; c1=name+code
base cscode4c: ctname1 C20, ctcode4 C7, csc C4, csc41 C10, csc42 C8, csc43 C7, cnote C20 | csc1=ctname1+csc; csc4=ctcode4+csc
base <orderfile>: ctcode4 C7, KEY, namen C12, market1 N10.2, market2 N10.2, lastuprice N10.2 | ctf=K
base posddds: adress C20, posnum C9, ddd C5, id C7 | pds=id
base adposddd: posnum C9, ddd C5, adress C60 | adpd=posnum
base bdposddd: bd C10, posnum C9, ddd C5, adress C20 | bdpd=bd
base asort: sort1 C10, sort2 C10 | asort=sort1+sort2
base prclista: KEY, fss C20, sort1 C10, sort2 C10, market1 N10.2, market2 N10.2, market3 N10.2 | fssu=K; sort=sort1+sort2+K
work sfdbf1: DATE, n C2, menu C20, man N6, id2 C5 | sfdbf1=D+n
work sfdbf2: DATE, menu C20, ssort C1, KEY, mass N11.3, uprice N10.2, price N14.2, id2 C5 | sfdbf2=D
work sfdbf22: DATE, KEY, fss C20, mass N11.3, uprice N10.2, price N14.2, ssort C1, id2 C5 | sfdbf22=D
work sfdbf4: STOCK | sfdbf4=D
work sfdbf41: STOCK | sfdbf41=K; sfdbf41s=ssort+K
work sfdbf4b: STOCK | sfdbf4=D+K
work sfdbf4b1: STOCK | sfdbf41=K; sfdbf41s=ssort+K
work sfdbf4a: STOCK | sfdbf4a=D+K
work sfdbf4a1: STOCK | sfdbf4a1=K; sfdbf4a1s=ssort+K
work ctdfood: ym C6, DATE, ctcode4 C7, KEY, order N12.3, price N15.2, id2 C5 | ctdf=ym+D; ctdfy=D+K
work prclistl: docno C9, ymd C10, market1 C30, market2 C30, market3 C30, note1 C60, note2 C50, note3 M | prclistl=docno
work prclist: docno C9, sort1 C10, sort2 C10, fss C20, KEY, market1 N10.2, market2 N10.2, market3 N10.2 | sort=sort1+sort2+K; fssu=K
work sfrep2: fn C8, aa C38, a C38, b C38, c C38, d C38, e C38, f C38 | r2=fn
work sfrep3: fn C8, aa C24, bb C10, cc C10, dd C10, ee C10, ff C10, gg C10, hh C10, ii C10, jj C10, kk C10, ll C10, mm C10, nn C10, oo C10, pp C10, qq C10 | r3=fn
tempx menu0000: msun C20, mmon C20, mtue C20, mwed C20, mtur C20, mfri C20, msat C20, id2 C5, gcolor N8
tempx mmen0000: menu C20, man N6, id2 C5, gcolor N8
tempx sfdbf27: name1..15 C11, color N8
tempx sfdbf4c: KEY, instock N15.3, input N12.3, output N12.3, outstock N15.3, ssort C1, psort C1, id2 C5 | sfdbf4c=K; sfdbf4cs=ssort+K
tempx sfdbf4c1: stock N15.3, input N12.3, output N12.3, smemo C7, id2 C5 | sfdbf4c1=smemo+id2
tempx haccp123: fss C20, foodstuffs C20, std1 C10, std2 C10, gcolor1 N8, gcolor2 N8, gcolor3 N8, gcolor4 N8 | haccp123=foodstuffs+std1+std2
tempx haccp: c1 C20, c2..9 C15, c10 C40, c11 C45, c12 C70, l1..10 N1
tempx sfrep4: a1 C26, b1 C15, c1 C12, d1 C12, e1 C15, a2 C26, b2 C15, c2 C12, d2 C12, e2 C15
tempx sfdbf23: KEY, fss C20, mass N11.3, uprice N10.2, price N14.2, ssort C1, input N15.3, output N12.3, stock N15.3, id2 C5 | sfdbf23=K; id2=id2
tempx sfdbf24: KEY, fss C20, mass N11.3, uprice N10.2, price N14.2, ssort C1, no C4, cmass C14, cuprice C12, cprice C15, cpm C12 | sfdbf24=no
tempx sfdbf25: ssort1 C1, fss1 C20, mass1 N11.3, unit1 C4, uprice1 N10.2, price1 N14.2, no1 N4, ssort2 C1, fss2 C20, mass2 N11.3, unit2 C4, uprice2 N10.2, price2 N14.2, no2 N4
tempx sfdbf26: menu C20, umass N10.3, man N6, mass N11.3
tempx sfrep32: n1 N5, n2 N5, n3 N5, n4 N5, n5 N5, n6 N5, n7 N5, n8 N6, n9 N5, n10 N9
tempx mdn: DATE, name1..9 N12.3 | mdn=D
tempx mdn1: name C6, name1..9 C12
tempx mdn2: md C9, name1..9 C14, DATE | mdn=D
tempx ctym1: ym C6, ctcode4 C7, KEY, namen C12, unitprice N10.2, order N12.3, total N15.2, id2 C5 | cty1=K+ctcode4
tempx ctym2: ym C6, ctcode4 C7, KEY, namen C12, unitprice N10.2, order N12.3, total N15.2, id2 C5 | cty2=K+ctcode4
tempx ctym3: ym C6, ctcode4 C7, KEY, namen C12, unitprice N10.2, order N12.3, total N15.2, id2 C5 | cty3=K+ctcode4
tempx sfrep13: foodno1 C10, foodst1 C20, std1 C10, unit1 C4, mass1 C13, uprice1 C12, price1 C13, note1 C10, foodno2 C10, foodst2 C20, std2 C10, unit2 C4, mass2 C13, uprice2 C12, price2 C13, note2 C10, foodst3 C20, std3 C10, foodst4 C20, std4 C10
tempx sfrep131: foodno1 C10, foodst1 C20, std1 C10, unit1 C4, mass1 C13, uprice1 C12, price1 C13, note1 C10, foodno2 C10, foodst2 C20, std2 C10, unit2 C4, mass2 C13, uprice2 C12, price2 C13, note2 C10, foodst3 C20, std3 C10, foodst4 C20, std4 C10
tempx sfrep11: foodstuffs C20, std C10, unit C4, weekday1..7 C13, sum C13, uprice C12, price C13
tempx sfrep111: foodstuffs C20, std C10, unit C4, weekday1..7 C13, sum C13, uprice C12, price C13 | sfrep111=foodstuffs+std+unit
tempx sfrep14: foodno C10, foodstuffs C20, std C10, unit C4, mass C13, uprice C12, price C13, note C10, ctname1 C10, foodst1 C20, std1 C10
tempx sfrep141: foodno C10, foodstuffs C20, std1 C10, std2 C10, unit C4, mass C13, uprice C12, price C13, ctname1 C10, fss C20, note C10 | sfrep141=K
tempx sfrep16: no C4, foodstuffs C20, std C10, unit C4, market1 N10.2, market2 N10.2, lastuprice N10.2, foodst1 C20, std1 C10
tempx sfrep161: no C4, foodstuffs C20, std C10, unit C4, market1 N10.2, market2 N10.2, lastuprice N10.2, foodst1 C20, std1 C10
tempx sfrep172: fss C20, std C10, unit C4, transfer C13, order C13, require C13, uprice C12, price C15, stock C13, ctname1 C10, foodstuffs C20, std1 C10, note C10, price1 C15
tempx sfrep173: fss C20, std C10, unit C4, transfer C13, order C13, require C13, uprice C12, price C15, stock C13, ctname1 C10, foodstuffs C20, std1 C10, note C10, price1 C15 | sfrep173=foodstuffs+std1+std+unit
tempx sfrep18: ctname1 C20, foodstuffs C20, std1 C10, std2 C10, unit C4, mass C14, uprice C12, price C15
tempx print: id C1, print C175
tempx sfdbf21: =sfdbf2
tempx sfdbf241: =sfdbf24
tempx sfdbf242: =sfdbf24
tempx sfdbf31: =<recipe>3
tempx sfdbf42: STOCK
tempx sfdbf43: STOCK | sfdbf43=K; sfdbf43y=D+K
tempx sfdbf44: STOCK | sfdbf44=K
tempx sfdbf53: =sfdbf5
tempx sfrep21: =sfrep2
tempx sfrep31: =sfrep3
tempx sfrep311: =sfrep3
tempx sfrep312: =sfrep3
tempx ctdfood1: =ctdfood | ctdf1=K; ctdf1y=D+K
tempx huncstmr1: =huncstmr | ctn1=ctname1; ctc4=ctcode4
tempx posddd1: =posddds | pd1=adress
tempx posddd2: =posddds | pd2=adress
tempx posddd3: =posddds | pd3=adress
tempx mdn21: =mdn2 | mdn=D
tempx sfdbf91: =<recipe>9
)";

// Shorthands for groups of fields, replaced where they stand as a whole item in a field list. The
// texts hold only plain fields: STOCK spells out the date and key fields itself and does not use
// DATE and KEY. Field order matters here, as it is compared with the order in the catalogue.
const char* const macros[][2] = {
    {"KEY", "foodstuffs C20, std1 C10, std2 C10, unit C4"},
    {"DATE", "yyyy C4, mm C2, dd C2"},
    {"STOCK",
     "yyyy C4, mm C2, dd C2, foodstuffs C20, std1 C10, std2 C10, unit C4, input N12.3, "
     "output N12.3, stock N15.3, smemo C7, ssort C1, psort C1, id2 C5"},
    {"NUTRIENTS",
     "calorie N9.2, protein N8.3, calcium N9.2, fe N8.3, va N10.2, vb01 N10.4, vb02 N8.4, "
     "niacin N8.3, vc N7.2, fat N8.3, sugar N8.3, fiber N8.3, phosphorus N9.2, na N10.2, "
     "potassium N9.2, retinol N10.2, bcarotene N8.2, n3fatacid N9.4, n6fatacid N9.4, vb6 N9.4, "
     "vb12 N8.4, vd N8.2, ve N8.3, folate N9.3, zn N8.3, mg N9.3, iodine N9.3, fluoride N8.4, "
     "cu N8.4, cr N8.4, manganese N8.4, se N8.3, mo N9.3, vk N8.3, pantoacid N7.3, "
     "biotin N9.3, cl N9.2, lime N8.3, water N4.1"},
};

// Strips blanks from both ends and nothing else, so a tab stays. For " menu " the first and last
// letters are at 1 and 4, which gives four characters from position 1. A text of blanks only comes
// back empty.
std::string trim(std::string s) {
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Parts that are empty or blank are dropped, which takes care of the line break that opens the
// catalogue text. "a;; b" split at the semicolon gives "a" and "b". Callers can rely on each part
// having at least one character.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);)
        if (!trim(part).empty()) out.push_back(trim(part));
    return out;
}

// One line of the text with shorthands, copies and series already written out. Both lists keep the
// order of the line.
struct Expected {
    Folder folder;
    std::string name;
    std::vector<std::string> fields;  // "name type width decimals"
    std::vector<std::string> tags;    // "name=expr"
};

// The one place that fixes how a field is written for comparison, used for the text, the catalogue
// and the outside reader alike. A price field becomes "uprice N 10 2".
std::string field_text(const std::string& name, char type, int width, int dec) {
    return name + " " + type + " " + std::to_string(width) + " " + std::to_string(dec);
}

// Turns a field list into one string per field. An item is tried as a copy of another table, then
// as a shorthand, and only then as a field or a series of fields, because the first two have no
// type to parse.
std::vector<std::string> parse_fields(const std::string& list,
                                      const std::map<std::string, Expected>& seen) {
    std::vector<std::string> out;
    for (auto item : split(list, ',')) {
        if (item[0] == '=') {
            // Takes over the fields of a table read earlier, already expanded, but not its tags:
            // those are given anew on the copying line or left out. at() throws if the source line
            // has not been read yet.
            const auto& src = seen.at(item.substr(1));
            out.insert(out.end(), src.fields.begin(), src.fields.end());
            continue;
        }
        bool macro = false;
        for (const auto& m : macros)
            if (item == m[0]) {
                // The shorthand's text goes through this same function, so its items may use the
                // notation of the catalogue lines.
                const auto sub = parse_fields(m[1], seen);
                out.insert(out.end(), sub.begin(), sub.end());
                macro = true;
            }
        // A shorthand has no blank between name and type, so it must not reach the parsing below.
        if (macro) continue;
        const auto space = item.find(' ');
        std::string name = item.substr(0, space);
        const std::string notation = item.substr(space + 1);
        const char type = notation[0];
        // Memo and picture fields carry no width in the text. They are stored as a pointer, which
        // is counted as 4 wide with no decimals.
        int width = type == 'M' || type == 'G' ? 4 : 0, dec = 0;
        if (width == 0) {
            const auto dot = notation.find('.');
            // For "N10.2" the dot is at 3, so this reads "10." and the conversion stops at the dot
            // with 10; the part behind it gives 2 decimals. For "C20" no dot is found, the whole
            // rest is read as the width and the decimals stay 0.
            width = std::stoi(notation.substr(1, dot));
            if (dot != std::string::npos) dec = std::stoi(notation.substr(dot + 1));
        }
        // Writes a series out as single fields, both ends included. In "checkup1..9" the dots
        // start at 8 and the walk back over the digits stops at 7, which leaves the prefix
        // "checkup" and the numbers 1 to 9. The walk takes in a starting number of more than one
        // digit as well.
        if (auto range = name.find(".."); range != std::string::npos) {
            std::size_t digits = range;
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
                --digits;
            const std::string prefix = name.substr(0, digits);
            const int from = std::stoi(name.substr(digits, range - digits));
            const int to = std::stoi(name.substr(range + 2));
            for (int i = from; i <= to; ++i)
                out.push_back(field_text(prefix + std::to_string(i), type, width, dec));
        } else {
            out.push_back(field_text(name, type, width, dec));
        }
    }
    return out;
}

// Writes the short forms out in a tag expression: "ssort+K" becomes
// "ssort+foodstuffs+std1+std2+unit". Only a part that is exactly K or D is replaced, so field
// names containing those letters are left as they are.
std::string expand_expr(const std::string& expr) {
    std::vector<std::string> parts;
    for (const auto& p : split(expr, '+')) {
        if (p == "K") {
            parts.push_back("foodstuffs+std1+std2+unit");
        } else if (p == "D") {
            parts.push_back("yyyy+mm+dd");
        } else {
            parts.push_back(p);
        }
    }
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : "+") + p;
    return s;
}

// Reads the catalogue text line by line, in order, since the copies need the tables above them. A
// line without a colon or with an unknown folder is not skipped: it ends in an exception.
std::vector<Expected> expected() {
    std::vector<Expected> out;
    std::map<std::string, Expected> by_name;
    for (const auto& line : split(expected_catalogue, '\n')) {
        const auto colon = line.find(": ");
        // The part before the colon holds the folder and the table name, in that order.
        const auto head = split(line.substr(0, colon), ' ');
        const std::map<std::string, Folder> folders = {{"program", Folder::program},
                                                       {"base", Folder::base},
                                                       {"work", Folder::work},
                                                       {"tempx", Folder::tempx}};
        Expected e{folders.at(head[0]), head[1], {}, {}};
        std::string rest = line.substr(colon + 2);
        std::string tags;
        // The bar is optional. Without it the whole rest is fields and the tag list stays empty,
        // as for olist.
        if (auto bar = rest.find(" | "); bar != std::string::npos) {
            tags = rest.substr(bar + 3);
            rest = rest.substr(0, bar);
        }
        e.fields = parse_fields(rest, by_name);
        for (const auto& t : split(tags, ';')) {
            // The first equals sign parts the tag's name from its expression. "sort=sort1+sort2+K"
            // gives the tag sort, and the K in it is then written out.
            const auto eq = t.find('=');
            e.tags.push_back(trim(t.substr(0, eq)) + "=" + expand_expr(trim(t.substr(eq + 1))));
        }
        // When two folders have a table of the same name, as with sfdbf4b1, the map keeps the
        // first and a copy would take its fields from there. The list returned holds both.
        by_name.emplace(e.name, e);
        out.push_back(e);
    }
    return out;
}

// Puts a table structure into the form of the expected text. Names are lowered because the text is
// in small letters, so a difference in case alone is not an error.
std::vector<std::string> fields_of(const xbase::Structure& s) {
    std::vector<std::string> out;
    for (const auto& f : s) {
        std::string name = f.name;
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back(field_text(name, f.type, f.width, f.decimals));
    }
    return out;
}

// Compares the whole catalogue both ways. The loop finds tables that are missing or differ, and
// the equal counts rule out extra ones that the text doesn't list.
TEST(Catalogue, HoldsExactlyTheSpecifiedTablesFieldsAndTags) {
    const auto want = expected();
    EXPECT_EQ(want.size(), datastore::catalogue().size());
    for (const auto& e : want) {
        SCOPED_TRACE(e.name);
        // Held as a pointer because the assertion wraps the lookup in a scope of its own, while
        // the result is needed after it. A missing table ends the test here before the pointer is
        // used.
        const datastore::TableDef* def = nullptr;
        ASSERT_NO_THROW(def = &datastore::table_def(e.folder, e.name));
        EXPECT_EQ(fields_of(def->fields), e.fields);
        std::vector<std::string> tags;
        for (const auto& t : def->tags) tags.push_back(t.name + "=" + t.expr);
        // Compares names, expressions and order together, so two tags that changed places also
        // fail.
        EXPECT_EQ(tags, e.tags);
    }
}

TEST(Catalogue, FieldCountsAsTheLayoutsGiveThem) {
    // Counts given as plain numbers, which catch an error in the text or its parser that the
    // comparison above can't tell from a wrong catalogue. sfdbf5 has 4 key fields, 39 nutrients
    // and 10 of its own, which makes 53; sf<standard>5a has 4, 39 and 1, which makes 44.
    const std::map<std::string, std::size_t> counts = {{"sfdbf5", 53},   {"sf<standard>5a", 44},
                                                       {"hcsfdbf5", 23}, {"hcsfdbf9", 22},
                                                       {"sfrep3", 18},   {"sfdbf4", 14}};
    for (const auto& e : expected()) {
        if (auto it = counts.find(e.name); it != counts.end()) {
            EXPECT_EQ(e.fields.size(), it->second) << e.name;
        }
    }
    // The layouts that the code hands out directly must have the same size as the tables in the
    // list.
    EXPECT_EQ(datastore::sfdbf5_layout().size(), 53u);
    EXPECT_EQ(datastore::stock_layout().size(), 14u);
}

TEST(Catalogue, PatternNamesTakeTheConfiguredNames) {
    // The three names fill the places for <recipe>, <standard> and <orderfile>. "<recipe>3"
    // becomes "abc3", and "sf<standard>5a" becomes "sfju225a" with the text around the place kept.
    // A name without such a place comes back unchanged.
    datastore::TableNames names{"abc", "ju22", "ctfood2"};
    EXPECT_EQ(datastore::file_name(datastore::table_def(Folder::base, "<recipe>3"), names), "abc3");
    EXPECT_EQ(datastore::file_name(datastore::table_def(Folder::base, "sf<standard>5a"), names),
              "sfju225a");
    EXPECT_EQ(datastore::file_name(datastore::table_def(Folder::base, "<orderfile>"), names),
              "ctfood2");
    EXPECT_EQ(datastore::file_name(datastore::table_def(Folder::base, "sfdbf4b1"), names),
              "sfdbf4b1");
    // The base and work tables of one name differ in their tags.
    EXPECT_NE(datastore::table_def(Folder::base, "sfdbf4b1").tags[0].name,
              datastore::table_def(Folder::work, "sfdbf4b1").tags[0].name);
    // The folder is part of the lookup: sfdbf5 is listed under base only, so asking for it under
    // work throws and does not fall back to the other folder.
    EXPECT_THROW(datastore::table_def(Folder::work, "sfdbf5"), xbase::Error);
}

// The field list of a table file as the Perl xBase reader sees it.
std::vector<std::string> perl_fields(const std::filesystem::path& dbf) {
    // Error output is joined to the normal output. If the reader is missing or fails, its message
    // comes without the heading looked for below, the list stays empty and the caller's size check
    // fails.
    const std::string cmd = "dbf_dump --info '" + dbf.string() + "' 2>&1";
    // pclose is called for the pipe on leaving, and is not called if popen gave null. The loop
    // below tests for that case before it reads.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string text;
    std::array<char, 512> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get())) text += buf.data();
    std::vector<std::string> out;
    bool in_fields = false;
    for (const auto& line : split(text, '\n')) {
        // The reader prints general facts about the file first. Rows are taken as fields only
        // after this heading, which is itself left out.
        if (line.starts_with("Num\tName")) {
            in_fields = true;
            continue;
        }
        if (!in_fields) continue;
        std::stringstream row(line);
        std::string num, name, type;
        int width = 0, dec = 0;
        // The columns are read in the order in which the reader prints them. The running number is
        // read only to get past it.
        row >> num >> name >> type >> width >> dec;
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back(field_text(name, type[0], width, dec));
    }
    return out;
}

class CatalogueFiles : public testfolder::ProgramFolder {};

// Makes each table from its definition and reads it back from the file, so a layout that is right
// in memory but written wrongly shows up here.
TEST_F(CatalogueFiles, EveryTableMadeInAnEmptyFolderHoldsItsFields) {
    const datastore::TableNames names;
    for (const auto& e : expected()) {
        SCOPED_TRACE(e.name);
        // Each kind of folder gets its own place on disk, so tables that share a name, such as the
        // base and work sfdbf4b1, don't meet.
        const auto folder = root() / (e.folder == Folder::program ? "program"
                                      : e.folder == Folder::base  ? "base"
                                      : e.folder == Folder::work  ? "work"
                                                                  : "tempx");
        std::filesystem::create_directories(folder);
        const auto& def = datastore::table_def(e.folder, e.name);
        // A pattern and a plain name can lead to the same file, as sf<standard>5a and sfdbf5a do
        // when the standard's name is "dbf". The second is passed over, because the assertion
        // below expects a table that is newly made.
        if (datastore::table_exists(folder, datastore::file_name(def, names))) continue;  // twins
        ASSERT_TRUE(datastore::make_table(def, folder, names));
        auto t =
            xbase::Table::open(datastore::table_path(folder, datastore::file_name(def, names)));
        // The structure comes from the opened file and not from the definition it was made from.
        EXPECT_EQ(fields_of(t->structure()), e.fields);
        EXPECT_EQ(t->record_count(), 0u);
    }
    // An independent reader sees the same layouts.
    for (const char* name : {"base/sfdbf5", "base/huncstmr", "program/ldefine", "work/sfrep3",
                             "work/prclistl", "tempx/sfdbf25"}) {
        SCOPED_TRACE(name);
        const std::string n = name;
        // For "base/sfdbf5" the slash is at 4, which gives the folder "base" and the table
        // "sfdbf5". The names in this list have no pattern in them, so the file name is the table
        // name with .dbf added.
        const auto slash = n.find('/');
        const std::map<std::string, Folder> folders = {{"program", Folder::program},
                                                       {"base", Folder::base},
                                                       {"work", Folder::work},
                                                       {"tempx", Folder::tempx}};
        const Folder f = folders.at(n.substr(0, slash));
        const auto& want = datastore::table_def(f, n.substr(slash + 1));
        auto got = perl_fields(root() / n.substr(0, slash) / (n.substr(slash + 1) + ".dbf"));
        // The reader shows memo and picture pointers with their stored width.
        auto expect = fields_of(want.fields);
        // Stops the test when the counts differ, because the loop uses one index for both lists.
        ASSERT_EQ(got.size(), expect.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // An entry reads "note1 M 4 0", so the type is the character after the first blank.
            // Cutting two places past the start of that blank leaves "note1 M", which is what gets
            // compared for pointer fields.
            const char type = expect[i][expect[i].find(' ') + 1];
            if (type == 'M' || type == 'G') {
                // Name and type only: the reader shows the pointer width it assumes.
                EXPECT_EQ(got[i].substr(0, got[i].find(' ') + 2),
                          expect[i].substr(0, expect[i].find(' ') + 2));
            } else {
                // For the other types the width and decimals have to agree as well, since the
                // reader takes them from the file.
                EXPECT_EQ(got[i], expect[i]);
            }
        }
    }
}

}  // namespace
