/*
 * Fills tables with their starting rows and derives some tables from others. The meal-count
 * template goes from sfdbf4a to the standard's own table and on to the work folder through sfdo41;
 * sfdo52 rewrites the nutrient records of lconfig, sfdo39 adds dishes found only in recipe lines,
 * and build_adposddd flattens the postal table. The write_default functions append to a table
 * their caller has opened. Texts follow the running language where both are given, and Korean ones
 * are stored as CP949.
 */
#include "datastore/defaults.h"

#include <cstdio>
#include <system_error>

#include "platform/paths.h"
#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;
using xbase::K;

// The first 30 rows form ten groups of three with sort codes 8, 9 and A; only the 9 row carries
// std2 and repeats the name after the prefix in std1. The last eight rows stand alone under B. The
// list is built on the first call and shared by reference afterwards.
const std::vector<MealCountRow>& meal_count_rows() {
    static const std::vector<MealCountRow> rows = {
        {"유치원", "0#", "", "8"},
        {"유치원", "0#유치원", " 유", "9"},
        {"유치원", "0#", "", "A"},
        {"1 학년", "1+", "", "8"},
        {"1 학년", "1+1 학년", " 1", "9"},
        {"1 학년", "1+", "", "A"},
        {"2 학년", "2+", "", "8"},
        {"2 학년", "2+2 학년", " 2", "9"},
        {"2 학년", "2+", "", "A"},
        {"3 학년", "3+", "", "8"},
        {"3 학년", "3+3 학년", " 3", "9"},
        {"3 학년", "3+", "", "A"},
        {"4 학년", "4+", "", "8"},
        {"4 학년", "4+4 학년", " 4", "9"},
        {"4 학년", "4+", "", "A"},
        {"5 학년", "5+", "", "8"},
        {"5 학년", "5+5 학년", " 5", "9"},
        {"5 학년", "5+", "", "A"},
        {"6 학년", "6+", "", "8"},
        {"6 학년", "6+6 학년", " 6", "9"},
        {"6 학년", "6+", "", "A"},
        {"학생계", "7@", "", "8"},
        {"학생계", "7@학생계", "학생계", "9"},
        {"학생계", "7@", "", "A"},
        {"교직원", "8#", "", "8"},
        {"교직원", "8#교직원", "직원", "9"},
        {"교직원", "8#", "", "A"},
        {"학생누계", "9", "", "8"},
        {"학생누계", "9$학생누계", "학생누계", "9"},
        {"학생누계", "9", "", "A"},
        {"위생원", "0", "위생원", "B"},
        {"잡급원", "1", "잡급원", "B"},
        {"학부형", "2", "학부형", "B"},
        {" 총액", "4$", " 총액", "B"},
        {"일인당", "5$", "일인당", "B"},
        {"기증품", "6$", "기증품", "B"},
        {"생산품", "7$", "생산품", "B"},
        {"연급식회수", "9#", "연급식회수", "B"},
    };
    return rows;
}

namespace {

std::string lang() { return core::g().clanguage; }
// A prefix test, so trailing blanks or a suffix after "english" still count as English.
bool english() { return lang().starts_with("english"); }

}  // namespace

// Guarantees that both the general template and the standard's table exist in the base folder.
// Rows are written only when sfdbf4a is missing, so an existing template keeps its contents.
void ensure_category_template(SetupContext& ctx, const xbase::Structure& ledger) {
    const fs::path& base = ctx.folders.base;
    if (!table_exists(base, "sfdbf4a")) {
        const fs::path path = table_path(base, "sfdbf4a");
        xbase::Table::create(path, ledger);
        // The handle lives only inside this block, so it is gone before the copy below reads the
        // same file.
        auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
        const std::string code = core::g().ldata(7);
        for (const auto& r : meal_count_rows()) {
            t->append_blank();
            t->replace("foodstuffs", xbase::to_cp949(r.foodstuffs));
            t->replace("std1", xbase::to_cp949(r.std1));
            t->replace("std2", xbase::to_cp949(r.std2));
            t->replace("ssort", r.ssort);
            t->replace("id2", code);
        }
    }
    const std::string standard = file_name(table_def(Folder::base, "sf<standard>4a"), ctx.names);
    if (!table_exists(base, standard)) {
        // The safety copy wins over the general template, which is only the last resort. The
        // template is certain to exist by now because the block above made it if needed.
        if (table_exists(ctx.folders.tbackup, standard))
            copy_table_files(ctx.folders.tbackup, standard, base, standard);
        else
            copy_table_files(base, "sfdbf4a", base, standard);
    }
}

