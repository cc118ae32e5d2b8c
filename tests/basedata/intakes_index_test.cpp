// The recommended intakes: the vitamin D defaults written on every opening,
// the columns of an intake grid, the copy of a row of values from the applied
// table, and the foodstuff screen in its intake mode.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <map>

#include "basedata/foodstuff.h"
#include "basedata/intakes.h"
#include "basedata/lbase21.h"
#include "basedata/lbase21_windows.h"
#include "basedata/register.h"
#include "basedata/ui/lbase21.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "datastore/catalogue.h"
#include "datastore/defaults.h"
#include "datastore/setup_context.h"
#include "support/scratch.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;
using platform::Answer;
using xbase::K;
using xbase::Table;

// A program folder with the nutrient list and a base folder holding the
// intakes of the standard "el22" and the applied table `sfdbf5a`.
class Intakes : public testfolder::ProgramFolder {
protected:
    // Builds everything on disk first and opens only what the tests share. The two configuration
    // tables must be open under the aliases "ldefine" and "lc" before sfdo52 runs on the setup
    // context. The intake tables stay closed here, because each test fills them through handles of
    // its own.
    void SetUp() override {
        ProgramFolder::SetUp();
        base = root() / "base";
        fs::create_directories(base);
        for (const char* name : {"ldefine", "lconfig", "olist"}) {
            const auto& def = datastore::table_def(datastore::Folder::program, name);
            create(root() / (std::string(name) + ".dbf"), def.fields, def.tags);
        }
        auto& areas = xbase::WorkAreas::global();
        areas.use(root(), "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
        areas.use(root(), "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
        datastore::SetupContext ctx;
        datastore::sfdo52(ctx);
        make("sfel225a");
        make("sfdbf5a");
        // The base folder reaches the screen through this global: IntakeForm::open passes only a
        // caption and a standard, never a path.
        core::g().tdir(1) = base.string();
    }
    // Reindexing needs the table exclusively, so it is opened a second time just for that. The
    // handle is a temporary that ends with the statement, which frees the file for the shared
    // opens that follow. Without tags the table gets no index at all; the "plain" table of a later
    // test depends on this.
    static void create(const fs::path& path, const xbase::Structure& fields,
                       const std::vector<xbase::TagDef>& tags) {
        Table::create(path, fields);
        if (!tags.empty()) Table::open(path, xbase::OpenMode::exclusive)->reindex(tags);
    }
    // An intake table of the base folder: the 44 fields, or the master's 53,
    // or the 44 without one field.
    void make(const std::string& name, int fields = 44, const std::string& without = {}) {
        // The definition is that of sfdbf5a whatever the file is called; the name decides only the
        // file. That is why the tests expect the order "sfdbf5a1" on sfel225a as well. Any field
        // count other than 44 selects the longer layout.
        const auto& def = datastore::table_def(datastore::Folder::base, "sfdbf5a");
        xbase::Structure layout = fields == 44 ? def.fields : datastore::sfdbf5_layout();
        // The layout is a copy, so dropping a field here leaves the shared catalogue definition as
        // it was for the next table.
        if (!without.empty())
            std::erase_if(layout, [&](const xbase::FieldSpec& f) { return f.name == without; });
        create(base / (name + ".dbf"), layout, def.tags);
    }
    // Appends a row (UTF-8 name) with values by field name; its record.
    static std::uint32_t add(const fs::path& file, const char* name,
                             const std::map<std::string, double>& values = {}) {
        // The record number is taken straight after the append, because tests address rows by
        // number and not by their place in name order. The handle closes on return, and flush
        // comes before that so that a reader opened later finds the row.
        auto t = Table::open(file);
        t->append_blank();
        const std::uint32_t r = t->recno();
        t->replace("foodstuffs", K(name));
        for (const auto& [f, v] : values) {
            // Each value is preceded by a move back to the new record, so every write lands on it
            // even if an earlier replace, such as the one on the name, has changed the position.
            t->go(r);
            t->replace(f, v);
        }
        t->flush();
        return r;
    }
    fs::path table(const std::string& name) const { return base / (name + ".dbf"); }
    // A field of a record, read by a reader of its own.
    static double read(const fs::path& file, std::uint32_t r, const char* f) {
        // A fresh handle shows what is in the file and not what an editor still holds. A test that
        // has the table open for writing must therefore flush it before calling this.
        auto t = Table::open(file);
        t->go(r);
        return t->num(f);
    }
    // Names are stored as CP949 padded with blanks. Only the trailing blanks are cut, so a leading
    // blank that was stored by mistake would still show up in a comparison.
    static std::string name_of(const fs::path& file, std::uint32_t r) {
        auto t = Table::open(file);
        t->go(r);
        return xbase::from_cp949(xbase::rtrim(t->str("foodstuffs")));
    }
    fs::path base;
};

// Covers the whole rule for the default: a vd of 0 counts as not given and is filled, any other
// value is kept. Names containing 직원 get 66.66 and the other names get 133.33, so "직원(조리)" becomes
// 66.66 and "1 학년" becomes 133.33, while 유치원 keeps its 50.
TEST_F(Intakes, EveryOpeningGivesVitaminDToRowsWithoutItStaffLess) {
    struct Case {
        const char* name;
        double vd;
        double shown;
    };
    const Case cases[] = {
        {"교직원", 0, 66.66}, {"직원(조리)", 0, 66.66}, {"1 학년", 0, 133.33},
        {"유치원", 50, 50},   {"1111 ", 0, 133.33},  // an override row
    };
    // Filled in the order of the cases, so rows[i] is the record of cases[i]; the loop that checks
    // the stored values relies on this.
    std::vector<std::uint32_t> rows;
    for (const Case& c : cases) rows.push_back(add(table("sfel225a"), c.name, {{"vd", c.vd}}));
    {
        // A row marked deleted is a row of the table too.
        auto t = Table::open(table("sfel225a"));
        t->go(rows[2]);
        t->remove();
    }
    // The applied table gets a row without vd too, since one opening must fill both tables.
    const std::uint32_t applied = add(table("sfdbf5a"), "직원");
    basedata::open_intake_tables(base.string(), "el22");
    auto& areas = xbase::WorkAreas::global();
    Table& t = areas.get(basedata::main_alias);
    EXPECT_EQ(t.order(), "sfdbf5a1");
    // In byte order "1 학년" comes before "1111 ", because a blank sorts below the digit 1. That row
    // was marked deleted above, so the position falls on the next one, rows[4].
    EXPECT_EQ(t.recno(), rows[4]) << "the first row in name order that is not deleted";
    basedata::close_lbase21_tables();
    // Stored: another reader sees them without the editor.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_DOUBLE_EQ(read(table("sfel225a"), rows[i], "vd"), cases[i].shown) << cases[i].name;
    EXPECT_DOUBLE_EQ(read(table("sfdbf5a"), applied, "vd"), 66.66);

    // The foodstuff master's layout carries vd at its own place.
    make("sfel235a", 53);
    const std::uint32_t r = add(table("sfel235a"), "3 학년");
    basedata::open_intake_tables(base.string(), "el23");
    basedata::close_lbase21_tables();
    EXPECT_DOUBLE_EQ(read(table("sfel235a"), r, "vd"), 133.33);

    // Other screens open the intakes under their alias and write nothing.
    const std::uint32_t later = add(table("sfel225a"), "4 학년");
    EXPECT_EQ(basedata::open_intakes(base.string(), "el22").order(), "sfdbf5a1");
    EXPECT_NE(areas.find("sfdbf5a1"), nullptr);
    // open_intakes leaves the table open under the alias "sfdbf5a1", and it is the caller who
    // closes it.
    areas.close("sfdbf5a1");
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), later, "vd"), 0);
    // Without the applied table the standard's is not left open either.
    fs::remove(table("sfdbf5a"));
    // The failure must leave neither alias in use, whichever of the two tables is opened first;
    // otherwise the next opening would meet a half-open pair.
    EXPECT_EQ(testsupport::error_code([&] { basedata::open_intake_tables(base.string(), "el22"); }),
              xbase::errc::file_missing);
    EXPECT_FALSE(areas.used(basedata::main_alias));
    EXPECT_FALSE(areas.used(basedata::reference_alias));
}

