/*
 * Checks the nutrition panel of a day: nutrients per person from the day's quantities, the
 * weighted recommended intakes beside them, and the figures of one item. The fixture opens the
 * count, intake and panel tables; new27 fills sfdbf27 from them, new29 fills the row for the
 * current item, and rep273 stores a typed recommended value. These calls share the open work
 * areas, so counts, intakes and quantities must be in place before new27 runs. The grid's model is
 * tested over the same panel, and combined paths are summed path by path.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <string>
#include <vector>

#include "datastore/defaults.h"
#include "planning/costlist.h"
#include "planning/day_fixture.h"
#include "planning/nutrition_panel.h"
#include "xbase/codepage.h"

namespace {

using dayfixture::cp;
using dayfixture::key;
using xbase::K;

// The last character of std1 decides how a row counts: '+' and '#' add to the head count, '-' and
// '!' lower it, while '$' and '@' rows are totals and are left out. The cases below also leave out
// a '+' row with ssort "8".
struct Count {
    const char* name;
    const char* std1;
    const char* ssort;
    double stock;
    const char* id2 = "";
};

class Panel : public dayfixture::DayFolder {
protected:
    void SetUp() override {
        DayFolder::SetUp();
        using datastore::Folder;
        settings_tables(false);  // the default nutrient list
        // The configured standard "el22" names the intake table, sfel225a, so this row has to
        // agree with the table made below.
        dayfixture::config("u@", "기준환경", "el22");

        make(base(), "sfel225a", datastore::table_def(Folder::base, "sf<standard>5a"));
        make(work(), "sfdbf4a", datastore::table_def(Folder::work, "sfdbf4a"));
        datastore::make_catalogue_template(tempx(), "sfdbf27");
        areas().use(work(), "sfdbf4a", "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
        areas().use(tempx(), "sfdbf27", "sfdbf27", xbase::OpenMode::exclusive);
        seed_cost_day();
    }

    planning::PanelSheet sheet(const std::string& code = dayfixture::path_code) const {
        return {dayfixture::day, code, "basedata\\"};
    }

    // Rows are appended to what is there, so a test that changes the counts calls clear_counts
    // first.
    static void counts(const std::vector<Count>& rows) {
        auto& c = t("sfdbf4a");
        for (const Count& r : rows) {
            c.append_blank();
            put_date(c, dayfixture::day);
            c.replace("foodstuffs", cp(r.name));
            c.replace("std1", r.std1);
            c.replace("ssort", r.ssort);
            c.replace("stock", r.stock);
            c.replace("id2", r.id2);
        }
    }
    static void clear_counts() {
        auto& c = t("sfdbf4a");
        for (c.go_top(); !c.eof(); c.skip(1)) c.remove();
    }
    // An intake row (category or override) with calorie and protein.
    void intake(const std::string& name, double calorie, double protein) {
        // Opened under an alias of its own and closed again, so that seeding does not disturb the
        // alias new27 uses for the same table.
        auto& i = areas().use(base(), "sfel225a", "intake_seed");
        i.append_blank();
        i.replace("foodstuffs", cp(name));
        i.replace("calorie", calorie);
        i.replace("protein", protein);
        areas().close("intake_seed");
    }
    // The day as the issue's example has it: 250 persons fed, no intake for staff.
    void seed_day() {
        // The head count is 130 + 100 + 20 = 250. The student total of 230 repeats the first two
        // rows and must not be added again.
        counts({{"1 학년", "1+", "9", 130},
                {"2 학년", "2+", "9", 100},
                {"교직원", "8#", "9", 20},
                {"학생계", "7@", "9", 230}});
        intake("1 학년", 560, 15);
        intake("2 학년", 600, 16);
    }
    // The working list as the cost sheet shows the day in dish order: dish
    // headers, the day's quantities (from the day cost list) and an entry row.
    void working_list() {
        planning::CostSheet cs;
        cs.ymd1 = dayfixture::day;
        cs.id2 = dayfixture::path_code;
        planning::new2(cs);
        // Fills sfdbf22, from which the loop below copies the quantities into the working list
        // sfdbf24.
        planning::new22(cs, dayfixture::day);
        auto& w = t("sfdbf24");
        int no = 0;
        auto add = [&](const std::string& k, double mass, const char* ssort) {
            w.append_blank();
            put_key(w, k);
            w.replace("mass", mass);
            w.replace("ssort", ssort);
            const std::string n = std::to_string(++no);
            // The number is right-aligned in four characters, so that text order and number order
            // agree.
            w.replace("no", std::string(4 - n.size(), ' ') + n);
        };
        // A dish header has ssort "m" and a mass of 250 portions, not a weight, so it must not
        // enter the nutrient sums.
        add(xbase::pad_bytes(cp("볶음밥"), 40) + xbase::pad_bytes(cp("인분"), 4), 250, "m");
        auto& c22 = t("sfdbf22");
        for (c22.go_top(); !c22.eof(); c22.skip(1))
            add(c22.str("foodstuffs") + c22.str("std1") + c22.str("std2") + c22.str("unit"),
                c22.num("mass"), "1");
        add(std::string(44, ' '), 0, "");
        w.flush();
    }

    // Cells 1 and 2 (calorie, protein) of a panel row, trimmed.
    static std::vector<std::string> cells(int row, int n = 2) {
        auto& p = t("sfdbf27");
        // Panel rows are addressed by record number: 1 the units, 2 the day per person, 3 the
        // recommended intakes, 4 the current item.
        p.go(static_cast<std::uint32_t>(row));
        std::vector<std::string> out;
        for (int i = 1; i <= n; ++i)
            out.push_back(std::string(xbase::trim(p.str("name" + std::to_string(i)))));
        return out;
    }
    static double colour(int row) {
        auto& p = t("sfdbf27");
        p.go(static_cast<std::uint32_t>(row));
        return p.num("color");
    }
    // The override rows of the intake table: "name calorie protein vd".
    std::vector<std::string> overrides() {
        std::vector<std::string> out;
        auto& i = areas().use(base(), "sfel225a", "intake_seed");
        for (i.go_top(); !i.eof(); i.skip(1)) {
            const std::string name = xbase::from_cp949(xbase::rtrim(i.str("foodstuffs")));
            // Category names such as "1 학년" contain a blank and path codes do not, which is how
            // override rows are told apart here.
            if (name.find(' ') != std::string::npos) continue;  // categories
            out.push_back(name + " " + std::string(xbase::trim(i.str("calorie"))) + " " +
                          std::string(xbase::trim(i.str("protein"))));
        }
        areas().close("intake_seed");
        return out;
    }
};

TEST_F(Panel, TheDayPerPersonBesideTheWeightedIntakes) {
    seed_day();
    working_list();
    planning::NutritionPanel panel;
    planning::new27(sheet(), panel);

    EXPECT_EQ(panel.text8, "   250");
    EXPECT_EQ(panel.dcal_n(1), "calorie");
    EXPECT_EQ(panel.dcal_n(10), "vd");
    EXPECT_EQ(panel.dcal_n(15), "potassium");
    EXPECT_EQ(xbase::from_cp949(panel.captions[0]), "열량");
    EXPECT_EQ(cells(1), (std::vector<std::string>{"Kcal", "g"}));
    // 쌀 25 kg, 두부 10 kg less 10 %, 대파 3.75 kg less 20 %: 95600 and 2280 in all.
    EXPECT_EQ(cells(2), (std::vector<std::string>{"382.400", "9.120"}));
    // Staff count in the 250 but bring no intake.
    EXPECT_EQ(cells(3), (std::vector<std::string>{"531.200", "14.200"}));
    // The item row stays empty until new29 is called.
    EXPECT_EQ(cells(4), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(colour(1), planning::panel_grey);
    EXPECT_EQ(colour(3), planning::panel_white);
    EXPECT_FALSE(panel.override_found);
    // The intake table is closed again.
    EXPECT_FALSE(areas().used(planning::intake_alias));

    // With a key and a quantity, new29 works out that item: 3.75 kg less 20 % is 3 kg, so 900 /
    // 250 = 3.600.
    planning::new29(panel, key("대파"), 3.75);
    EXPECT_EQ(cells(4), (std::vector<std::string>{"3.600", "0.240"}));
    auto& w = t("sfdbf24");
    w.go_top();  // the dish header
    // Without a key, new29 takes the row under the cursor of sfdbf24. A dish header is no
    // foodstuff and gives zeros, which also clears the figures of the item before.
    planning::new29(panel);
    EXPECT_EQ(cells(4), (std::vector<std::string>{"0.000", "0.000"}));

    const auto grey = planning::new271(1);
    EXPECT_EQ(grey.background, QColor(192, 192, 192));
    EXPECT_FALSE(grey.italic);
    EXPECT_FALSE(planning::new271(2).italic);
    EXPECT_TRUE(planning::new271(3).italic);
    EXPECT_TRUE(planning::new271(4).italic);
}

// Which rows count for the head count and the weighted means.
TEST_F(Panel, HeadCountAndMeansByRole) {
    struct Case {
        const char* what;
        std::vector<Count> rows;
        const char* text8;
        std::vector<std::string> row2;
        std::vector<std::string> row3;
    };
    // With a head count of zero there is no division: the day's row shows the plain totals and the
    // recommended row shows zeros.
    const std::vector<std::string> undivided{"95600.000", "2280.000"};
    const std::vector<Case> cases{
        {"totals and running totals only: nothing divided",
         {{"1 학년", "1$", "9", 0.13}, {"학생계", "7@", "9", 230}, {"1 학년", "1+", "8", 130}},
         "     0",
         undivided,
         {"0.000", "0.000"}},
        {"a '-' count lowers head count and sums",
         {{"1 학년", "1+", "9", 130}, {"2 학년", "2+", "9", 100}, {"1 학년", "3-", "9", 10}},
         "   220",
         {"434.545", "10.364"},
         {"578.182", "15.455"}},
        {"a '!' count of a category without intakes lowers the mean",
         {{"1 학년", "1+", "9", 130}, {"2 학년", "2+", "9", 100}, {"교직원", "8!", "9", 30}},
         "   200",
         {"478.000", "11.400"},
         {"664.000", "17.750"}},
    };
    // Intakes and the working list are the same for every case, so they are seeded once; only the
    // counts are replaced in the loop.
    intake("1 학년", 560, 15);
    intake("2 학년", 600, 16);
    working_list();
    for (const Case& c : cases) {
        clear_counts();
        counts(c.rows);
        planning::NutritionPanel panel;
        planning::new27(sheet(), panel);
        EXPECT_EQ(panel.text8, c.text8) << c.what;
        EXPECT_EQ(cells(2), c.row2) << c.what;
        // In the '-' case the 10 come off both sides: (72800 + 60000 - 5600) / 220 = 578.182. In
        // the '!' case there is no intake to subtract, so the 30 only lower the divisor: 132800 /
        // 200 = 664.000.
        EXPECT_EQ(cells(3), c.row3) << c.what;
    }
}

// A typed recommended value becomes the path's override row, which every
// later rebuild shows in light yellow whatever the counts.
TEST_F(Panel, TypedValuesAreStoredAsTheOverrideRow) {
    seed_day();
    working_list();
    planning::NutritionPanel panel;
    planning::new27(sheet(), panel);
    planning::rep273(sheet(), panel, 1, "700");
    EXPECT_EQ(cells(3), (std::vector<std::string>{"700.000", "14.200"}));
    EXPECT_EQ(colour(3), planning::panel_override);
    // The new override row also takes the protein shown at the time, 14.200, not just the typed
    // value.
    EXPECT_EQ(overrides(), (std::vector<std::string>{"1111 700.00 14.200"}));

    // Ten persons of one category would give 560 and 15, so the unchanged 700 and 14.200 below can
    // only come from the stored row.
    clear_counts();
    counts({{"1 학년", "1+", "9", 10}});
    planning::new27(sheet(), panel);
    EXPECT_TRUE(panel.override_found);
    EXPECT_EQ(panel.text8, "    10");
    EXPECT_EQ(cells(3), (std::vector<std::string>{"700.000", "14.200"}));
    EXPECT_EQ(colour(3), planning::panel_override);

    // Through the grid's model: only row 3 takes typing, and only the edited
    // nutrient of the existing override row changes.
    planning::NutritionModel model(sheet(), panel);
    // Model indexes start at 0 while panel rows and nutrients start at 1, so index (2, 1) is
    // protein in the recommended row.
    EXPECT_FALSE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(1, 1), "5", Qt::EditRole));
    // The leading blank of the typed text is accepted, and the value is shown with three decimals.
    ASSERT_TRUE(model.setData(model.index(2, 1), " 15.5", Qt::EditRole));
    EXPECT_EQ(overrides(), (std::vector<std::string>{"1111 700.00 15.500"}));
    EXPECT_EQ(model.data(model.index(2, 1), Qt::DisplayRole).toString(), "15.500");
    EXPECT_EQ(model.data(model.index(2, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 128));
    EXPECT_TRUE(model.data(model.index(3, 0), Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "단백질");
    // The rows are named beside the grid: the units, the day, the
    // recommended values, the current item.
    QStringList rows;
    for (int r = 0; r < 4; ++r)
        rows << model.headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
    EXPECT_EQ(rows, (QStringList{"", "작성영양", "권장영양", "식품영양"}));
}

// A combined path sums its contributing paths, each weighed on its own.
TEST_F(Panel, CombinedPathSumsItsPaths) {
    const char* lunch = "1111 ";
    const char* dinner = "1112 ";
    // The "B" rows carry a number of meals per path and stay out of the head count, which is 100 +
    // 50 = 150.
    counts({{"연급식회수", "9#", "B", 1, lunch},
            {"1 학년", "1+", "9", 100, lunch},
            {"연급식회수", "9#", "B", 1, dinner},
            {"2 학년", "2+", "9", 50, dinner},
            {"연급식회수", "9#", "B", 0, "1113"}});  // a meal time without counts
    intake("1 학년", 560, 15);
    intake("2 학년", 600, 16);
    // No working list is built here: the quantities come straight from these cost rows, told apart
    // by their path code.
    auto& c22 = t("sfdbf22");
    auto cost_row = [&](const std::string& k, double mass, const char* id2) {
        c22.append_blank();
        put_date(c22, dayfixture::day);
        put_key(c22, k);
        c22.replace("mass", mass);
        c22.replace("id2", id2);
    };
    cost_row(key("쌀", "일반미"), 10, lunch);  // 35000 and 600 for 100
    cost_row(key("두부"), 5, dinner);          // 3600 and 360 for 50
    planning::NutritionPanel panel;
    planning::new27(sheet("1111@"), panel);
    EXPECT_EQ(panel.text8, "   150");
    // Each path is divided by its own count before adding: 35000 / 100 + 3600 / 50 = 350 + 72 =
    // 422.000. Dividing the joint total by 150 would give another figure.
    EXPECT_EQ(cells(2), (std::vector<std::string>{"422.000", "13.200"}));
    // The recommended values are added in the same way, 560 for lunch and 600 for dinner.
    EXPECT_EQ(cells(3), (std::vector<std::string>{"1160.000", "31.000"}));
    EXPECT_EQ(colour(3), planning::panel_white);

    // An override of one contributing path replaces the whole recommended row: the result is 900,
    // not 560 + 900.
    intake("1112", 900, 20);
    planning::new27(sheet("1111@"), panel);
    EXPECT_EQ(cells(3), (std::vector<std::string>{"900.000", "20.000"}));
    EXPECT_EQ(colour(3), planning::panel_override);
    // The combined view is read-only: nothing typed is stored.
    planning::rep273(sheet("1111@"), panel, 1, "5");
    EXPECT_EQ(overrides(), (std::vector<std::string>{"1112 900.00 20.000"}));
}

}  // namespace
