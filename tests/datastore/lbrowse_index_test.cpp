// The table browser in an index order: the rows in view against a plain
// scan, the Shift range in key order, the merge of missing rows, the near
// seek and the closing of a kept table.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <random>

#include "core/globals.h"
#include "core/lbase.h"
#include "core/scratch_folder.h"
#include "core/windows.h"
#include "datastore/browse.h"
#include "datastore/ui/lbrowse.h"
#include "support/scripted_dialogs.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace {

using datastore::BrowseCursor;
using xbase::K;
namespace fs = std::filesystem;

// code C6 (the key), name C10, qty N6; tag "code" on code.
void make_coded(const fs::path& path, const std::vector<std::pair<std::string, double>>& rows,
                const xbase::Structure& fields = {
                    {"code", 'C', 6}, {"name", 'C', 10}, {"qty", 'N', 6}}) {
    xbase::Table::create(path, fields);
    auto t = xbase::Table::open(path, xbase::OpenMode::exclusive);
    for (const auto& [code, qty] : rows) {
        t->append_blank();
        t->replace("code", code);
        if (t->field_index("name") >= 0) t->replace("name", "n" + code);
        if (t->field_index("qty") >= 0) t->replace("qty", qty);
    }
    t->reindex({{"code", "code"}});
}

std::vector<std::uint32_t> scan(xbase::Table& t) {
    std::vector<std::uint32_t> out;
    for (t.go_top(); !t.eof(); t.skip(1)) out.push_back(t.recno());
    return out;
}

// Scrolls a grid up from the row of `recno` one row at a time, as a view
// would, following the rows when they move; true when the top was reached
// with the rows counted exactly.
bool scroll_to_top(BrowseCursor& c, std::uint32_t recno) {
    long r = c.known_row(recno);
    for (int guard = 0; r >= 0 && guard < 100000; ++guard) {
        const std::uint32_t at = c.recno_at(static_cast<std::size_t>(r));
        if (c.take_shift()) {
            r = c.known_row(recno);
            if (r < 0) r = c.row_of(recno);
            continue;
        }
        if (r == 0) return at != 0 && c.rows_exact();
        recno = at;
        --r;
    }
    return false;
}

class BrowseIndex : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        saved_ = core::windows();
        core::windows() = {};
        fs::create_directories(root() / "tempx");
    }
    void TearDown() override {
        core::windows() = saved_;
        ProgramFolder::TearDown();
    }
    core::Windows saved_;
};

TEST_F(BrowseIndex, RowsInViewMatchAPlainScan) {
    // Keys in a shuffled order, so that key order and record order differ.
    std::vector<std::pair<std::string, double>> rows;
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) rows.push_back({std::to_string(100000 + (i * 7919) % 3000), i});
    make_coded(root() / "big.dbf", rows);
    auto t = xbase::Table::open(root() / "big.dbf");
    xbase::set_deleted_hidden(false);
    t->set_order("code");
    const auto want = scan(*t);
    ASSERT_EQ(want.size(), 3000u);

    BrowseCursor c(*t, 64);  // a small window, so that it slides and refills
    ASSERT_TRUE(c.count_known());
    EXPECT_EQ(c.rows(), 3000u);
    for (std::size_t r = 0; r < 300; ++r) ASSERT_EQ(c.recno_at(r), want[r]) << r;
    for (std::size_t r = 2999; r > 2700; --r) ASSERT_EQ(c.recno_at(r), want[r]) << r;
    for (int i = 0; i < 200; ++i) {
        const std::size_t r = rng() % 3000;
        ASSERT_EQ(c.recno_at(r), want[r]) << r;
    }
    EXPECT_EQ(c.recno_at(3000), 0u);
    // A record far from every known row gets an estimated row; the rows
    // around it follow it exactly.
    for (int i = 0; i < 50; ++i) {
        const std::size_t r = rng() % 3000;
        c.reset();
        const long at = c.row_of(want[r], 0);
        ASSERT_GE(at, 0);
        ASSERT_EQ(c.recno_at(at), want[r]) << r;
        if (r + 1 < 3000) {
            ASSERT_EQ(c.recno_at(at + 1), want[r + 1]) << r;
        }
        if (r > 0 && at > 0) {
            ASSERT_EQ(c.recno_at(at - 1), want[r - 1]) << r;
        }
    }
    // Near an end the walk meets it, and the row is exact at once.
    c.reset();
    EXPECT_EQ(c.row_of(want[2990]), 2990);
    EXPECT_TRUE(c.rows_exact());
    // Scrolling up from an estimated row meets the top: the rows are counted
    // again, and every row is right from then on.
    c.reset();
    EXPECT_GE(c.row_of(want[1500]), 0);
    EXPECT_FALSE(c.rows_exact());
    EXPECT_TRUE(scroll_to_top(c, want[1500]));
    for (std::size_t r : {0u, 1u, 700u, 1500u, 2999u}) EXPECT_EQ(c.recno_at(r), want[r]) << r;

    // Filtered: rows found as asked for, the count known at the end.
    t->set_filter([](const xbase::Table& row) {
        return row.num("qty") < 1000 && row.num("qty") >= 0 &&
               static_cast<int>(row.num("qty")) % 3 == 0;
    });
    c.set_filtered(true);
    const auto filtered = scan(*t);
    EXPECT_FALSE(c.count_known());
    EXPECT_EQ(c.recno_at(10), filtered[10]);
    EXPECT_LT(c.rows(), filtered.size());
    EXPECT_EQ(c.row_of(filtered.back()), static_cast<long>(filtered.size() - 1));
    EXPECT_TRUE(c.count_known());
    EXPECT_EQ(c.rows(), filtered.size());
    EXPECT_EQ(c.recno_at(filtered.size()), 0u);
}