// The file name is "sf", the standard, then "5a.dbf": "dbf" gives sfdbf5a.dbf and "el22" gives
// sfel225a.dbf. A standard holding a slash or a backslash is refused with invalid_argument, so the
// path cannot leave the base folder.
TEST_F(Intakes, TheStandardNamesAFileOfTheBaseFolderAndNothingElse) {
    EXPECT_EQ(basedata::intake_path(base.string(), "dbf").filename(), "sfdbf5a.dbf");
    EXPECT_EQ(basedata::intake_path(base.string(), "el22").parent_path(), base);
    for (const char* bad : {"/../x", "\\..\\x", "a/b"})
        EXPECT_EQ(testsupport::error_code([&] { basedata::intake_path(base.string(), bad); }),
                  xbase::errc::invalid_argument)
            << bad;
}

TEST_F(Intakes, ColumnsAreFortyFourWithTheNutrientLabelsAndFieldFortyFourByName) {
    const auto list = basedata::nutrient_list();
    make("sfel235a", 53);
    // The last column is bound to field index 43 by position and takes its header from whatever
    // field stands there: price in the 44-field layout, loss in the 53-field one. The nutrient
    // columns are bound by name.
    for (const auto& [name, last] : {std::pair{"sfel225a", "price"}, {"sfel235a", "loss"}}) {
        auto t = Table::open(table(name));
        const auto columns = basedata::intake_columns(list, *t);
        ASSERT_EQ(columns.size(), 44u) << name;
        EXPECT_EQ(columns[0].header, "foodstuffs");
        EXPECT_EQ(xbase::from_cp949(columns[4].header), "열량(Kcal)");
        // The column holds a field index, so the name is looked up through the table. This shows
        // that column 13 reaches vd in both layouts although its position differs.
        EXPECT_EQ(xbase::ascii_lower(t->field(columns[13].field).name), "vd");
        EXPECT_EQ(columns[43].field, 43) << name;
        EXPECT_EQ(columns[43].header, last) << name;
    }
}

