#pragma once

// A combined path's day for the tests of the daily meal log: the week
// fixture's folder with the saved logs `sfrep3`, the intake table `sfdbf5a`
// of the base folder and a serving line "111" with its meal times 1111 중식,
// 1112 석식 and 1113 야식 under the combined code "1110@". The day is
// 2003-05-07 (Wednesday), handed over as the chooser does; the data folder
// stands for the common day-report folder. Names are UTF-8, stored CP949.

#include <optional>
#include <string>
#include <vector>

#include "datastore/catalogue.h"
#include "mealreports/daily_log.h"
#include "support/oracle.h"
#include "week_fixture.h"

namespace daylogfixture {

using namespace weekfixture;

inline constexpr const char* combined = "1110@";
inline constexpr const char* lunch = "1111 ";
inline constexpr const char* dinner = "1112 ";
inline constexpr const char* supper = "1113 ";

class LogFolder : public WeekFolder {
protected:
    void SetUp() override {
        WeekFolder::SetUp();
        using datastore::Folder;
        make(work(), "sfrep3", datastore::table_def(Folder::work, "sfrep3"));
        make(base(), "sfdbf5a", datastore::table_def(Folder::base, "sfdbf5a"));
        tree("g ", "1    ", "한빛초등학교");
        tree("g ", "11   ", "본관식당");
        tree("g ", "111  ", "1라인");
        tree("g ", combined, "통합");
        tree("g ", lunch, "중식");
        tree("g ", dinner, "석식");
        tree("g ", supper, "야식");
        hand_off_day(wednesday);
    }
    static void hand_off_day(const std::string& day) {
        auto& g = core::g();
        g.tymd(1) = day;
        g.tdata(7) = std::string(combined);
        g.tdir(1) = "basedata\\";
        g.tdir(2) = "workdata\\";
        g.tdir(3) = "sfdbf";
        g.tdir(4) = "workdata\\";
    }
    // A meal-count row with its shown label std2.
    static void tally(const std::string& id2, const std::string& category, const std::string& std1,
                      const std::string& std2, const std::string& group, double stock,
                      const std::string& date = wednesday) {
        auto& c = t("sfdbf4a");
        c.append_blank();
        put_date(c, date);
        c.replace("foodstuffs", cp(category));
        c.replace("std1", cp(std1));
        c.replace("std2", cp(std2));
        c.replace("ssort", group);
        c.replace("stock", stock);
        c.replace("id2", id2);
        c.flush();
    }
    // Persons served in category "1 학년" (counter 1) and the yearly count row.
    static void served(const std::string& id2, double persons,
                       const std::string& date = wednesday) {
        tally(id2, "1 학년", "1+", "1학년", "9", persons, date);
        tally(id2, "연급식회수", "9#", "연급식회수", "B", 150, date);
    }
    // A foodstuff of the master: kg per unit, waste, first two nutrients.
    static void food(const std::string& k, double mass, double loss, double calorie,
                     double protein) {
        auto& f = t("sfdbf5");
        f.append_blank();
        put_key(f, k);
        f.replace("mass", mass);
        f.replace("loss", loss);
        f.replace("calorie", calorie);
        f.replace("protein", protein);
        f.flush();
    }
    // An intake row: the category (or a padded code) and its first two nutrients.
    void intake(const std::string& name, double calorie, double protein) {
        auto in = xbase::Table::open(base() / "sfdbf5a.dbf");
        in->append_blank();
        in->replace("foodstuffs", cp(name));
        in->replace("calorie", calorie);
        in->replace("protein", protein);
        in->flush();
    }
    static mealreports::LogRow row(int r) { return mealreports::sheet_row(r); }
    static std::string name(int r) { return u(row(r).f[0]); }
    static std::string cell(int r, int field) {
        return std::string(xbase::trim(row(r).f[static_cast<std::size_t>(field)]));
    }
    static std::string pd(std::size_t r, std::size_t c) {
        const core::Value& v = core::g().pdata(r, c);
        if (const auto* d = std::get_if<double>(&v))
            return std::to_string(static_cast<long long>(*d));
        return xbase::from_cp949(xbase::rtrim(core::text_of(v)));
    }
    // An earlier save of Wednesday in sfrep3: `rows` rows "old0".. of the
    // day, then one of Thursday; the table left open.
    xbase::Table& earlier_block(int rows) {
        auto& w = areas().use(work(), "sfrep3", "sfrep3", xbase::OpenMode::shared, "r3");
        for (int i = 0; i < rows; ++i) {
            w.append_blank();
            w.replace("fn", wednesday);
            w.replace("aa", "old" + std::to_string(i));
        }
        w.append_blank();
        w.replace("fn", thursday);
        w.replace("aa", "next day");
        w.flush();
        return w;
    }
    // The rows of sfrep3 as an independent reader sees them: the first
    // `fields` fields (fn, aa, bb..), trailing blanks cut, deleted rows left out.
    std::vector<std::string> saved_rows(std::size_t fields) {
        t("sfrep3").flush();
        const std::string out = testsupport::run_python(
            "import sys, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], encoding='cp949', char_decode_errors='replace', "
            "load=True)\n"
            "for r in t.records:\n"
            "    print('|'.join((r[f] or '').rstrip() for f in "
            "t.field_names[:int(sys.argv[2])]))\n",
            {(work() / "sfrep3.dbf").string(), std::to_string(fields)});
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < out.size()) {
            const auto end = out.find('\n', at);
            lines.push_back(out.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return lines;
    }
};

// A single work path's day: the lunch line "1111 " (한빛초등학교.본관식당.1라인.중식)
// handed over, with the path's list table and the master's short names.
class PathFolder : public LogFolder {
protected:
    static constexpr const char* code = lunch;

    void SetUp() override {
        LogFolder::SetUp();
        using datastore::Folder;
        make(work(), "sfdbf4a1", datastore::table_def(Folder::work, "sfdbf4a1"));
        make(base(), "sfdbf5s", datastore::table_def(Folder::base, "sfdbf5s"));
        core::g().tdata(7) = std::string(code);
    }
    // Persons served on the path in category "1 학년".
    static void persons(double n, const std::string& day = wednesday) {
        tally(code, "1 학년", "1+", "1학년", "9", n, day);
    }
    // Line `no` of the cost sheet's working list sfdbf24: foodstuff, short
    // name, quantity, sort 5; left unflushed.
    static void list_line(const std::string& k, const std::string& fss, double mass, int no) {
        auto& list = t("sfdbf24");
        list.append_blank();
        put_key(list, k);
        list.replace("fss", cp(fss));
        list.replace("mass", mass);
        list.replace("ssort", "5");
        list.replace("no", "   " + std::to_string(no));
    }
    // A foodstuff of the master with its short name: kg per unit, waste,
    // energy, and the protein where one is given.
    static void stuff(const std::string& k, const std::string& fss, double mass, double loss,
                      double calorie, std::optional<double> protein = std::nullopt) {
        auto& f = t("sfdbf5");
        f.append_blank();
        put_key(f, k);
        f.replace("fss", cp(fss));
        f.replace("mass", mass);
        f.replace("loss", loss);
        f.replace("calorie", calorie);
        if (protein) f.replace("protein", *protein);
        f.flush();
    }
};

}  // namespace daylogfixture