TEST_F(BrowseIndex, EstimatedRowsTooHighMakeRoomAtTheTop) {
    // Nearly every key sorts near the last one, so a key's estimated row is
    // far below its real one.
    std::vector<std::pair<std::string, double>> rows{{"0", 0}, {"z", 0}};
    for (int i = 0; i < 3000; ++i) rows.push_back({"y" + std::to_string(1000 + i), 0});
    make_coded(root() / "skew.dbf", rows);
    auto t = xbase::Table::open(root() / "skew.dbf");
    xbase::set_deleted_hidden(false);
    t->set_order("code");
    const auto want = scan(*t);
    BrowseCursor c(*t);
    const long guess = c.row_of(want[1500]);
    EXPECT_GT(guess, 2000);
    EXPECT_TRUE(scroll_to_top(c, want[1500]));
    for (std::size_t r : {0u, 1u, 1500u, 3001u}) EXPECT_EQ(c.recno_at(r), want[r]) << r;
}

TEST_F(BrowseIndex, ShiftRangeGoesByKeyOrder) {
    // Record order c, a, e, b, d; key order a(2) b(4) c(1) d(5) e(3).
    make_coded(root() / "keys.dbf", {{"c", 0}, {"a", 0}, {"e", 0}, {"b", 0}, {"d", 0}});
    auto t = xbase::Table::open(root() / "keys.dbf");
    xbase::set_deleted_hidden(false);
    t->set_order("code");
    EXPECT_EQ(datastore::toggle_between(*t, 3, 2), 3u);  // from e up to a: b c d between
    std::vector<bool> marks;
    for (std::uint32_t r = 1; r <= 5; ++r) {
        t->go(r);
        marks.push_back(t->deleted());
    }
    EXPECT_EQ(marks, (std::vector<bool>{true, false, false, true, true}));
}

TEST_F(BrowseIndex, MergeAppendsTheMissingRowsByName) {
    make_coded(root() / "target.dbf", {{"a", 1}, {"b", 2}, {"c", 3}});
    fs::create_directories(root() / "backup");
    // The source has its fields in another order and one key the target lacks.
    make_coded(root() / "backup" / "target.dbf", {{"b", 20}, {"x", 9}, {"a", 10}},
               {{"qty", 'N', 6}, {"code", 'C', 6}, {"name", 'C', 10}});
    auto target = xbase::Table::open(root() / "target.dbf");
    auto source = xbase::Table::open(root() / "backup" / "target.dbf");
    target->set_order("code");
    const auto r = datastore::merge_missing(*target, *source);
    EXPECT_EQ(r.read, 3u);
    EXPECT_EQ(r.appended, 1u);
    EXPECT_EQ(r.failed, 0u);
    ASSERT_EQ(target->record_count(), 4u);
    target->go(4);
    EXPECT_EQ(target->str("code"), "x     ");
    EXPECT_EQ(target->str("name"), "nx        ");
    EXPECT_EQ(target->num("qty"), 9);

    // Stopped after the first row: only that row is looked at.
    make_coded(root() / "more.dbf", {{"y", 1}, {"z", 2}});
    auto more = xbase::Table::open(root() / "more.dbf");
    const auto s = datastore::merge_missing(*target, *more, [] { return true; });
    EXPECT_EQ(s.read, 1u);
    EXPECT_EQ(s.appended, 1u);
    EXPECT_TRUE(s.stopped);

    // A field the source lacks stays blank; without the key field no row can
    // be matched, and each such row is counted as not written.
    make_coded(root() / "noname.dbf", {{"w", 5}},
               {{"code", 'C', 6}, {"other", 'C', 10}, {"qty", 'N', 6}});
    auto noname = xbase::Table::open(root() / "noname.dbf");
    EXPECT_EQ(datastore::merge_missing(*target, *noname).appended, 1u);
    target->go_bottom();
    target->set_order("");
    target->go_bottom();
    EXPECT_EQ(target->str("code"), "w     ");
    EXPECT_EQ(target->str("name"), std::string(10, ' '));
    target->set_order("code");
    xbase::Table::create(root() / "keyless.dbf",
                         {{"kode", 'C', 6}, {"name", 'C', 10}, {"qty", 'N', 6}});
    {
        auto k = xbase::Table::open(root() / "keyless.dbf");
        k->append_blank();
        k->replace("kode", std::string("k"));
    }
    auto keyless = xbase::Table::open(root() / "keyless.dbf");
    const auto f = datastore::merge_missing(*target, *keyless);
    EXPECT_EQ(f.failed, 1u);
    EXPECT_EQ(f.appended, 0u);

    xbase::Table::create(root() / "two.dbf", {{"code", 'C', 6}, {"qty", 'N', 6}});
    auto twofields = xbase::Table::open(root() / "two.dbf");
    EXPECT_THROW(datastore::merge_missing(*target, *twofields), std::invalid_argument);
}