// The source values are 1.5 plus the field index, from 5.5 at index 4 to 44.5 at index 43, so a
// value copied into the wrong field would be noticed. The target starts with 1 everywhere, so a
// field that was skipped would be noticed too.
TEST_F(Intakes, ACopyTakesTheThirtyNineNutrientsAndFieldFortyFourAndKeepsTheName) {
    // Every field from 5 to 44 a value of its own in the source (vd 0: a
    // zero is copied as well), and another in the target.
    const auto& layout = datastore::table_def(datastore::Folder::base, "sfdbf5a").fields;
    ASSERT_EQ(layout.size(), 44u);
    std::map<std::string, double> source_values, target_values;
    for (std::size_t i = 4; i < layout.size(); ++i) {
        source_values[layout[i].name] = layout[i].name == "vd" ? 0 : 1.5 + static_cast<double>(i);
        target_values[layout[i].name] = 1;
    }
    const std::uint32_t to = add(table("sfel225a"), "1 학년", target_values);
    const std::uint32_t from = add(table("sfdbf5a"), "중학생", source_values);
    auto target = Table::open(table("sfel225a"));
    auto source = Table::open(table("sfdbf5a"));
    // replacedata works on the current record of each table, so both handles must be placed before
    // the call. It reports success by its result and leaves the target on the same record.
    target->go(to);
    source->go(from);
    ASSERT_TRUE(basedata::replacedata(*target, *source));
    EXPECT_EQ(target->recno(), to);
    target->flush();
    EXPECT_EQ(name_of(table("sfel225a"), to), "1 학년");
    for (const auto& [name, v] : source_values)
        EXPECT_DOUBLE_EQ(read(table("sfel225a"), to, name.c_str()), v) << name;

    // Nothing to copy from or into at the end of a table.
    source->go(source->record_count() + 1);
    EXPECT_FALSE(basedata::replacedata(*target, *source));
}

