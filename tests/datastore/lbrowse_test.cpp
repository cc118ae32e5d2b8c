// The table browser without an index: typed filter conditions, the Shift
// range, the copy through the staging table, the session's open and close,
// and the form's record-order paths (deleted rows, Pack, Open, closing).

#include "datastore/ui/lbrowse.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/scratch_folder.h"
#include "core/screens.h"
#include "core/windows.h"
#include "datastore/browse.h"
#include "support/form_size.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using datastore::BrowseSession;
using datastore::FilterCondition;
using xbase::K;
namespace fs = std::filesystem;

// One record for make_table. Texts are written here in UTF-8 and turned into the table's code page
// only when stored, so lengths in the table count converted bytes.
struct Row {
    const char* item;  // UTF-8
    const char* kind;
    double qty;
    const char* day;  // YYYYMMDD
    const char* ok;
    bool deleted = false;
};

// A small table of every field type the filter tells apart.
void make_table(const fs::path& path, const std::vector<Row>& rows) {
    // The field order is relied on below: the filter tests pick item, kind and qty as fields 0, 1
    // and 2, while the grid shows them one column further on, behind the mark. The memo field is
    // what gives the table its .fpt file.
    xbase::Table::create(path, {{"item", 'C', 10},
                                {"kind", 'C', 6},
                                {"qty", 'N', 8, 2},
                                {"day", 'D', 8},
                                {"ok", 'L', 1},
                                {"note", 'M', 4}});
    auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
    for (const auto& r : rows) {
        t->append_blank();
        t->replace("item", K(r.item));
        t->replace("kind", K(r.kind));
        t->replace("qty", r.qty);
        t->replace("day", std::string(r.day));
        t->replace("ok", std::string(r.ok));
        // This only marks the record. It keeps its number and stays in the record count until a
        // pack, so the five rows of stock.dbf stay records 1 to 5.
        if (r.deleted) t->remove();
    }
    // The tests open the file again through handles of their own, so the rows must be on disk
    // before this one goes.
    t->flush();
}

// Walks the table as a user would page through it, under the filter and the hiding of deleted rows
// now in force, and collects record numbers. It leaves the table at its end, so a test that needs
// a current row has to go there again.
std::vector<std::uint32_t> visible(xbase::Table& t) {
    std::vector<std::uint32_t> out;
    for (t.go_top(); !t.eof(); t.skip(1)) out.push_back(t.recno());
    return out;
}

// Goes by record number instead of walking, so it also reports rows that a filter leaves out.
// Element 0 belongs to record 1, since records count from 1. The current record is moved.
std::vector<bool> marks(xbase::Table& t) {
    std::vector<bool> out;
    for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
        t.go(r);
        out.push_back(t.deleted());
    }
    return out;
}

// Each test gets a fresh stock.dbf whose rows are chosen to trip the filter: record 2 is marked
// deleted, record 3 has an item whose second byte equals "A", record 4 has a quantity of zero, and
// record 5 has a kind that merely contains "fruit".
class Browse : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // The hooks to the other windows are global. They are emptied for the test, so that a
        // closing form reaches no real window, and put back in TearDown.
        saved_windows_ = core::windows();
        core::windows() = {};
        fs::create_directories(root() / "tempx");
        // With deleted rows shown, a filter of kind on "fruit" gives records 1, 2 and 5; with them
        // hidden, the unfiltered table gives 1, 3, 4 and 5. Several tests below count on these
        // numbers.
        make_table(root() / "stock.dbf", {{"사과A", "fruit", 12, "20261201", "T"},
                                          {"배", "fruit", 3.5, "20261202", "F", true},
                                          {"갂", "veg", 12, "20261203", "F"},
                                          {"AB", "veg", 0, "20261204", "T"},
                                          {"B", "fruitA", 7, "20261205", "T"}});
    }
    void TearDown() override {
        core::windows() = saved_windows_;
        ProgramFolder::TearDown();
    }
    core::Windows saved_windows_;
};