TEST_F(BrowseIndex, MergeWritesWholeRowsAndEndsOnItsOwnRows) {
    // A value too wide for the target's first field stays out; the row is
    // written with the rest and counted as written.
    make_coded(root() / "narrow.dbf", {{"a", 1}},
               {{"qty", 'N', 3}, {"code", 'C', 6}, {"name", 'C', 10}});
    make_coded(root() / "wide.dbf", {{"b", 12345}, {"c", 7}});
    {
        auto target = xbase::Table::open(root() / "narrow.dbf");
        auto source = xbase::Table::open(root() / "wide.dbf");
        target->set_order("code");
        const auto r = datastore::merge_missing(*target, *source);
        EXPECT_EQ(r.appended, 2u);
        EXPECT_EQ(r.failed, 0u);
        target->set_order("");
        target->go(2);
        EXPECT_EQ(target->str("code"), "b     ");
        EXPECT_EQ(target->str("name"), "nb        ");
        EXPECT_EQ(target->str("qty"), "   ");
        target->go(3);
        EXPECT_EQ(target->num("qty"), 7);
    }

    // A table merged into itself in record order: every row is missing,
    // each is copied once, and the merge ends.
    make_coded(root() / "self.dbf", {{"a", 1}, {"b", 2}, {"c", 3}});
    auto self = xbase::Table::open(root() / "self.dbf");
    self->set_order("");
    const auto r = datastore::merge_missing(*self, *self);
    EXPECT_EQ(r.read, 3u);
    EXPECT_EQ(r.appended, 3u);
    EXPECT_FALSE(r.stopped);
    ASSERT_EQ(self->record_count(), 6u);
    std::vector<std::string> codes;
    for (std::uint32_t n = 1; n <= 6; ++n) {
        self->go(n);
        codes.push_back(std::string(xbase::trim(self->str("code"))) +
                        std::to_string(int(self->num("qty"))));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"a1", "b2", "c3", "a1", "b2", "c3"}));
}

class BrowseIndexForm : public BrowseIndex {
protected:
    void SetUp() override {
        BrowseIndex::SetUp();
        core::windows().create_popup = [this] { made_.push_back("lpopup"); };
        core::windows().create_contacts = [this] { made_.push_back("ltmw"); };
        core::windows().replace_login = [this] { made_.push_back("llogin"); };
    }
    std::vector<std::string> made_;
};

TEST_F(BrowseIndexForm, NearSeekStandsOnTheFirstKeyAtOrAfterTheText) {
    make_coded(root() / "keys.dbf", {{"c20", 0}, {"a10", 0}, {"e50", 0}, {"b30", 0}, {"d40", 0}});
    datastore::lbrowse form((root() / "keys.dbf").string());
    ASSERT_EQ(form.tag_chooser()->count(), 2);
    EXPECT_EQ(form.tag_chooser()->currentText(), "code");
    EXPECT_EQ(form.model()->recno_of(0), 2u);
    form.search_box()->setText("c");
    QTest::keyClick(form.search_box(), Qt::Key_Return);  // Enter searches, not moves on
    EXPECT_EQ(form.current_recno(), 1u);                 // c20
    form.search_box()->setText(" b5 ");
    form.run_search();
    EXPECT_EQ(form.current_recno(), 1u);  // c20 follows b5
    form.search_box()->setText("z");
    form.run_search();
    EXPECT_EQ(form.current_recno(), 0u);  // past the last key: the end
    // A search takes the filter away.
    form.choose_field(1);
    form.search_box()->setText("@n");
    form.run_search();
    form.search_box()->setText("@e");
    form.run_search();
    EXPECT_EQ(form.model()->rowCount(), 1);
    form.search_box()->setText("a");
    form.run_search();
    EXPECT_EQ(form.model()->rowCount(), 5);
    EXPECT_EQ(form.current_recno(), 2u);
    // The blank entry: record order, and Enter no longer seeks.
    form.choose_tag(0);
    EXPECT_EQ(form.model()->recno_of(0), 1u);
    form.grid()->setCurrentIndex(form.model()->index(3, 1));
    form.search_box()->setText("e");
    form.run_search();
    EXPECT_EQ(form.current_recno(), 4u);
}