// A source lacking a field has the fields before it copied, then the
// missing one named; a value too wide for the target leaves the row whole.
TEST_F(Intakes, ASourceWithoutAFieldStopsThereAndAValueTooWideChangesNothing) {
    const auto& intake = datastore::table_def(datastore::Folder::base, "sfdbf5a");
    struct Case {
        const char* what;
        // A function and not a path, so that each source table is built just before its own case
        // runs.
        std::function<fs::path()> source;  // a table whose first row is the source
        int error;
        const char* named;
        double calorie, protein, water;  // the target's afterwards
    };
    // The two kinds of failure differ in what they leave behind. A missing field stops the copy
    // there and keeps what was written: calorie 700 and protein 20 arrive, water stays 2. An
    // overflow puts the row back: calorie returns to 650 although 700 had been written. In the
    // second case protein becomes 0 because the source row has none and zeros are copied.
    const Case cases[] = {
        {"without vc: calorie and protein before it copied, water after it not",
         [&] {
             make("novc", 44, "vc");
             add(table("novc"), "x", {{"calorie", 700}, {"protein", 20}, {"water", 9}});
             return table("novc");
         },
         xbase::errc::field_not_found, "'vc'", 700, 20, 2},
        {"the master's layout, which has no price: every nutrient copied",
         [&] {
             make("long", 53);
             add(table("long"), "x", {{"calorie", 700}, {"water", 9}});
             return table("long");
         },
         xbase::errc::field_not_found, "'price'", 700, 0, 9},
        {"a water share wider than the field, after calorie was written",
         [&] {
             // Only the source gets the wider water field, so 12345.5 can be stored there but does
             // not fit the target's standard width.
             xbase::Structure layout = intake.fields;
             for (auto& f : layout)
                 if (f.name == "water") f.width = 8;
             create(table("wide"), layout, intake.tags);
             add(table("wide"), "x", {{"calorie", 700}, {"water", 12345.5}});
             return table("wide");
         },
         xbase::errc::numeric_overflow, "", 650, 25, 2},
    };
    for (const Case& c : cases) {
        const fs::path from = c.source();
        // The three cases append rows of the same name to one table, so the row must be found by
        // its record number and not by its name.
        const std::uint32_t to =
            add(table("sfel225a"), "교직원", {{"calorie", 650}, {"protein", 25}, {"water", 2}});
        auto target = Table::open(table("sfel225a"));
        auto source = Table::open(from);
        target->go(to);
        source->go(1);
        // A plain try block, because the code and the message text of the same exception are both
        // checked. Returning without a throw is itself a failure.
        try {
            basedata::replacedata(*target, *source);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.code(), c.error) << c.what;
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
                << c.what << ": " << e.what();
        }
        // Even after a throw the target stands on the row it was given, so a caller can go on
        // without seeking again.
        EXPECT_EQ(target->recno(), to);
        target->flush();
        EXPECT_DOUBLE_EQ(read(table("sfel225a"), to, "calorie"), c.calorie) << c.what;
        EXPECT_DOUBLE_EQ(read(table("sfel225a"), to, "protein"), c.protein) << c.what;
        EXPECT_DOUBLE_EQ(read(table("sfel225a"), to, "water"), c.water) << c.what;
        EXPECT_EQ(name_of(table("sfel225a"), to), "교직원") << c.what;
    }
}

// ---------------------------------------------------------------- the window

