// The meal-count copy into a common folder: the twelve yearly rows seeded on
// a new date from the nearest date there, a work path's rows rewritten in
// place beside other paths', rows of no path taken over, the surplus
// deleted, and publishing again leaving one row per source row.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/defaults.h"
#include "planning/mealcount_copy.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

constexpr const char* kDay = "20030507";

struct CountRow {
    const char* day;
    const char* foodstuffs;  // UTF-8
    const char* std1;
    const char* ssort;
    double stock;
    const char* id2;
};

class MealCountCopy : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        for (const char* name : {"work", "comn"}) {
            const fs::path p = root() / "workdata" / name;
            fs::create_directories(p);
            const auto& def = datastore::table_def(datastore::Folder::work, "sfdbf4a");
            datastore::make_table(def, p, {});
            Table::open(p / "sfdbf4a.dbf", xbase::OpenMode::exclusive)->reindex(def.tags);
        }
        core::g().tdir(4) = "workdata\\comn\\";
        source_ = &xbase::WorkAreas::global().use(root() / "workdata" / "work", "sfdbf4a",
                                                  "sfdbf4a", xbase::OpenMode::shared, "sfdbf4a");
    }

    fs::path comn() const { return root() / "workdata" / "comn"; }

    static void put(Table& t, const CountRow& r) {
        const std::string d = r.day;
        t.append_blank();
        t.replace("yyyy", d.substr(0, 4));
        t.replace("mm", d.substr(4, 2));
        t.replace("dd", d.substr(6, 2));
        t.replace("foodstuffs", K(r.foodstuffs));
        t.replace("std1", K(r.std1));
        t.replace("ssort", r.ssort);
        t.replace("stock", r.stock);
        t.replace("id2", r.id2);
    }
    void put_common(const std::vector<CountRow>& rows) {
        auto t = Table::open(comn() / "sfdbf4a.dbf");
        for (const auto& r : rows) put(*t, r);
    }
    // The work folder's day: the 38 default rows, group 9 "1 학년" = grade1.
    void work_day(double grade1) {
        source_->scan([](Table& t) {
            t.remove();
            return true;
        });
        for (const auto& r : datastore::meal_count_rows()) {
            const bool g1 = std::string(r.ssort) == "9" && std::string(r.foodstuffs) == "1 학년";
            put(*source_, {kDay, r.foodstuffs, r.std1, r.ssort, g1 ? grade1 : 0, ""});
        }
    }

    struct Stored {
        std::string day, foodstuffs, std1, ssort, id2;
        double stock;
    };
    std::vector<Stored> common_rows() {
        auto t = Table::open(comn() / "sfdbf4a.dbf");
        std::vector<Stored> out;
        t->scan([&](Table& r) {
            out.push_back({r.str("yyyy") + r.str("mm") + r.str("dd"),
                           xbase::from_cp949(xbase::trim(r.str("foodstuffs"))),
                           xbase::from_cp949(xbase::trim(r.str("std1"))), r.str("ssort"),
                           r.str("id2"), r.num("stock")});
            return true;
        });
        return out;
    }
    // Rows of kDay per first four bytes of id2.
    std::map<std::string, int> per_path() {
        std::map<std::string, int> out;
        for (const auto& r : common_rows())
            if (r.day == kDay) ++out[r.id2.substr(0, 4)];
        return out;
    }
    // The stock of kDay's first row with that name, std1, group and id2.
    double value(const char* name, const char* std1, const char* ssort, const char* id2) {
        for (const auto& r : common_rows())
            if (r.day == kDay && r.foodstuffs == name && r.std1 == std1 && r.ssort == ssort &&
                r.id2 == id2)
                return r.stock;
        return std::nan("");
    }

    Table* source_ = nullptr;
};

