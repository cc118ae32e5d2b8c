// Dish cards: the cooking text's print lines, the rows of one card, the
// range of dishes and the jobs handed one by one to the real print runner.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "basedata/dish_cards.h"
#include "basedata/food_rows.h"
#include "basedata/recipe.h"
#include "core/globals.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "printrunner/handoff.h"
#include "printrunner/runner.h"
#include "support/print_pdf.h"
#include "support/scratch.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using basedata::CardRow;
using xbase::K;
using xbase::Table;

std::string cp(const std::string& utf8) { return xbase::to_cp949(utf8); }

// ---- Cooking text lines

struct CutCase {
    const char* what;
    std::string cook;
    std::vector<std::string> lines;
};

TEST(DishCookingLines, BreakAtLineEndsAndCutLongLinesOnCharacterBoundaries) {
    const std::string a127(127, 'a');
    const std::string ga = K("가");
    const std::string na = K("나");
    const auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const CutCase cases[] = {
        {"empty text", "", {}},
        {"one short line", "boil", {"boil"}},
        {"CR LF, LF and lone CR", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a blank line is kept, a final line end adds none", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"exactly 128 bytes", std::string(128, 'x'), {std::string(128, 'x')}},
        {"129 bytes", std::string(129, 'x'), {std::string(128, 'x'), "x"}},
        // A double-byte character over byte 128 goes whole to the next line.
        {"character across the cut", a127 + ga + "b", {a127, ga + "b"}},
        {"double-byte text", times(na, 65), {times(na, 64), na}},
        {"double-byte text after one byte", "a" + times(na, 64), {"a" + times(na, 63), na}},
    };
    for (const CutCase& c : cases) {
        const auto got = basedata::cooking_lines(c.cook);
        EXPECT_EQ(got, c.lines) << c.what;
        for (const std::string& line : got) {
            EXPECT_LE(line.size(), 128u) << c.what;
            EXPECT_EQ(xbase::safe_cut_length(line, line.size()), line.size()) << c.what;
        }
    }
}

// ---- Fixture: a program folder with the nutrient list, tempx's print
// table and the recipe tables "sfdbf" in the base folder.

class DishCards : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        base = root() / "basedata";
        fs::create_directories(base);
        fs::create_directories(root() / "tempx");
        using datastore::Folder;
        make(root() / "ldefine.dbf", datastore::table_def(Folder::program, "ldefine"));
        make(root() / "lconfig.dbf", datastore::table_def(Folder::program, "lconfig"));
        areas().use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas().use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        datastore::SetupContext setup;
        datastore::sfdo52(setup);
        make(root() / "tempx" / "print.dbf", datastore::table_def(Folder::tempx, "print"));
        make(base / "sfdbf5.dbf", datastore::table_def(Folder::base, "sfdbf5"));
        make(base / "sfdbf3.dbf", datastore::table_def(Folder::base, "<recipe>3"));
        make(base / "sfdbf9.dbf", datastore::table_def(Folder::base, "<recipe>9"));
        areas().use(base, "sfdbf5", "sfdbf5", xbase::OpenMode::shared, "sfdbf5");
        basedata::open_recipe("basedata", "sfdbf");
        core::g().ldata(1) = K("한빛초등학교");
    }

    static xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
    basedata::Recipe recipe() { return basedata::recipe_tables("sfdbf"); }
    Table& t5() { return areas().get("sfdbf5"); }

    // A foodstuff row (std1 "s1"): protein a tenth of the energy, vitamin C
    // a hundredth.
    void food(const std::string& name, const std::string& unit, double calorie, double loss = 0,
              double mass = 0) {
        foodrows::append(t5(), name, unit, calorie, loss, mass);
    }
    std::uint32_t dish(const std::string& name, const std::string& cook = "") {
        Table& d = recipe().dishes;
        d.append_blank();
        d.replace("menu", cp(name));
        if (!cook.empty()) d.replace("cook", cp(cook));
        return d.recno();
    }
    std::uint32_t line(const std::string& menu, const std::string& name, const std::string& unit,
                       double umass) {
        Table& l = recipe().lines;
        l.append_blank();
        l.replace("menu", cp(menu));
        l.replace("foodstuffs", cp(name));
        l.replace("std1", "s1");
        l.replace("unit", cp(unit));
        l.replace("umass", umass);
        l.replace("ssort", "5");
        return l.recno();
    }
    // The 44-byte key of a fixture foodstuff.
    static std::string key(const std::string& name, const std::string& unit) {
        return xbase::pad_bytes(cp(name), 20) + xbase::pad_bytes("s1", 10) + std::string(10, ' ') +
               xbase::pad_bytes(cp(unit), 4);
    }
    static double total(std::size_t col) {
        const auto& v = core::g().pdata(4, col);
        return std::holds_alternative<double>(v) ? std::get<double>(v) : -1;
    }

    fs::path base;