class IntakeForm : public Intakes {
protected:
    // Record order and name order differ on purpose. The main table is filled as 교직원, 1 학년, 2 학년,
    // 1111, but is listed as 1 학년, 1111, 2 학년, 교직원. A test that mixed up row numbers and record
    // numbers would fail.
    void SetUp() override {
        Intakes::SetUp();
        staff = add(table("sfel225a"), "교직원", {{"calorie", 650}});
        first = add(table("sfel225a"), "1 학년", {{"calorie", 700}});
        kept = add(table("sfel225a"), "2 학년", {{"vd", 50}});
        path_row = add(table("sfel225a"), "1111 ");
        // This row has a vd of its own, 7, which the opening must keep; the next one has none and
        // gets the 66.66 of a 직원 row.
        ref = add(table("sfdbf5a"), "고등학생",
                  {{"calorie", 900}, {"vc", 40}, {"price", 3}, {"vd", 7}});
        ref_staff = add(table("sfdbf5a"), "직원");
        basedata::register_screens();
    }
    void TearDown() override {
        // The screens hold the tables open, so they are closed before the base class tears the
        // folder down.
        lbase21test::close_screens();
        Intakes::TearDown();
    }
    // As the head-count screen opens it.
    basedata::ui::lbase21* open(const std::string& standard) {
        // The standard travels in tdir(5), and the mark "lb21" is set to 1 by the caller. The
        // screen sets it back to 0 when it closes, which the opening test checks.
        core::g().tdir(5) = standard;
        core::olist_mark("lb21", 1);
        core::open_screen(core::screen::lbase21, {K("권장영양--편집.급식인원--한빛.본관.1.중식.")});
        return basedata::ui::current_lbase21();
    }
    static QString cell(QAbstractItemModel* m, int row, int column) {
        return m->data(m->index(row, column), Qt::DisplayRole).toString();
    }
    // Gives the view row of a name, comparing without the padding, or -1 if it is not listed.
    // Callers assert that the result is not negative before they build an index from it.
    static int row_named(QAbstractItemModel* m, const char* name) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (cell(m, r, 0).trimmed() == QString::fromUtf8(name)) return r;
        return -1;
    }
    std::uint32_t staff = 0, first = 0, kept = 0, path_row = 0, ref = 0, ref_staff = 0;
};