// Must run ensure_category_template first, since the work copy is taken from the standard's table.
// An existing sfdbf4a1 is kept and does not pick up later changes in the base folder.
void sfdo41(SetupContext& ctx, const xbase::Structure& ledger) {
    ensure_category_template(ctx, ledger);
    const std::string standard = file_name(table_def(Folder::base, "sf<standard>4a"), ctx.names);
    if (!table_exists(ctx.folders.work, "sfdbf4a1"))
        copy_table_files(ctx.folders.base, standard, ctx.folders.work, "sfdbf4a1");
    // Runs even when the file was already there, so the work table gets the tags of its own
    // catalogue entry and not just those that came with the copy.
    rebuild_table(table_path(ctx.folders.work, "sfdbf4a1"),
                  table_def(Folder::work, "sfdbf4a1").tags);
}

// The result is more than a caption: sfdo52 finds and stores the nutrient records under it as
// device name, so each language's name selects its own set of records.
std::string nutrition_items_name() {
    return core::changedefine("lconfig", "nutritionitems", "NutritionItems", K("표준영양성분"),
                               lang());
}

namespace {

struct NutrientColumn {
    const char* field;
    const char* english;
    const char* korean;
};

// The order matters: sfdo52 numbers the records by position here and marks the first 15
// differently. The field name also serves as the keyword for the translated label.
const NutrientColumn nutrient_columns[40] = {
    {"calorie", "Calorie,Kcal", "열량,Kcal"},
    {"protein", "Protein,g", "단백질,g"},
    {"calcium", "Ca,mg", "칼슘,mg"},
    {"fe", "Fe,mg", "철,mg"},
    {"va", "VA,R.E.", "비타민A,R.E."},
    {"vb01", "VB1,mg", "비타민B1,mg"},
    {"vb02", "VB2,mg", "비타민B2,mg"},
    {"niacin", "Niacin,mg", "나이아신,mg"},
    {"vc", "VC,mg", "비타민C,mg"},
    {"vd", "VD,I.U.", "비타민D,I.U."},
    {"sugar", "Sugar,g", "당분,g"},
    {"fiber", "Fiber,g", "섬유질,g"},
    {"phosphorus", "P,mg", "인,mg"},
    {"na", "Na,mg", "나트륨,mg"},
    {"potassium", "K,mg", "칼륨,mg"},
    {"retinol", "Retinol,ug", "레티놀,ug"},
    {"bcarotene", "Bcarotene,ug", "B카로텐,ug"},
    {"n3fatacid", "n3FatAcid,g", "n3지방산,g"},
    {"n6fatacid", "n6FatAcid,g", "B지방산,g"},
    {"vb6", "VB6,mg", "비타민B6,mg"},
    {"vb12", "VB12,mg", "비타민B12,mg"},
    {"fat", "Fat,g", "지방,g"},
    {"ve", "VE,mg", "비타민E,mg"},
    {"folate", "Folate,ug", "엽산,ug"},
    {"zn", "Zn,mg", "아연,mg"},
    {"mg", "Mg,mg", "마그네슘,mg"},
    {"iodine", "I,ug", "요오드,ug"},
    {"fluoride", "F,mg", "불소,mg"},
    {"cu", "Cu,mg", "구리,mg"},
    {"cr", "Cr,mg", "크롬,mg"},
    {"manganese", "Mn,mg", "망간,mg"},
    {"se", "Se,ug", "셀레늄,ug"},
    {"mo", "Mo,bg", "몰리브덴,bg"},
    {"vk", "VK,bg", "비타민K,bg"},
    {"pantoacid", "PantoAcid,mg", "판토텐산,mg"},
    {"biotin", "Biotin,bg", "비오틴,bg"},
    {"cl", "Cl,mg", "염소,mg"},
    {"lime", "Lime,mg", "회분,mg"},
    {"water", "Water,%", "수분,%"},
    {"loss", "Loss,%", "폐기율,%"},
};

std::string nutrient_label(const NutrientColumn& c) {
    return core::changedefine("nutrition", c.field, c.english, xbase::to_cp949(c.korean), lang());
}

}  // namespace