private:
    static void make(const fs::path& path, const datastore::TableDef& def) {
        Table::create(path, def.fields);
        if (!def.tags.empty()) Table::open(path, xbase::OpenMode::exclusive)->reindex(def.tags);
    }
};

// ---- The rows of one card

TEST_F(DishCards, ACardListsLiveLinesWithEnergyThenTotalsNutrientsAndCookingText) {
    food("쌀", "kg", 350, 20);  // 100 g with 20 % waste: 280
    food("계란", "kg", 150);
    food("계란", "개", 30);  // counted: 1000 = one piece, 300
    food("소금", "kg", 0);
    const std::uint32_t d = dish("비빔밥", "밥을 짓는다.\r\n나물을 얹는다.");
    line("비빔밥", "쌀", "kg", 100);
    line("비빔밥", "계란", "개", 1000);
    const std::uint32_t gone = line("비빔밥", "쌀", "kg", 999);
    line("비빔밥", "없는재료", "kg", 50);  // not in the master: no energy
    line("비빔밥", "소금", "kg", 1.5);
    line("다른밥", "쌀", "kg", 70);  // another dish
    basedata::Recipe r = recipe();
    r.lines.go(gone);
    r.lines.remove();
    // The screen's filter on another dish does not hide this dish's lines.
    r.lines.set_filter([](const Table& t) { return t.str("menu").starts_with("x"); });
    r.dishes.go(d);

    const auto ctx = basedata::card_context(t5());
    const std::vector<CardRow> rows = basedata::dish_card_rows(r, ctx);

    const std::string dashes(92, '-');
    const std::string blank13(13, ' ');
    const std::vector<CardRow> head = {
        {'m', ""},
        {'c', key("쌀", "kg") + "      100.000" + "      280.000"},
        {'c', key("계란", "개") + "    1,000.000" + "      300.000"},
        {'c', key("없는재료", "kg") + "       50.000" + blank13},
        {'c', key("소금", "kg") + "        1.500" + blank13},
        {'m', ""},
        {'m', dashes},
        {'c', std::string(57, ' ') + "      580.000" + "Kcal"},
        {'m', ""},
    };
    ASSERT_GE(rows.size(), head.size() + 9);
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(rows[i], head[i]) << "row " << i + 1;

    // Nutrients 2 to 9 as name(unit) in 13 bytes, then their totals.
    const CardRow& names = rows[head.size()];
    EXPECT_EQ(names.id, 'n');
    ASSERT_EQ(names.text.size(), 8u * 13);
    EXPECT_EQ(names.text.substr(0, 13), xbase::pad_bytes(K("단백질(g)"), 13));
    EXPECT_EQ(names.text.substr(3 * 13, 13), K("비타민A(R.E.)"));  // exactly 13 bytes
    EXPECT_EQ(names.text.substr(7 * 13, 13), xbase::pad_bytes(K("비타민C(mg)"), 13));
    EXPECT_EQ(rows[head.size() + 1], (CardRow{'m', dashes}));
    const CardRow& totals = rows[head.size() + 2];
    EXPECT_EQ(totals.id, 'n');
    ASSERT_EQ(totals.text.size(), 8u * 13);
    EXPECT_EQ(totals.text.substr(0, 13), "       58.000");       // protein
    EXPECT_EQ(totals.text.substr(13, 13), blank13);              // calcium: none
    EXPECT_EQ(totals.text.substr(7 * 13, 13), "        5.800");  // vitamin C

    const std::vector<CardRow> tail = {
        {'m', ""},
        {'m', dashes},
        {'m', ""},
        {'m', K("조리법:")},
        {'m', K("밥을 짓는다.")},
        {'m', K("나물을 얹는다.")},
    };
    ASSERT_EQ(rows.size(), head.size() + 3 + tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(rows[head.size() + 3 + i], tail[i]) << "tail row " << i + 1;
    for (const CardRow& row : rows) EXPECT_LE(row.text.size(), basedata::card_row_width);

    // The running totals are the dish total, the energy sum in column 10.
    EXPECT_DOUBLE_EQ(total(1), 580);
    EXPECT_DOUBLE_EQ(total(2), 58);
    EXPECT_DOUBLE_EQ(total(10), 580);
    // The same card twice gives the same rows (the unit ratio is stored once).
    EXPECT_EQ(basedata::dish_card_rows(r, ctx), rows);
}

TEST_F(DishCards, ADishWithoutLinesOrCookingTextStillHasItsFrame) {
    dish("빈접시");
    basedata::Recipe r = recipe();
    r.dishes.go_top();
    const auto rows = basedata::dish_card_rows(r, basedata::card_context(t5()));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (CardRow{'m', ""}));
    EXPECT_EQ(rows[3].text, std::string(57, ' ') + std::string(13, ' ') + "Kcal");
    EXPECT_EQ(rows.back(), (CardRow{'m', K("조리법:")}));
}