// One table serves all the cases, each setting a new filter over the last. What a text means
// depends on the field's type: "12" finds quantities equal to 12 in records 1 and 3, and a text
// that can't be read as the field's type gives no rows rather than all of them.
TEST_F(Browse, ConditionsAreTypedFromTheText) {
    auto t = xbase::Table::open(root() / "stock.dbf");
    // Record 2 is marked deleted, so with the hiding on "3.50" would find nothing and ".f." only
    // record 3.
    xbase::set_deleted_hidden(false);
    struct Case {
        const char* field;
        const char* text;  // UTF-8, as typed
        std::vector<std::uint32_t> rows;
    } cases[] = {
        {"item", "A", {1, 4}},          // contains; never the trail byte of 갂 (0x81 0x41)
        {"item", " 사과 ", {1}},        // trimmed first
        {"item", "", {1, 2, 3, 4, 5}},  // a blank text is in every text
        {"qty", "12", {1, 3}},          // equality of the number, not of its text
        {"qty", "3.50", {2}},
        {"qty", "-0", {4}},
        {"qty", "1e1", {}},  // not a plain number: no row
        {"qty", "twelve", {}},
        {"qty", "", {}},
        {"day", "2026-12-03", {3}},
        {"day", "20261205", {5}},
        {"day", "20261332", {}},  // no such day
        {"ok", "T", {1, 4, 5}},
        {"ok", ".f.", {2, 3}},
        {"ok", "maybe", {}},
        {"note", "", {1, 2, 3, 4, 5}},  // memo: equal to the text
        {"note", "x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        const FilterCondition cond =
            datastore::make_condition(*t, t->field_index(c.field), K(c.text));
        // The filter refers to cond instead of copying it, so the rows have to be walked before
        // this pass of the loop ends.
        t->set_filter(
            [&](const xbase::Table& row) { return datastore::condition_holds(cond, row); });
        EXPECT_EQ(visible(*t), c.rows);
    }
}

// In the code page "갂" is the two bytes 0x81 0x41, and 0x41 alone is "A". A plain byte search
// would therefore find an "A" inside the syllable; the search has to step by whole characters. In
// "갂A" the third byte is a character of its own and does match.
TEST_F(Browse, ContainsMatchesAtCharacterBoundaries) {
    EXPECT_FALSE(datastore::contains_text(K("갂"), "A"));
    EXPECT_TRUE(datastore::contains_text(K("갂A"), "A"));
    EXPECT_TRUE(datastore::contains_text(K("사과"), K("과")));
    // A text longer than the field can't be in it, and the search must not run past the end.
    EXPECT_FALSE(datastore::contains_text("ab", "abc"));
}

// Toggling flips each mark, it does not set them all: for 1 to 5 the marks of records 2 to 4 go
// from yes, no, no to no, yes, yes. Both ends are left out, so neighbouring rows or a single row
// toggle nothing.
TEST_F(Browse, ShiftRangeTogglesOnlyTheRowsBetween) {
    struct Case {
        std::uint32_t anchor, end;
        std::size_t toggled;
    } cases[] = {
        {1, 2, 0},  // the next row: nothing between
        {1, 5, 3},  // rows 2..4: 2 is recalled, 3 and 4 marked
        {5, 1, 3},  // above the anchor: the same rows
        {3, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.anchor) + "->" + std::to_string(c.end));
        // Built anew for each case, because the toggling writes to the file and the next case
        // counts on record 2 alone being marked.
        make_table(root() / "range.dbf", {{"a", "", 0, "", ""},
                                          {"b", "", 0, "", "", true},
                                          {"c", "", 0, "", ""},
                                          {"d", "", 0, "", ""},
                                          {"e", "", 0, "", ""}});
        auto t = xbase::Table::open(root() / "range.dbf");
        // Were deleted rows hidden, record 2 would not be among the rows shown and could not be
        // counted between the ends.
        xbase::set_deleted_hidden(false);
        EXPECT_EQ(datastore::toggle_between(*t, c.anchor, c.end), c.toggled);
        // The marks as make_table left them, which is also the result when nothing lies between.
        std::vector<bool> want = {false, true, false, false, false};
        if (c.toggled == 3) want = {false, false, true, true, false};
        EXPECT_EQ(marks(*t), want);
    }
}