// Reuses matching records in place, appends what is lacking and removes the surplus. With 38
// matches, nutrients 39 and 40 are appended; with 42, the last two records go.
void sfdo52(SetupContext& ctx) {
    auto& areas = xbase::WorkAreas::global();
    const std::string name(xbase::rtrim(nutrition_items_name()));
    // The labels first: changedefine moves the selection to ldefine.
    std::vector<std::string> labels;
    for (const auto& c : nutrient_columns) labels.push_back(nutrient_label(c));

    xbase::Table& lc = areas.get("lconfig");
    // Without an index order the scan follows record order, so nutrient 1 lands in the earliest
    // matching record.
    lc.set_order("");
    std::vector<std::uint32_t> walk;
    lc.scan(
        [&](xbase::Table& t) {
            // Only record numbers are gathered here; the edits wait until the scan is over, so
            // they cannot disturb it.
            if (t.str("id1").starts_with("s") && t.str("device").starts_with(name))
                walk.push_back(t.recno());
            return true;
        },
        true);
    for (int a = 1; a <= 40; ++a) {
        if (static_cast<std::size_t>(a) <= walk.size()) {
            lc.go(walk[static_cast<std::size_t>(a - 1)]);
        } else {
            lc.append_blank();
            lc.replace("device", name);
        }
        // Two digits and the terminator. The leading zero makes text order equal number order:
        // "02" comes before "10".
        char id2[3];
        std::snprintf(id2, sizeof id2, "%02d", a);
        lc.replace("id2", id2);
        // Potassium, number 15, is the last to get "s@"; retinol, number 16, gets "s". Both still
        // match the "s" test above on the next run.
        lc.replace("id1", a < 16 ? "s@" : "s");
        lc.replace("modelid", nutrient_columns[a - 1].field);
        lc.replace("model", labels[static_cast<std::size_t>(a - 1)]);
    }
    for (std::size_t i = 40; i < walk.size(); ++i) {
        lc.go(walk[i]);
        lc.remove();
    }
    // The work area is shared, so it is left on order lc and not on the plain record order used
    // above.
    lc.set_order("lc");
    std::error_code ec;
    // The error code is not read: a missing or undeletable file does not stop the step.
    fs::remove(
        xbase::find_nocase(platform::join_checked(ctx.folders.program, "bitmaps"), "lconfig.dbf"),
        ec);
}

// Gives each dish named in the recipe lines a row in the dish table, with only menu filled in.
// Dishes already present are not changed.
void sfdo39(SetupContext& ctx) {
    const fs::path& base = ctx.folders.base;
    auto dishes =
        xbase::Table::open(table_path(base, ctx.names.recipe + "9"), xbase::OpenMode::exclusive);
    auto lines =
        xbase::Table::open(table_path(base, ctx.names.recipe + "3"), xbase::OpenMode::exclusive);
    dishes->set_order("sfdbf9");
    lines->set_order("sfdbf3");
    const int menu = lines->field_index("menu");
    std::string last;
    // last starts empty, so without this flag a first line with an empty dish name would be taken
    // for a repeat and skipped.
    bool first = true;
    lines->scan(
        [&](xbase::Table& l) {
            const std::string dish = l.str(menu);
            if (!first && dish == last) return true;  // lines of one dish come together
            first = false;
            last = dish;
            // This lookup is what prevents duplicate rows; the comparison above only saves
            // lookups. Lines for dishes A, A, B need two.
            if (!dishes->seek(dish)) {
                dishes->append_blank();
                dishes->replace("menu", dish);
            }
            return true;
        },
        true);
}

// Appends without looking for an existing row, so a second call adds a second company. The contact
// rows refer to it by the same ctcode4, CA00001; change both together.
void write_default_company(xbase::Table& t) {
    const bool en = english();
    t.append_blank();
    t.replace("ctname1", en ? "Morva Support Center" : K("모르바 지원센터"));
    t.replace("ctname2", en ? "Support" : K("지원"));
    t.replace("ctname3", en ? "Help Desk" : K("상담실"));
    t.replace("cttel1", "02");
    t.replace("cttel2", "555-0100");
    t.replace("ctpos", "000-000");
    t.replace("ctcode1", "000-00-00000");
    t.replace("ctcode2", en ? "Service" : K("서비스"));
    t.replace("ctcode3", en ? "Software" : K("소프트웨어"));
    t.replace("ctcode4", "CA00001");
    t.replace("ctadress", en ? "Support center" : K("지원센터"));
}