// ---- The range

TEST_F(DishCards, TheRangeRunsInNameOrderEitherWayRoundDeletedDishesIncluded) {
    const std::uint32_t b = dish("B");
    const std::uint32_t z = dish("Z");
    const std::uint32_t a = dish("A");
    dish("C");
    basedata::Recipe r = recipe();
    r.dishes.go(b);
    r.dishes.remove();
    r.dishes.go(z);

    std::string from = "Z", to = "A";
    const auto recs = basedata::dish_range(r.dishes, from, to);
    EXPECT_EQ(from, "A");
    EXPECT_EQ(to, "Z");
    EXPECT_EQ(recs, (std::vector<std::uint32_t>{a, b, 4, z}));
    EXPECT_EQ(r.dishes.recno(), z) << "the dish table keeps its row";
    EXPECT_TRUE(xbase::deleted_hidden()) << "the deleted switch is put back";

    // Bounds compare as stored names: "B" to "C" holds B and C only, and a
    // name between two dishes starts at the next one.
    from = "B", to = "C";
    EXPECT_EQ(basedata::dish_range(r.dishes, from, to), (std::vector<std::uint32_t>{b, 4}));
    from = "AA", to = "BZ";
    EXPECT_EQ(basedata::dish_range(r.dishes, from, to), (std::vector<std::uint32_t>{b}));
    from = "D", to = "Y";
    EXPECT_TRUE(basedata::dish_range(r.dishes, from, to).empty());
}

// ---- The jobs

using testsupport::squeezed;

struct Job {
    std::string title;
    std::vector<std::string> rows;  // id + "|" + print, trailing blanks cut
    std::string text;               // pdftotext of the runner's PDF
};

// Stands in for the waiting user: a job still in the hand-off is put
// through the real runner at once, so that the next job finds it free.
class Runner : public printrunner::WaitObserver {
public:
    explicit Runner(fs::path folder) : folder_(std::move(folder)) {}
    void waiting() override {
        ++waits;
        collect();
    }
    bool cancelled() override { return cancel_on_wait > 0 && waits >= cancel_on_wait; }
    void done() override {}

    void collect() {
        if (!fs::exists(folder_ / printrunner::handoff_dbf_name)) return;
        if (cancel_on_wait > 0 && waits >= cancel_on_wait) return;  // the user walked away
        Job job;
        job.title =
            printrunner::read_header_value(folder_ / printrunner::handoff_txt_name, "Title");
        {
            auto t = Table::open(folder_ / printrunner::handoff_dbf_name);
            for (std::uint32_t rec = 1; rec <= t->record_count(); ++rec) {
                t->go(rec);
                job.rows.push_back(t->str("id") + "|" + std::string(xbase::rtrim(t->str("print"))));
            }
        }
        const fs::path pdf = folder_ / ("card" + std::to_string(jobs.size()) + ".pdf");
        EXPECT_EQ(testsupport::render_pdf(folder_, pdf), printrunner::RunResult::done);
        job.text = testsupport::pdf_text(pdf, true);
        jobs.push_back(std::move(job));
    }

    int waits = 0;
    int cancel_on_wait = 0;
    std::vector<Job> jobs;

private:
    fs::path folder_;
};

