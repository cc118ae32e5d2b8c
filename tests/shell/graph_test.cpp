/*
 * Fills small scratch tables and checks the chart data built from them, the window that draws it
 * and the picture it leaves on the clipboard. The chart code is called without arguments: it reads
 * the current work area, the texts tdir(4) and tdir(5) and the language from the globals, so a
 * table must be selected and those texts set before a call. The selected table decides the chart:
 * sfdbf27 gives nutrients, sfdbf43 stock, and sfdbf1 none.
 */
#include "shell/graph.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QImage>
#include <QLineSeries>
#include <set>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "shell/chart_data.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace {

using shell::ChartData;
using xbase::K;

// Gives each test its own program folder and clears the graph window away before that folder is
// torn down.
class GraphTest : public testfolder::ProgramFolder {
protected:
    void TearDown() override {
        shell::release_graph();
        // Objects given to deleteLater wait for an event loop, which is not running here. The null
        // receiver means every object, so pending deletes happen now and none is left for the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramFolder::TearDown();
    }
    // A scratch table of the catalogue, opened under its name and current.
    xbase::Table& scratch(const char* name) {
        const auto& def = datastore::table_def(datastore::Folder::tempx, name);
        xbase::Table::create(root() / (std::string(name) + ".dbf"), def.fields);
        auto& areas = xbase::WorkAreas::global();
        // The table is opened through the global work areas because the chart code looks there for
        // the current table; creating the file alone would not be enough.
        xbase::Table& t = areas.use(root(), name);
        areas.select(name);
        return t;
    }
    // s must be the index of an existing series, as it is not checked. The nutrient chart has the
    // total at 0, the recommended intake at 1 and the food at 2.
    static std::vector<double> values(const ChartData& c, int s) {
        return c.series[static_cast<std::size_t>(s)].values;
    }
};

// Row 3 (the recommended intake) scales each nutrient so that small ones
// show: up to 5 by 100, below 50 by 10, otherwise not; a scaled label keeps
// its first 4 bytes.
TEST_F(GraphTest, NutrientsAreScaledByTheirRecommendedValue) {
    xbase::Table& t = scratch("sfdbf27");
    // The first record holds units, not numbers. The next three become series 0, 1 and 2, so each
    // column is one nutrient.
    const char* rows[4][4] = {{"Kcal", "g", "mg", "mg"},
                              {"  2.000", " 25.000", "310.000", "5.5"},
                              {"  3.000", " 30.000", "300.000", "5.000"},
                              {"  0.500", "  1.000", " 12.500", "50"}};
    for (auto& row : rows) {
        t.append_blank();
        // Only name1 to name4 are filled. The remaining points read blank fields as 0, and since 0
        // is not above 5 they get factor 100.
        for (int f = 0; f < 4; ++f) t.replace("name" + std::to_string(f + 1), row[f]);
    }
    // Five labels for nine points, with no count in front as the stock chart has. A Hangul
    // syllable takes two bytes in this code page, so four bytes of the seven-byte first label
    // leave two syllables.
    core::g().tdir(5) = K("비타민A;단백질;열량;칼슘;") + "Fe;";
    const ChartData c = shell::current_chart();
    EXPECT_EQ(c.kind, ChartData::Kind::nutrients);
    EXPECT_EQ(c.caption, "영양 그래프");  // the running language's caption
    ASSERT_EQ(c.labels.size(), 9u);
    EXPECT_EQ(c.labels[0], K("비타") + "*100");
    EXPECT_EQ(c.labels[1], K("단백") + "*10");
    EXPECT_EQ(c.labels[2], K("열량"));
    EXPECT_EQ(c.labels[3], K("칼슘") + "*100");  // 5 itself is enlarged 100 times
    EXPECT_EQ(c.labels[4], "Fe*100");            // an empty row 3 value is 0
    EXPECT_EQ(c.labels[5], "*100");              // labels ran out
    EXPECT_EQ(c.series[0].name, "전체");
    EXPECT_EQ(c.series[1].name, "권장");
    EXPECT_EQ(c.series[2].name, "식품");
    // The points after the fourth come from blank fields, so only the filled ones are compared.
    auto first4 = [&](int s) {
        const std::vector<double> all = values(c, s);
        return std::vector<double>(all.begin(), all.begin() + 4);
    };
    // One factor serves a whole column. Recommended 3 gives 100, so 2 becomes 200; 30 gives 10, so
    // 25 becomes 250; 300 gives 1, so 310 stays.
    EXPECT_EQ(first4(0), (std::vector<double>{200, 250, 310, 550}));
    EXPECT_EQ(first4(1), (std::vector<double>{300, 300, 300, 500}));
    // The food's own size plays no part: its 50 in the last column becomes 5000 because the
    // recommended value there is 5.
    EXPECT_EQ(first4(2), (std::vector<double>{50, 10, 12.5, 5000}));
    EXPECT_EQ(shell::nutrient_factor(5.001), 10);
    EXPECT_EQ(shell::nutrient_factor(49.999), 10);
    EXPECT_EQ(shell::nutrient_factor(50), 1);
    // The language is read again on every call, so the caption changes without reopening the
    // table.
    core::g().clanguage = "english";
    EXPECT_EQ(shell::current_chart().caption, "View of Calories");
}