TEST_F(IntakeForm, OpensBothListsWithTheDefaultsShownAndTheUnitLinkBoxesHidden) {
    auto* f = open("el22");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mode(), basedata::Lbase21Mode::intake);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("권장영양--편집.급식인원--한빛.본관.1.중식."));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f->height(), 361);
    auto& areas = xbase::WorkAreas::global();
    EXPECT_EQ(areas.get(basedata::main_alias).path().filename(), "sfel225a.dbf");
    EXPECT_EQ(areas.get(basedata::reference_alias).path().filename(), "sfdbf5a.dbf");
    // isVisibleTo asks whether the widget would be seen if the window were shown, so these checks
    // work although this test never calls show().
    EXPECT_TRUE(f->grid()->isVisibleTo(f));
    EXPECT_TRUE(f->reference_grid()->isVisibleTo(f));
    EXPECT_EQ(f->grid()->width(), f->reference_grid()->width());
    EXPECT_FALSE(f->grid()->verticalHeader()->isVisibleTo(f)) << "no deletion mark";
    ASSERT_NE(f->applied_label(), nullptr);
    EXPECT_TRUE(f->applied_label()->isVisibleTo(f));
    EXPECT_EQ(f->applied_label()->text(), "적용영양선택");
    EXPECT_EQ(f->search_label()->text(), "항목명");
    // A button that the screen does not have at all passes as well; only one that exists and would
    // be seen is an error.
    for (const char* hidden : {"삭제", "복구", "복사", "추가", "단위연결", "확인", "취소", "@"})
        if (QPushButton* b = f->button(QString::fromUtf8(hidden)))
            EXPECT_FALSE(b->isVisibleTo(f)) << hidden;
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->short_name_box(), f->loss_box(), f->weight_box(), f->first_key_box(),
             f->second_key_box(), f->factor_box(), f->reference_search_box(), f->basis()})
        EXPECT_FALSE(w->isVisibleTo(f));

    auto* m = f->grid()->model();
    ASSERT_EQ(m->columnCount(), 44);
    // The grid replaces some of the names that intake_columns returns: "foodstuffs" is shown as 품명
    // and the lower-case "price" in capitals.
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "품명");
    EXPECT_EQ(m->headerData(13, Qt::Horizontal, Qt::DisplayRole).toString(), "비타민D(I.U.)");
    EXPECT_EQ(m->headerData(43, Qt::Horizontal, Qt::DisplayRole).toString(), "PRICE");
    // Cells show two decimals, so the 50 that was stored by hand appears as "50.00" and was not
    // replaced by a default.
    const std::pair<const char*, const char*> shown[] = {
        {"교직원", "66.66"}, {"1 학년", "133.33"}, {"2 학년", "50.00"}, {"1111", "133.33"}};
    for (const auto& [name, vd] : shown) {
        const int r = row_named(m, name);
        ASSERT_GE(r, 0) << name;
        EXPECT_EQ(cell(m, r, 13), vd) << name;
    }
    auto* rm = f->reference_grid()->model();
    EXPECT_EQ(cell(rm, row_named(rm, "직원"), 13), "66.66");
    EXPECT_EQ(cell(rm, row_named(rm, "고등학생"), 13), "7.00");

    // Closed without an edit: the defaults stay, the screen is marked closed.
    f->close();
    // Events are processed so that any closing work still queued is done before the mark and the
    // aliases are checked.
    QApplication::processEvents();
    EXPECT_EQ(core::olist_state("lb21"), 0);
    EXPECT_FALSE(areas.used(basedata::main_alias));
    EXPECT_FALSE(areas.used(basedata::reference_alias));
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), staff, "vd"), 66.66);
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), path_row, "vd"), 133.33);
    EXPECT_DOUBLE_EQ(read(table("sfdbf5a"), ref_staff, "vd"), 66.66);
}

TEST_F(IntakeForm, RowChangesFillTheSearchBoxAndASearchFindsTheRow) {
    auto* f = open("el22");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->search_box()->text(), "1 학년") << "the first row in name order";
    // go_to takes a record number, not a row. row_changed is then called directly, so the text of
    // the search box does not depend on a signal from the grid.
    f->grid()->go_to(staff);
    f->row_changed();
    EXPECT_EQ(f->search_box()->text(), "교직원");
    f->search_box()->setText(QString::fromUtf8("2"));
    f->run_search(false);
    EXPECT_EQ(f->grid()->current(), kept);
    EXPECT_EQ(f->search_box()->text(), "2 학년");
    // A leading @ makes the text a filter on names containing it: only 교직원 contains 직원, so the
    // list shrinks to one row. The plain "2" above only moved to a name beginning with it.
    f->search_box()->setText(QString::fromUtf8("@직원"));
    f->run_search(false);
    EXPECT_EQ(f->grid()->current(), staff);
    EXPECT_EQ(f->main_list().page(0, 10).size(), 1u);
    // Stepping past the last row adds nothing.
    QTest::keyClick(f->grid(), Qt::Key_Down);
    EXPECT_EQ(xbase::WorkAreas::global().get(basedata::main_alias).record_count(), 4u);
}