// The range is counted in shown rows, not in record numbers. Records 3 and 4 also lie between 1
// and 5 by number, but the filter leaves them out and their marks must stay as they are.
TEST_F(Browse, ShiftRangeFollowsTheFilteredRows) {
    auto t = xbase::Table::open(root() / "stock.dbf");
    xbase::set_deleted_hidden(false);
    const auto cond = datastore::make_condition(*t, t->field_index("kind"), "fruit");
    t->set_filter([&](const xbase::Table& r) { return datastore::condition_holds(cond, r); });
    // Rows 1, 2, 5 are shown: between 1 and 5 lies row 2 alone.
    EXPECT_EQ(datastore::toggle_between(*t, 1, 5), 1u);
    // Record 2 was the one marked row and has been recalled, so no mark is left. The marks are
    // read by number, so the rows outside the filter are checked too.
    EXPECT_EQ(marks(*t), (std::vector<bool>{false, false, false, false, false}));
}

// copy_row takes the current row of the first table, passes it through the staging table and
// appends it at the end: five records become six, and the copy is record 6. The staging table
// keeps the one row it was given.
TEST_F(Browse, CopyGoesThroughTheStagingTableToTheLastRow) {
    auto t = xbase::Table::open(root() / "stock.dbf");
    t->go(3);
    // A memo's text is stored outside the record, so the copy has to carry it over separately; the
    // row needs one for that to be tested.
    t->replace("note", std::string("memo text"));
    t->copy_structure(root() / "tempx" / "ltemp.dbf");
    auto staging = xbase::Table::open(root() / "tempx" / "ltemp.dbf", xbase::OpenMode::exclusive);
    // The row to copy is the current one, so it is chosen right before the call.
    t->go(3);
    const std::uint32_t copy = datastore::copy_row(*t, *staging);
    EXPECT_EQ(copy, 6u);
    EXPECT_EQ(t->record_count(), 6u);
    EXPECT_EQ(staging->record_count(), 1u);
    t->go(3);
    std::vector<std::string> original;
    for (int i = 0; i < 6; ++i) original.push_back(t->str(i));
    t->go(6);
    // Field 5 is the memo, so equal text here means the memo came through the staging table as
    // well.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t->str(i), original[i]) << i;
}

// The price table has nine fields but a fixed layout of eight columns, five of them with a visible
// heading, and no fields to choose for a filter. The last argument turns the special layouts on;
// with false the table shows all nine fields and the chooser starts with the first.
TEST_F(Browse, LayoutsOfTheirOwn) {
    xbase::Table::create(root() / "sfdbf4b1.dbf", {{"yyyy", 'C', 4},
                                                   {"mm", 'C', 2},
                                                   {"dd", 'C', 2},
                                                   {"foodstuffs", 'C', 20},
                                                   {"std1", 'C', 10},
                                                   {"std2", 'C', 10},
                                                   {"unit", 'C', 4},
                                                   {"input", 'N', 12, 3},
                                                   {"output", 'N', 12, 3}});
    auto price = xbase::Table::open(root() / "sfdbf4b1.dbf");
    const auto fixed = datastore::browse_layout(*price, "SFDBF4B1", true);
    ASSERT_EQ(fixed.columns.size(), 8u);
    EXPECT_TRUE(fixed.chooser.empty());
    std::vector<std::string> headings;
    for (const auto& c : fixed.columns)
        if (!c.hidden) headings.push_back(c.heading);
    EXPECT_EQ(headings,
              (std::vector<std::string>{K("품명"), K("규격1"), K("규격2"), K("단위"), K("단가")}));
    // The eighth column reads input, so of the nine fields output is not the one shown as the
    // price.
    EXPECT_EQ(fixed.columns[7].field, price->field_index("input"));
    // In free mode the same table is a table like any other.
    const auto plain = datastore::browse_layout(*price, "sfdbf4b1", false);
    EXPECT_EQ(plain.columns.size(), 9u);
    EXPECT_EQ(plain.chooser.front(), "yyyy");

    xbase::Table::create(
        root() / "ldefine.dbf",
        {{"screen", 'C', 20}, {"keyword", 'C', 20}, {"english", 'C', 150}, {"local", 'C', 150}});
    auto def = xbase::Table::open(root() / "ldefine.dbf");
    const auto wide = datastore::browse_layout(*def, "ldefine", true);
    const auto narrow = datastore::browse_layout(*def, "ldefine", false);
    // Column 2 is the field english. The special layout widens it but leaves the first column,
    // screen, at its usual width.
    EXPECT_GT(wide.columns[2].width_chars, narrow.columns[2].width_chars);
    EXPECT_EQ(wide.columns[0].width_chars, narrow.columns[0].width_chars);
}