TEST_F(BrowseIndexForm, FromReportsAndAppendsOnlyTheNewKey) {
    make_coded(root() / "stock.dbf", {{"a", 1}, {"b", 2}});
    fs::create_directories(root() / "copy");
    make_coded(root() / "copy" / "stock.dbf", {{"a", 1}, {"n", 7}, {"b", 2}});
    testsupport::DialogScript dialogs;
    datastore::lbrowse form((root() / "stock.dbf").string());
    dialogs->give_open_file((root() / "copy" / "stock.dbf").string());
    form.do_from();
    EXPECT_TRUE(dialogs->message_texts().empty());
    xbase::Table& t = form.session().table();
    EXPECT_EQ(t.path(), root() / "stock.dbf");  // the browsed table kept its alias
    ASSERT_EQ(t.record_count(), 3u);
    t.go(3);
    EXPECT_EQ(t.str("code"), "n     ");
    EXPECT_EQ(form.model()->rowCount(), 3);
    EXPECT_FALSE(xbase::WorkAreas::global().used("copy"));

    // Esc during the merge stops it after the current row.
    make_coded(root() / "copy" / "three.dbf", {{"p", 1}, {"q", 2}, {"r", 3}});
    dialogs->give_open_file((root() / "copy" / "three.dbf").string());
    QCoreApplication::postEvent(form.grid(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    form.do_from();
    ASSERT_EQ(t.record_count(), 4u);
    t.go(4);
    EXPECT_EQ(t.str("code"), "p     ");
    EXPECT_TRUE(form.session().has_table());  // the Esc went to the merge, not to the window

    // A source of another shape: told, nothing copied.
    xbase::Table::create(root() / "two.dbf", {{"code", 'C', 6}});
    dialogs->give_open_file((root() / "two.dbf").string());
    dialogs->answer(platform::Answer::ok);
    form.do_from();
    EXPECT_EQ(dialogs->message_texts(),
              std::vector<std::string>{"필드 수가 다른 테이블입니다. 추가하지 않았습니다."});
    EXPECT_EQ(t.record_count(), 4u);

    // Rows whose key cannot be made are reported, not passed over in silence.
    xbase::Table::create(root() / "odd.dbf",
                         {{"kode", 'C', 6}, {"name", 'C', 10}, {"qty", 'N', 6}});
    {
        auto o = xbase::Table::open(root() / "odd.dbf");
        o->append_blank();
        o->append_blank();
    }
    dialogs->give_open_file((root() / "odd.dbf").string());
    dialogs->answer("2 행을 기록하지 못했습니다.", platform::Answer::ok);
    form.do_from();
    EXPECT_EQ(t.record_count(), 4u);
}

// "From" with the browsed table itself and no tag: each row copied once.
TEST_F(BrowseIndexForm, FromTheBrowsedTableItselfInRecordOrderEnds) {
    make_coded(root() / "stock.dbf", {{"a", 1}, {"b", 2}});
    testsupport::DialogScript dialogs;
    datastore::lbrowse form((root() / "stock.dbf").string());
    form.choose_tag(0);
    dialogs->give_open_file((root() / "stock.dbf").string());
    form.do_from();
    EXPECT_TRUE(dialogs->message_texts().empty());
    EXPECT_EQ(form.session().table().record_count(), 4u);
    EXPECT_EQ(form.model()->rowCount(), 4);
}

TEST_F(BrowseIndexForm, ClosingOnLconfigLeavesItOpenInItsOrder) {
    make_coded(root() / "lconfig.dbf", {{"b", 1}, {"a", 2}});
    auto& areas = xbase::WorkAreas::global();
    areas.use(root(), "lconfig.dbf", "lconfig", xbase::OpenMode::shared);
    {
        auto* form = new datastore::lbrowse("lconfig.dbf");
        form->show();
        EXPECT_EQ(areas.get("lconfig").order(), "code");
        form->choose_field(1);
        form->search_box()->setText("@na");
        form->run_search();
        EXPECT_FALSE(xbase::deleted_hidden());
        form->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(areas.used("lconfig"));
    EXPECT_EQ(areas.get("lconfig").order(), "");
    EXPECT_EQ(scan(areas.get("lconfig")).size(), 2u);
    EXPECT_TRUE(xbase::deleted_hidden());
    EXPECT_EQ(made_, (std::vector<std::string>{"lpopup", "ltmw", "llogin"}));
}

}  // namespace