TEST_F(IntakeForm, RenamingAsksAndDerivesNothing) {
    auto* f = open("el22");
    ASSERT_NE(f, nullptr);
    testsupport::DialogScript script;
    // The question quotes the old name as stored, padded to the 20 bytes of the field, and the new
    // name already trimmed. The script matches on the whole text, so the padding matters.
    const std::string question =
        xbase::from_cp949(basedata::rename_question(xbase::pad_bytes(K("1 학년"), 20), K("1학년")));
    // The same question is answered twice: cancel for the first attempt, which makes setData
    // return false and leaves the name, and ok for the second.
    script->answer(question, Answer::cancel).answer(question, Answer::ok);
    auto* m = f->grid()->model();
    const int r = row_named(m, "1 학년");
    ASSERT_GE(r, 0);
    EXPECT_FALSE(m->setData(m->index(r, 0), QString::fromUtf8(" 1학년 "), Qt::EditRole));
    EXPECT_EQ(name_of(table("sfel225a"), first), "1 학년");
    EXPECT_TRUE(m->setData(m->index(r, 0), QString::fromUtf8(" 1학년 "), Qt::EditRole));
    xbase::WorkAreas::global().get(basedata::main_alias).flush();
    EXPECT_EQ(name_of(table("sfel225a"), first), "1학년");
    // Any other cell is stored as typed.
    const int s = row_named(m, "교직원");
    EXPECT_TRUE(m->setData(m->index(s, 4), "720", Qt::EditRole));
    xbase::WorkAreas::global().get(basedata::main_alias).flush();
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), staff, "calorie"), 720);
}

TEST_F(IntakeForm, ADoubleOrRightClickOnTheFirstSixColumnsCopiesTheReferenceRow) {
    auto* f = open("el22");
    ASSERT_NE(f, nullptr);
    // The window has to be shown and laid out, since the clicks below are aimed at cell rectangles
    // in the viewport.
    f->show();
    QApplication::processEvents();
    // The row current in the main grid is the target of the copy; the source is the reference row
    // under the mouse, which needs no selecting beforehand.
    f->grid()->go_to(first);
    auto* rg = f->reference_grid();
    auto* rm = rg->model();
    const int r = row_named(rm, "고등학생");
    ASSERT_GE(r, 0);
    // A click beyond the sixth column copies nothing.
    const QRect far = rg->visualRect(rm->index(r, 6));
    // Column index 6 is the seventh column. It may lie outside the visible part of the grid, where
    // a click would prove nothing, so the check runs only if the cell can be reached.
    if (rg->viewport()->rect().contains(far.center())) {
        QTest::mouseClick(rg->viewport(), Qt::RightButton, {}, far.center());
        EXPECT_DOUBLE_EQ(xbase::WorkAreas::global().get(basedata::main_alias).num("calorie"), 700);
    }
    const QRect near = rg->visualRect(rm->index(r, 2));
    ASSERT_TRUE(near.isValid());
    QTest::mouseClick(rg->viewport(), Qt::RightButton, {}, near.center());
    Table& t = xbase::WorkAreas::global().get(basedata::main_alias);
    t.flush();
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), first, "calorie"), 900);
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), first, "vc"), 40);
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), first, "vd"), 7);
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), first, "price"), 3);
    EXPECT_EQ(name_of(table("sfel225a"), first), "1 학년");
    auto* m = f->grid()->model();
    EXPECT_EQ(cell(m, row_named(m, "1 학년"), 4), "900.00") << "the main list is redrawn";

    // The double-click does the same for another row.
    f->grid()->go_to(staff);
    // The 직원 row has no calorie value, so the copy turns the 650 of the target into 0: empty
    // values overwrite as well.
    QTest::mouseDClick(rg->viewport(), Qt::LeftButton, {},
                       rg->visualRect(rm->index(row_named(rm, "직원"), 0)).center());
    t.flush();
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), staff, "calorie"), 0);
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), staff, "vd"), 66.66);
}