// Four vitamins enlarged alike would all read "비타*100": a cut that reads
// as another nutrient keeps the whole label; other scaled labels are cut.
TEST(ChartLabels, NoTwoNutrientsShowOneLabel) {
    // Takes at most nine names, since i is not checked against the array. Names left out stay
    // empty.
    auto k = [](std::initializer_list<const char*> utf8) {
        std::array<std::string, 9> out;
        std::size_t i = 0;
        for (const char* s : utf8) out[i++] = K(s);
        return out;
    };
    // Back to UTF-8, so that results compare with the literals below and read well in a failure
    // message.
    auto utf8 = [](const std::vector<std::string>& cp949) {
        std::vector<std::string> out;
        for (const auto& s : cp949) out.push_back(xbase::from_cp949(s));
        return out;
    };
    const auto labels = k(
        {"열량", "단백질", "칼슘", "철", "비타민A", "비타민B1", "비타민B2", "나이아신", "비타민C"});
    // Factors and wanted labels stand in the order of the nine names. With B1 and B2 both at 100
    // the cut would give the same text twice, so both stay whole; with B1 alone scaled, the cut is
    // unique and is used.
    struct Case {
        const char* name;
        std::array<int, 9> factors;
        std::vector<std::string> want;
    } cases[] = {
        {"no recommended values: every point enlarged",
         {100, 100, 100, 100, 100, 100, 100, 100, 100},
         {"열량*100", "단백*100", "칼슘*100", "철*100", "비타민A*100", "비타민B1*100",
          "비타민B2*100", "나이*100", "비타민C*100"}},
        {"a school day: only B1 and B2 small",
         {1, 10, 1, 10, 1, 100, 100, 10, 1},
         {"열량", "단백*10", "칼슘", "철*10", "비타민A", "비타민B1*100", "비타민B2*100", "나이*10",
          "비타민C"}},
        {"one vitamin scaled: its cut reads as no other point",
         {1, 1, 1, 1, 1, 100, 1, 1, 1},
         {"열량", "단백질", "칼슘", "철", "비타민A", "비타*100", "비타민B2", "나이아신",
          "비타민C"}},
    };
    for (const auto& c : cases) {
        const auto got = utf8(shell::scaled_labels(labels, c.factors));
        EXPECT_EQ(got, c.want) << c.name;
        // A set drops duplicates, so equal sizes prove the labels differ even if a wanted list
        // held the same text twice.
        std::set<std::string> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), got.size()) << c.name;
    }
}