// base_name cuts at either kind of slash and drops just the last extension, so "back.up.dbf" keeps
// "back.up" and a dot in a folder name does no harm. The letter case is left alone.
TEST_F(Browse, NamesAndTheTablesTheProgramKeeps) {
    EXPECT_EQ(datastore::base_name("c:\\work\\data\\SFDBF4B1.DBF"), "SFDBF4B1");
    EXPECT_EQ(datastore::base_name("lconfig.dbf"), "lconfig");
    EXPECT_EQ(datastore::base_name("/x/y.z/back.up.dbf"), "back.up");
    // The match ignores case but is on the whole name: "sfdbf4b1" is kept while its beginning
    // "sfdbf4b" is not, and neither is the bare "5".
    for (const char* kept : {"lconfig", "LDEFINE", "sfdbf4b1", "sfdbf5a", "sfel225A"})
        EXPECT_TRUE(BrowseSession::kept_open(kept)) << kept;
    for (const char* closed : {"sfdbf4b", "sfdbf5", "5", "stock"})
        EXPECT_FALSE(BrowseSession::kept_open(closed)) << closed;
}

// Two lives of a session. A table it opened itself is closed with it; one that was open before is
// borrowed, and goes back to the program open and unfiltered. Both ways the hiding of deleted rows
// is off during the session and on again after it.
TEST_F(Browse, SessionShowsDeletedRowsAndClosesWhatItOpened) {
    auto& areas = xbase::WorkAreas::global();
    {
        BrowseSession s;
        s.open_path((root() / "stock.dbf").string());
        EXPECT_FALSE(xbase::deleted_hidden());
        EXPECT_EQ(s.alias(), "stock");
        EXPECT_EQ(visible(s.table()).size(), 5u);
        ASSERT_NE(s.staging(), nullptr);
        EXPECT_EQ(s.staging()->record_count(), 0u);
        EXPECT_EQ(s.staging()->fields().size(), 6u);
        EXPECT_FALSE(s.pack());  // path mode: nothing
        s.close();
        EXPECT_TRUE(xbase::deleted_hidden());
        EXPECT_FALSE(areas.used("stock"));
    }
    // A kept table stays open, and the program gets it back without a filter.
    fs::copy_file(root() / "stock.dbf", root() / "lconfig.dbf");
    // The table has a memo field, so its memo file has to be copied along with it.
    fs::copy_file(root() / "stock.fpt", root() / "lconfig.fpt");
    // Opened before the session starts, as the program would have it, so that the session finds
    // the area in use.
    areas.use(root(), "lconfig.dbf");
    {
        BrowseSession s;
        s.open_path("lconfig.dbf");
        // Comparing addresses shows that the session works on the program's own table, not on a
        // second opening. That is why its filter has to be taken off again.
        EXPECT_EQ(&s.table(), &areas.get("lconfig"));
        s.add_condition(datastore::make_condition(s.table(), 0, K("배")));
        EXPECT_EQ(visible(s.table()), std::vector<std::uint32_t>{2});
    }
    ASSERT_TRUE(areas.used("lconfig"));
    // close() was not called here; leaving the block did the work. Record 2 is missing because
    // deleted rows are hidden again, and the others are back because the filter is gone.
    EXPECT_EQ(visible(areas.get("lconfig")), (std::vector<std::uint32_t>{1, 3, 4, 5}));
}