class DishCardJobs : public DishCards {
protected:
    void SetUp() override {
        DishCards::SetUp();
        testsupport::write_file(bin / "morva95p", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin / "morva95p", fs::perms::owner_all);
        food("두부", "kg", 84);
        food("쌀", "kg", 350, 20);
        dish("된장국", "두부를 썬다.");
        dish("밥;죽", "쌀을 씻는다.");  // a ";" in the name
        dish("김치");
        line("된장국", "두부", "kg", 50);
        line("밥;죽", "쌀", "kg", 100);
        line("김치", "두부", "kg", 10);
        dish("가지무침");  // before the range below
    }
    testsupport::ScratchDir bin;
};

TEST_F(DishCardJobs, ARangeGivesOneJobPerDishInNameOrderEachAfterThePreviousIsGone) {
    basedata::Recipe r = recipe();
    r.dishes.go(2);  // 밥;죽 is current
    Runner runner(root());
    // From the last name back to "김": 김치, 된장국, 밥;죽 in name order;
    // 가지무침 lies before the range.
    std::string from = K("힣"), to = K("김");
    ASSERT_EQ(basedata::print_dish_cards("sfdbf", from, to, runner, bin.path()), 3u);
    EXPECT_EQ(from, K("김"));
    EXPECT_EQ(runner.waits, 2) << "the second and third jobs waited for the files before them";
    runner.collect();  // the last job
    ASSERT_EQ(runner.jobs.size(), 3u);
    EXPECT_FALSE(fs::exists(root() / printrunner::handoff_dbf_name));

    const std::string inst = K("한빛초등학교");
    EXPECT_EQ(runner.jobs[0].title,
              "lbase11;preview;" + inst + ";" + xbase::pad_bytes(K("김치"), 20) + ";");
    EXPECT_EQ(runner.jobs[1].title,
              "lbase11;preview;" + inst + ";" + xbase::pad_bytes(K("된장국"), 20) + ";");
    // The ";" inside the name is escaped: field 4 reads back whole.
    EXPECT_EQ(printrunner::field_of(runner.jobs[2].title, 3), inst);
    EXPECT_EQ(printrunner::field_of(runner.jobs[2].title, 4), xbase::pad_bytes(K("밥;죽"), 20));
    EXPECT_EQ(printrunner::field_of(runner.jobs[2].title, 5), "");

    // The job's rows are the card's rows; the PDF shows them.
    const Job& rice = runner.jobs[2];
    ASSERT_GE(rice.rows.size(), 2u);
    EXPECT_EQ(rice.rows[0], "m|");
    EXPECT_EQ(rice.rows[1], "c|" + key("쌀", "kg") + "      100.000" + "      280.000");
    const std::string shown = squeezed(rice.text);
    for (const char* word : {"메뉴표", "한빛초등학교", "밥;죽", "쌀", "100.000", "280.000", "Kcal",
                             "단백질(g)", "28.000", "조리법:", "쌀을씻는다.", "--------"})
        EXPECT_NE(shown.find(squeezed(word)), std::string::npos) << word << "\n" << rice.text;
    EXPECT_NE(squeezed(runner.jobs[1].text).find(squeezed("두부를 썬다.")), std::string::npos)
        << runner.jobs[1].text;

    // The dish shown before printing is current again; the scratch table is
    // free for the next print.
    EXPECT_EQ(r.dishes.recno(), 2u);
    EXPECT_NO_THROW(Table::open(root() / "tempx" / "print.dbf", xbase::OpenMode::exclusive));
}

TEST_F(DishCardJobs, LeavingTheWaitStopsTheRunAndKeepsTheJobInTheHandOff) {
    basedata::Recipe r = recipe();
    r.dishes.go(3);
    Runner runner(root());
    runner.cancel_on_wait = 1;
    std::string from = K("가"), to = K("힣");
    EXPECT_EQ(basedata::print_dish_cards("sfdbf", from, to, runner, bin.path()), 1u);
    EXPECT_EQ(runner.waits, 1);
    EXPECT_TRUE(runner.jobs.empty());
    // The first dish's job is still waiting for the runner, untouched.
    EXPECT_EQ(
        printrunner::field_of(
            printrunner::read_header_value(root() / printrunner::handoff_txt_name, "Title"), 4),
        xbase::pad_bytes(K("가지무침"), 20));
    EXPECT_EQ(r.dishes.recno(), 3u);
}

}  // namespace