// The value field has the same name as the table. Any name other than cttel or ctmail gets the
// ctweb rows, so pass only those three.
void write_default_contacts(std::string_view table, xbase::Table& t) {
    struct Row {
        const char* id;
        const char* value;
        const char* note;
    };
    std::vector<Row> rows;
    std::string field;
    if (table == "cttel") {
        field = "cttel";
        rows = {{"1", "02-555-0100", ""},
                {"2", "02-555-0101", "FAX"},
                {"3", "02-555-0102", ""},
                {"4", "080-555-0100", ""}};
    } else if (table == "ctmail") {
        field = "ctmail";
        rows = {{"1", "support@example.com", ""}, {"2", "service@example.com", ""}};
    } else {
        field = "ctweb";
        rows = {{"1", "https://www.example.com", ""}, {"2", "https://support.example.com", ""}};
    }
    for (const auto& r : rows) {
        t.append_blank();
        t.replace("ctcode4", "CA00001");
        t.replace("id", r.id);
        t.replace(field, r.value);
        t.replace("cnote", r.note);
    }
}

// CA alone starts with num 1; it is also the prefix of the default company's code, CA00001.
void write_default_categories(xbase::Table& t) {
    struct Row {
        const char* code;
        const char* korean;
        const char* english;
        int num;
    };
    const Row rows[] = {{"AA", "식품업체", "FoodCompany", 0}, {"BA", "소품업체", "ToolCompany", 0},
                        {"CA", "시설업체", "UtilCompany", 1}, {"DA", "영양협회", "dietitian", 0},
                        {"EA", "직원", "Worker", 0},          {"FA", "자원봉사", "Voluntary", 0},
                        {"GA", "급식대상", "LunchMember", 0}, {"HA", "모임", "Circle", 0},
                        {"IA", "친인척", "Family", 0},        {"JA", "기타", "Other", 0}};
    const bool en = english();
    for (const auto& r : rows) {
        t.append_blank();
        t.replace("name", en ? std::string(r.english) : xbase::to_cp949(r.korean));
        t.replace("code", r.code);
        t.replace("num", static_cast<double>(r.num));
    }
}

// Joins three levels of posddds, told apart by the shape of the id, into one full address per row.
// For area 3 and district 12 the keys are "   3" for the area name, " 3  12" for the district name
// and " 312" for the start of its entries.
void build_adposddd(SetupContext& ctx) {
    const fs::path& base = ctx.folders.base;
    ctx.text(SetupControl::label1, core::changedefine("reindex", "label1-caption8", "Postal Codes",
                                                      K("우편번호정리"), lang()));
    xbase::Table::create(table_path(base, "adposddd"), table_def(Folder::base, "adposddd").fields);
    {
        auto out = xbase::Table::open(table_path(base, "adposddd"), xbase::OpenMode::exclusive);
        auto pos = xbase::Table::open(table_path(base, "posddds"), xbase::OpenMode::shared);
        pos->set_order("pds");
        const double count = pos->record_count();
        // Pads with a blank, not a zero, to match the stored ids: 3 becomes " 3".
        auto two = [](int n) {
            char b[3];
            std::snprintf(b, sizeof b, "%2d", n);
            return std::string(b);
        };
        for (int a = 1; a <= 20; ++a) {
            // Gaps in the numbering are allowed: a missing area or district is passed over and the
            // search goes on.
            if (!pos->seek("  " + two(a))) continue;
            const std::string area(xbase::trim(pos->str("adress")));
            for (int b = 1; b <= 40; ++b) {
                if (!pos->seek(two(a) + "  " + two(b))) continue;
                const std::string district(xbase::trim(pos->str("adress")));
                const std::string prefix = two(a) + two(b);
                if (!pos->seek(prefix)) continue;
                // count is a double, so the division keeps its fraction: record 500 of 1000 gives
                // 165 of 330. The bar moves once per district.
                if (count > 0) ctx.bar(static_cast<int>(pos->recno() / count * 330));
                // The order keeps ids with one prefix together, so the walk ends at the first
                // other id. District ids have blanks in bytes 3 and 4, which two(b) never gives,
                // so they are not picked up as entries.
                for (; !pos->eof() && pos->str("id").starts_with(prefix); pos->skip(1)) {
                    out->append_blank();
                    out->replace("posnum", pos->str("posnum"));
                    out->replace("ddd", pos->str("ddd"));
                    out->replace("adress", area + " " + district + " " + pos->str("adress"));
                }
            }
        }
    }
    ctx.text(SetupControl::label1,
             core::changedefine("reindex", "label1-caption", "Reindex", K("색인작성"), lang()));
}

}  // namespace datastore