// In free mode, opening another table packs the one left behind: stock.dbf goes from five records
// to four. A refused opening must leave the current table in place, which the alias shows.
TEST_F(Browse, FreeModeOpenPacksThePreviousTableAndRefusesTheStaging) {
    make_table(root() / "other.dbf", {{"x", "", 1, "", "", true}, {"y", "", 2, "", ""}});
    BrowseSession s;
    EXPECT_FALSE(s.has_table());
    ASSERT_TRUE(s.open_free(root() / "stock.dbf"));
    EXPECT_EQ(s.table().mode(), xbase::OpenMode::exclusive);
    EXPECT_FALSE(s.open_free(s.staging_path()));
    EXPECT_EQ(s.alias(), "stock");
    ASSERT_TRUE(s.open_free(root() / "other.dbf"));
    EXPECT_EQ(s.alias(), "other");
    auto stock = xbase::Table::open(root() / "stock.dbf");
    EXPECT_EQ(stock->record_count(), 4u);  // its deleted row is gone for good
    // Unlike in path mode, pack works here: other.dbf has two records, the first marked, and one
    // is left.
    EXPECT_TRUE(s.pack());
    EXPECT_EQ(s.table().record_count(), 1u);
}

// ---------------------------------------------------------------- the form

class BrowseForm : public Browse {
protected:
    // Must follow the base SetUp, which empties the hooks. Each hook writes its name into one
    // shared list, so the tests can check the order of the calls as well as the calls.
    void SetUp() override {
        Browse::SetUp();
        core::windows().create_popup = [this] { made_.push_back("lpopup"); };
        core::windows().create_contacts = [this] { made_.push_back("ltmw"); };
        core::windows().replace_login = [this] { made_.push_back("llogin"); };
        core::windows().set_login_notice = [this](const std::string& state) {
            made_.push_back("notice " + state);
        };
    }
    std::vector<std::string> made_;
};

// Grid row r shows record r + 1 as long as nothing is filtered, and column 0 is the mark, so six
// fields make seven columns. Deleting or recalling acts on the current row and moves on to the
// next, which is how the user works down the list.
TEST_F(BrowseForm, PathModeShowsDeletedRowsAndRecallsThem) {
    // A value left by an earlier screen, so that the check below shows the form empties it.
    core::g().menue = "left over";
    datastore::lbrowse form((root() / "stock.dbf").string());
    EXPECT_EQ(form.windowTitle().toStdString(), (root() / "stock.dbf").string());
    testsupport::expect_laid_out_size(&form, {860, 560});
    EXPECT_TRUE(core::g().menue.empty());
    auto* model = form.model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->columnCount(), 7);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "item");
    EXPECT_EQ(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->data(model->index(1, 1), Qt::DisplayRole).toString(), QString("배"));

    form.grid()->setCurrentIndex(model->index(1, 1));
    EXPECT_FALSE(form.deleted_label()->isHidden());
    // Record 2 loses its mark and record 3 becomes current; as that row is unmarked, the label
    // that tells of a deleted row has to hide again.
    form.do_delete(false);  // 복구: recalled, on to the next row
    EXPECT_EQ(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(form.current_recno(), 3u);
    EXPECT_TRUE(form.deleted_label()->isHidden());
    form.do_delete(true);  // 삭제
    EXPECT_EQ(form.current_recno(), 4u);
    // Grid row 2 is record 3, marked by the deletion above, so going back to it shows the label.
    form.grid()->setCurrentIndex(model->index(2, 1));
    EXPECT_FALSE(form.deleted_label()->isHidden());

    // An edit in place goes to the table at once.
    EXPECT_TRUE(model->setData(model->index(0, 3), "42.5", Qt::EditRole));
    // A second handle reads the file while the form is still open, so the new value is found only
    // if the edit was written without waiting for the form to close.
    auto reader = xbase::Table::open(root() / "stock.dbf");
    reader->go(1);
    EXPECT_DOUBLE_EQ(reader->num("qty"), 42.5);

    form.button("Pack")->click();  // path mode: nothing happens
    // Record 3 is marked at this point, so a pack would have left four records.
    EXPECT_EQ(reader->record_count(), 5u);
}