TEST_F(GraphTest, TheStockChartDrawsOnePointPerDayAndNoMoreThanTheRows) {
    xbase::Table& t = scratch("sfdbf43");
    for (int day = 1; day <= 7; ++day) {
        t.append_blank();
        t.replace("dd", (day < 10 ? "0" : "") + std::to_string(day));
        t.replace("stock", 10.0 * day);
        t.replace("input", 2.5);
        t.replace("output", static_cast<double>(day));
    }
    auto& gl = core::g();
    gl.tdir(4) = K("쌀") + "      ";
    // The leading 07 is the number of points; the day labels follow it.
    gl.tdir(5) = "07;01;02;03;04;05;06;07;";
    ChartData c = shell::current_chart();
    EXPECT_EQ(c.kind, ChartData::Kind::stock);
    EXPECT_EQ(c.caption, "입출고 쌀");
    EXPECT_EQ(c.labels, (std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07"}));
    EXPECT_EQ(c.series[0].name, "재고");
    // Each point is stock plus input minus output: day 1 gives 10 + 2.5 - 1 = 11.5, day 7 gives 70
    // + 2.5 - 7 = 65.5.
    EXPECT_EQ(values(c, 0), (std::vector<double>{11.5, 20.5, 29.5, 38.5, 47.5, 56.5, 65.5}));
    EXPECT_EQ(values(c, 1), std::vector<double>(7, 2.5));
    EXPECT_EQ(values(c, 2), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    // A count larger than the rows draws the rows; a smaller one that many.
    gl.tdir(5) = "09;01;02;03;04;05;06;07;08;09;";
    EXPECT_EQ(shell::current_chart().labels.size(), 7u);
    gl.tdir(5) = "03;01;02;03;";
    EXPECT_EQ(shell::current_chart().labels.size(), 3u);
}

// The window draws three lines with a legend, copies the picture, and also
// does so for a table it has no chart for.
TEST_F(GraphTest, TheWindowDrawsAndCopiesTheChartAlsoWhenEmpty) {
    // open_screen finds the graph by its registration, which the last line of this test takes
    // back.
    shell::register_graph_screen();
    xbase::Table& t = scratch("sfdbf43");
    for (int day = 1; day <= 3; ++day) {
        t.append_blank();
        t.replace("stock", 1.0 * day);
    }
    core::g().tdir(5) = "03;01;02;03;";
    // Emptied first, so that an image found later can only come from this opening. The same is
    // done before the second one.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(core::open_screen(core::screen::graph));
    shell::graph* w = core::g().lgraph;
    ASSERT_NE(w, nullptr);
    // tdir(4) is not filled here, so the item name is empty and the caption ends in its blank.
    EXPECT_EQ(w->windowTitle(), QString("입출고 "));
    const auto series = w->chart_view()->chart()->series();
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(static_cast<QLineSeries*>(series[0])->count(), 3);
    EXPECT_TRUE(w->chart_view()->chart()->legend()->isVisible());
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());

    xbase::Table::create(root() / "sfdbf1.dbf", {{"dd", 'C', 2, 0}});
    xbase::WorkAreas::global().use(root(), "sfdbf1");
    xbase::WorkAreas::global().select("sfdbf1");
    QApplication::clipboard()->clear();
    ASSERT_TRUE(core::open_screen(core::screen::graph));
    // From here on w is only compared as an address, not used, because the first window may be
    // gone.
    EXPECT_NE(core::g().lgraph, w);  // a new window each time
    EXPECT_EQ(core::g().lgraph->data().kind, ChartData::Kind::none);
    EXPECT_TRUE(core::g().lgraph->chart_view()->chart()->series().isEmpty());
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    core::unregister_screen(core::screen::graph);
}

TEST_F(GraphTest, AChartThatCannotBeReadIsReported) {
    // A stock table without its numeric fields.
    xbase::Table::create(root() / "sfdbf43.dbf", {{"dd", 'C', 2, 0}});
    auto& areas = xbase::WorkAreas::global();
    areas.use(root(), "sfdbf43").append_blank();
    areas.select("sfdbf43");
    core::g().tdir(5) = "01;01;";
    testsupport::DialogScript script;
    // The answer must be queued before the call, since the message is asked for inside open_graph.
    script->answer(platform::Answer::ok);
    shell::open_graph();
    ASSERT_EQ(script->message_texts().size(), 1u);
    // Only the beginning is compared; the rest of the message may carry the cause.
    EXPECT_TRUE(script->message_texts()[0].starts_with("차트를 그리지 못했습니다."));
}

TEST_F(GraphTest, LosingTheFocusHidesTheWindow) {
    scratch("sfdbf27");
    shell::open_graph();
    shell::graph* w = core::g().lgraph;
    ASSERT_TRUE(w->isVisible());
    // The event is sent by hand, so the test needs no real change of focus. sendEvent returns
    // after the window has handled it, so its visibility can be checked at once.
    QEvent deactivate(QEvent::ActivationChange);
    QApplication::sendEvent(w, &deactivate);
    EXPECT_FALSE(w->isVisible());
}

}  // namespace