TEST_F(MealCountCopy, NewDateIsSeededOnceAndEachPathReplacesItsOwnRows) {
    work_day(120);
    planning::save4a(*source_, kDay, "1111 ");
    // 38 rows of "1111" (four of them over its seeded rows) and the seeded
    // rows of meal times 2 and 3.
    EXPECT_EQ(common_rows().size(), 46u);
    EXPECT_EQ(per_path(), (std::map<std::string, int>{{"1111", 38}, {"1112", 4}, {"1113", 4}}));
    EXPECT_EQ(value("1 학년", "1+1 학년", "9", "1111 "), 120);
    EXPECT_EQ(value("연급식인원", "9$", "9", "1112 "), 0);
    EXPECT_FALSE(xbase::WorkAreas::global().used("ssfdbf4a"));

    // Another meal time of the same date: no seeding again, its own four
    // seeded rows taken over.
    work_day(80);
    planning::save4a(*source_, kDay, "1112 ");
    EXPECT_EQ(common_rows().size(), 80u);
    EXPECT_EQ(per_path(), (std::map<std::string, int>{{"1111", 38}, {"1112", 38}, {"1113", 4}}));
    EXPECT_EQ(value("1 학년", "1+1 학년", "9", "1111 "), 120);
    EXPECT_EQ(value("1 학년", "1+1 학년", "9", "1112 "), 80);

    // Publishing again keeps one row per source row.
    work_day(90);
    planning::save4a(*source_, kDay, "1112 ");
    EXPECT_EQ(common_rows().size(), 80u);
    EXPECT_EQ(value("1 학년", "1+1 학년", "9", "1112 "), 90);
}

TEST_F(MealCountCopy, YearlyValuesComeFromTheLatestEarlierDateElseTheEarliestLater) {
    put_common({{"20030510", "연급식인원", "9$", "9", 0.905, "1112 "},
                {"20030512", "연급식인원", "9$", "9", 0.999, "1112 "},
                {"20030510", "연급식회수", "9#", "B", 41, "1112 "},
                {"20030510", "학생누계", "9$학생누계", "8", 0.4, "1113 "},
                // A row of no path on the source date is removed there.
                {"20030510", "학생누계", "9$학생누계", "9", 7, "111  "}});
    work_day(100);
    planning::save4a(*source_, kDay, "1111 ");
    EXPECT_EQ(value("연급식인원", "9$", "9", "1112 "), 0.905);
    EXPECT_EQ(value("연급식회수", "9#", "B", "1112 "), 41);
    EXPECT_EQ(value("연급식인원", "9$", "8", "1113 "), 0.4);
    EXPECT_EQ(value("연급식인원", "9$", "A", "1113 "), 0);
    for (const auto& r : common_rows()) EXPECT_NE(r.id2, "111  ");

    // A date between them takes the latest earlier date's values, not the
    // later date's nor an older one's.
    planning::save4a(*source_, "20030511", "1111 ");
    double seeded = std::nan("");
    for (const auto& r : common_rows())
        if (r.day == "20030511" && r.foodstuffs == "연급식인원" && r.ssort == "9" &&
            r.id2 == "1112 ")
            seeded = r.stock;
    EXPECT_EQ(seeded, 0.905);
}

TEST_F(MealCountCopy, RowsAreVisitedInTheirOrderBeforeTheCopyAndStrayRowsAreTakenOver) {
    // This path's rows of the date sort first; their new names sort last, so
    // a rewritten row moves past the ones still to be written.
    put_common({{kDay, "가", "1+", "9", 1, "1111 "},
                {kDay, "나", "2+", "9", 2, "1111 "},
                {kDay, "다", "3+", "9", 3, "1113 "},
                {kDay, "라", "4+", "9", 4, "    "},
                {kDay, "마", "5+", "9", 5, "1111 "}});
    for (const char* name : {"하", "히"}) put(*source_, {kDay, name, "1+", "9", 9, ""});
    planning::save4a(*source_, kDay, "1111 ");
    EXPECT_EQ(per_path(), (std::map<std::string, int>{{"1111", 2}, {"1113", 1}}));
    EXPECT_EQ(value("다", "3+", "9", "1113 "), 3);
    EXPECT_EQ(value("히", "1+", "9", "1111 "), 9);
    EXPECT_EQ(common_rows().size(), 3u);  // nothing seeded: the date was there
}

}  // namespace