// A plain click on the mark column flips the mark and sets the anchor. The Shift click then
// toggles what lies between the anchor and the clicked row: record 2 is recalled, 3 and 4 are
// marked, and record 5 itself is not touched.
TEST_F(BrowseForm, ClicksMarkRowsAndShiftTogglesTheRange) {
    datastore::lbrowse form((root() / "stock.dbf").string());
    auto* model = form.model();
    form.click_row(0, 0, Qt::NoModifier);  // the mark of row 1: marked, anchor 1
    EXPECT_EQ(form.anchor(), 1u);
    form.click_row(4, 2, Qt::ShiftModifier);  // rows 2..4 toggled, 5 left
    std::vector<int> got;
    for (int r = 0; r < 5; ++r)
        got.push_back(model->data(model->index(r, 0), Qt::CheckStateRole).toInt());
    EXPECT_EQ(got, (std::vector<int>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Checked,
                                     Qt::Unchecked}));
    EXPECT_EQ(form.anchor(), 1u);  // a Shift click keeps the anchor
}

// Conditions add up, and a row must meet them all: item with "A" gives records 1 and 4, kind with
// "veg" gives 3 and 4, and together they leave record 4. choose_field counts fields from 0,
// without the mark column.
TEST_F(BrowseForm, FilterButtonAndSearchBox) {
    datastore::lbrowse form((root() / "stock.dbf").string());
    auto* model = form.model();
    form.choose_field(0);  // item
    form.search_box()->setText("A");
    form.add_filter();
    EXPECT_EQ(model->rowCount(), 2);  // 사과A, AB
    form.choose_field(1);             // kind
    EXPECT_TRUE(form.search_box()->text().isEmpty());
    // The blanks are there on purpose: the "@" has to be recognised, and the word after it
    // trimmed, whatever surrounds them.
    form.search_box()->setText("  @veg ");
    form.run_search();  // "@" in the box adds a condition as the button does
    EXPECT_EQ(form.session().conditions().size(), 2u);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->recno_of(0), 4u);
    form.clear_filter();  // the right button on "@"
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_TRUE(form.session().conditions().empty());
    // A number that is no number shows nothing rather than everything.
    form.choose_field(2);
    form.search_box()->setText("@x1");
    form.run_search();
    EXPECT_EQ(model->rowCount(), 0);
}

// In path mode the Open button closes the form. It is made with new because it deletes itself, and
// the QPointer turns null once that has happened.
TEST_F(BrowseForm, PathModeOpenClosesAndClosingRecreatesTheWindows) {
    core::g().menua = "state";
    auto* form = new datastore::lbrowse((root() / "stock.dbf").string());
    QPointer<datastore::lbrowse> alive(form);
    form->show();
    form->button("Open")->click();
    // No event loop runs in the test, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // The new login form gets the update-notice state the opener kept.
    EXPECT_EQ(made_, (std::vector<std::string>{"lpopup", "ltmw", "llogin", "notice state"}));
    EXPECT_TRUE(xbase::deleted_hidden());
    EXPECT_FALSE(xbase::WorkAreas::global().used("stock"));
}

// An empty path starts the form in free mode, with no table and no model. Opening a table packs
// the one before it, so a cancelled dialog must stop before that step: the table still has its
// five records, the marked one included, until do_pack leaves four.
TEST_F(BrowseForm, FreeModeCancelledOpenKeepsTheTableAsItWas) {
    testsupport::DialogScript dialogs;
    datastore::lbrowse form("");
    EXPECT_EQ(form.windowTitle(), "Browse");
    EXPECT_EQ(form.model(), nullptr);
    dialogs->give_open_file((root() / "stock.dbf").string());
    form.do_open();
    ASSERT_TRUE(form.session().has_table());
    EXPECT_EQ(form.model()->rowCount(), 5);
    // An empty answer stands for a cancelled dialog.
    dialogs->give_open_file("");
    form.do_open();
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].kind, testsupport::DialogKind::open_file);
    EXPECT_EQ(dialogs->asked()[0].text, "테이블 열기");
    ASSERT_TRUE(form.session().has_table());
    EXPECT_EQ(form.session().table().record_count(), 5u);
    EXPECT_EQ(form.model()->rowCount(), 5);
    form.do_pack();
    EXPECT_EQ(form.model()->rowCount(), 4);
    form.close();
    EXPECT_FALSE(xbase::WorkAreas::global().used("stock"));
}