TEST_F(IntakeForm, AnAppliedTableLackingAFieldIsNamedAfterTheFieldsBeforeItAreCopied) {
    make("novc", 44, "vc");
    add(table("novc"), "기타", {{"calorie", 1}});
    auto* f = open("el22");
    ASSERT_NE(f, nullptr);
    testsupport::DialogScript script;
    const std::string chosen = table("novc").string();
    // The answers are queued ahead of their use: the first file for the first choice, ok for the
    // message about the missing field, and the last file for the later choice that is cancelled.
    script->give_open_file(chosen).answer(Answer::ok).give_open_file("");
    f->choose_applied_table();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].types, "dbf");
    EXPECT_EQ(core::text_of(core::g().tdata(4)), xbase::to_cp949(chosen));
    EXPECT_EQ(xbase::WorkAreas::global().get(basedata::reference_alias).path().filename(),
              "novc.dbf");
    EXPECT_EQ(f->reference_grid()->model()->rowCount(), 1);

    f->grid()->go_to(first);
    f->reference_grid()->go_to(1);
    // Through the button the error of replacedata becomes a message, not an exception. calorie
    // stands before vc and has been copied by then, so the list must be redrawn although the copy
    // failed.
    f->press_replacedata();
    ASSERT_EQ(script->message_texts().size(), 1u);
    EXPECT_NE(script->message_texts()[0].find("'vc'"), std::string::npos);
    xbase::WorkAreas::global().get(basedata::main_alias).flush();
    EXPECT_DOUBLE_EQ(read(table("sfel225a"), first, "calorie"), 1);
    auto* m = f->grid()->model();
    EXPECT_EQ(cell(m, row_named(m, "1 학년"), 4), "1.00") << "the main list is redrawn";

    // A cancelled dialog keeps the table and the path; so does a file that is
    // no table of intakes.
    f->choose_applied_table();
    // olist.dbf is a readable table with other fields. It is refused with an exception, and the
    // table chosen before must still be open and listed afterwards.
    script->give_open_file((root() / "olist.dbf").string());
    EXPECT_EQ(testsupport::error_code([&] { f->choose_applied_table(); }),
              xbase::errc::not_a_table);
    EXPECT_EQ(xbase::WorkAreas::global().get(basedata::reference_alias).path().filename(),
              "novc.dbf");
    EXPECT_EQ(core::text_of(core::g().tdata(4)), xbase::to_cp949(chosen));
    EXPECT_EQ(f->reference_grid()->model()->rowCount(), 1);

    // A table without the tag shows in name order all the same.
    create(table("plain"), datastore::table_def(datastore::Folder::base, "sfdbf5a").fields, {});
    add(table("plain"), "나");
    add(table("plain"), "가");
    script->give_open_file(table("plain").string());
    f->choose_applied_table();
    auto* rm = f->reference_grid()->model();
    ASSERT_EQ(rm->rowCount(), 2);
    EXPECT_EQ(cell(rm, 0, 0).trimmed(), "가");
}

TEST_F(IntakeForm, TheStandardDbfShowsTheAppliedTableInBothLists) {
    auto* f = open("dbf");
    ASSERT_NE(f, nullptr);
    auto& areas = xbase::WorkAreas::global();
    // Two aliases stand on one file, each with a position of its own. That is what lets one row be
    // the source and another row of the same table the target.
    EXPECT_EQ(areas.get(basedata::main_alias).path(), areas.get(basedata::reference_alias).path());
    EXPECT_EQ(areas.get(basedata::main_alias).path().filename(), "sfdbf5a.dbf");
    EXPECT_EQ(f->grid()->model()->rowCount(), 2);
    EXPECT_EQ(f->reference_grid()->model()->rowCount(), 2);
    // One row of the table copied over another of it.
    f->grid()->go_to(ref_staff);
    f->reference_grid()->go_to(ref);
    f->press_replacedata();
    areas.get(basedata::main_alias).flush();
    EXPECT_DOUBLE_EQ(read(table("sfdbf5a"), ref_staff, "calorie"), 900);
    EXPECT_EQ(name_of(table("sfdbf5a"), ref_staff), "직원");
    auto* rm = f->reference_grid()->model();
    EXPECT_EQ(cell(rm, row_named(rm, "직원"), 4), "900.00") << "the same table, redrawn";
}

}  // namespace