TEST_F(BrowseForm, RegisteredOpenerOpensOneBrowserAtATime) {
    datastore::register_lbrowse_screen();
    ASSERT_TRUE(core::screen_registered(core::screen::lbrowse));
    const std::string path = (root() / "stock.dbf").string();
    ASSERT_TRUE(core::open_screen(core::screen::lbrowse, {path}));
    QPointer<datastore::lbrowse> first = datastore::current_lbrowse();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->windowTitle().toStdString(), path);
    EXPECT_TRUE(first->isVisible());
    // A second opening closes the first (its closing steps run) first.
    ASSERT_TRUE(core::open_screen(core::screen::lbrowse, {std::string()}));
    // No events have been delivered by the test here, so the first form must already be gone when
    // open_screen returns.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(made_, (std::vector<std::string>{"lpopup", "ltmw", "llogin", "notice "}));
    QPointer<datastore::lbrowse> second = datastore::current_lbrowse();
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->windowTitle(), "Browse");
    // Closing the first form turns the hiding on and opening the second turns it off. Were the
    // closing to run later, deleted rows would vanish from the new browser.
    EXPECT_FALSE(xbase::deleted_hidden());
    // Another window of the program taking the focus closes it.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(second);
    QApplication::setActiveWindow(&other);
    // The closing may need more than one round of events, so a few are allowed; the loop stops as
    // soon as the form is gone.
    for (int i = 0; i < 5 && !second.isNull(); ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(xbase::deleted_hidden());
    // The registry outlives the test, so the opener is taken out again.
    core::unregister_screen(core::screen::lbrowse);
}

}  // namespace

// Browsing the base folder's postal tree for the postal screen drops the
// flattened look-up and runs the set-up, which builds it again from the
// edited tree; any other browse of the tree leaves both alone.
TEST_F(BrowseForm, ClosingThePostalTreeHasTheSetUpRebuildItsLookUp) {
    // The base folder is kept with a trailing backslash, while the table's path comes from the
    // file system. The last case passes only if the two spellings are taken as the same folder.
    core::g().ldir(1) = "basedata\\";
    const fs::path base = root() / "basedata";
    fs::create_directories(base);
    make_table(base / "posddds.dbf", {{"서울", "11", 1, "20261201", "T"}});
    make_table(base / "adposddd.dbf", {{"서울", "11", 1, "20261201", "T"}});
    make_table(root() / "posddds.dbf", {{"부산", "21", 1, "20261201", "T"}});
    std::vector<int> setups;
    core::windows().run_setup = [&](int mode) { setups.push_back(mode); };

    // The rebuilding case has to come last: it deletes adposddd.dbf, and the recorded set-up does
    // not build it again, while the other cases expect it to be there.
    struct Case {
        fs::path table;
        const char* tdir4;
        bool rebuilt;
    } cases[] = {
        {base / "posddds.dbf", "", false},             // not asked for by the postal screen
        {root() / "posddds.dbf", "posddds", false},    // a tree of another folder
        {root() / "stock.dbf", "posddds", false},      // another table
        {base / "posddds.dbf", "posddds", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.string() + " '" + c.tdir4 + "'");
        setups.clear();
        // Set for each case, since the closing that starts the set-up also empties it.
        core::g().tdir(4) = c.tdir4;
        {
            datastore::lbrowse form(c.table.string());
            form.close();
        }
        EXPECT_EQ(fs::exists(base / "adposddd.dbf"), !c.rebuilt);
        // The form is closed and then destroyed at the end of the block, yet a single 2 is
        // expected: the closing steps must not run twice.
        EXPECT_EQ(setups, c.rebuilt ? std::vector<int>{2} : std::vector<int>{});
        EXPECT_EQ(core::g().tdir(4), c.rebuilt ? "" : c.tdir4);
        EXPECT_TRUE(fs::exists(base / "posddds.dbf"));
    }
}
