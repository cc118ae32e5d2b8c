/*
 * Checks the olist table, which serves two purposes: it hands out numbered slots for working
 * tables and records which screens are open. For a slot a deleted row means a free number; for a
 * screen one row per code holds 1 for open and 0 for closed. The closing functions of open screens
 * are kept apart from the table, in memory, and openclose acts only where both agree. That
 * in-memory list is not cleared by the fixture, so each test forgets the screens it leaves
 * registered.
 */
#include "core/olist.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/scratch_folder.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so tables can be compared exactly. A file that
// can't be opened reads as an empty string.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Olist : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // Only the file is made here; the functions under test open it in the work areas
        // themselves.
        xbase::Table::create(root() / "olist.dbf", {{"fname", 'C', 4, 0}, {"ono", 'N', 4, 0}});
    }
    // Every row in record order, deleted ones included: "fname ono" or "*fname ono".
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // Reads through a table object of its own instead of the olist work area. Going by record
        // number reaches deleted rows too, and four-letter codes fill fname, so no padding shows
        // in the text.
        auto t = xbase::Table::open(root() / "olist.dbf");
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            out.push_back(std::string(t->deleted() ? "*" : "") + t->str("fname") + " " +
                          std::to_string(static_cast<int>(t->num("ono"))));
        }
        return out;
    }
};

TEST_F(Olist, SlotsRecallTheFirstDeletedRowOfTheirKindBeforeAppending) {
    EXPECT_EQ(core::olist_take_slot("menu"), 1);
    EXPECT_EQ(core::olist_take_slot("mmen"), 1);
    EXPECT_EQ(core::olist_take_slot("menu"), 2);
    EXPECT_EQ(core::olist_take_slot("menu"), 3);
    // Number 3 is freed before 1, so the order of freeing differs from the record order that
    // decides which is reused.
    core::olist_free_slot("menu", 3);
    core::olist_free_slot("menu", 1);
    core::olist_free_slot("mmen", 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"*menu 1", "*mmen 1", "menu 2", "*menu 3"}));

    // The first deleted row of the kind in record order is taken again.
    EXPECT_EQ(core::olist_take_slot("menu"), 1);
    EXPECT_EQ(core::olist_take_slot("menu"), 3);
    // None left free: one above the highest number of the kind.
    EXPECT_EQ(core::olist_take_slot("menu"), 4);
    EXPECT_EQ(core::olist_take_slot("mmen"), 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"menu 1", "mmen 1", "menu 2", "menu 3", "menu 4"}));
    // Callers find olist selected afterwards, whichever table was current before.
    EXPECT_EQ(xbase::WorkAreas::global().current_alias(), "olist");
}

TEST_F(Olist, DeletedSlotRowsCountForTheHighestNumber) {
    EXPECT_EQ(core::olist_take_slot("menu"), 1);
    EXPECT_EQ(core::olist_take_slot("menu"), 2);
    core::olist_free_slot("menu", 2);
    EXPECT_EQ(core::olist_take_slot("menu"), 2);  // recalled, not 3
    EXPECT_EQ(rows().size(), 2u);
    // Slots are not handed out for just any code: this one throws instead of starting a new series
    // at 1.
    EXPECT_THROW(core::olist_take_slot("mprt"), xbase::Error);
}

TEST_F(Olist, RegistrationKeepsOneRowPerScreenCode) {
    // -1 means the code has no row at all, as distinct from 0 for a closed screen.
    EXPECT_EQ(core::olist_state("me11"), -1);
    core::olist_mark("me11", 1);
    core::olist_mark("rep2", 1);
    core::olist_mark("me11", 0);
    core::olist_mark("me11", 1);
    EXPECT_EQ(core::olist_state("me11"), 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"me11 1", "rep2 1"}));
}

TEST_F(Olist, OpencloseClosesOnlyScreensRegisteredOpen) {
    std::vector<std::string> closed;
    // Builds a screen's closing function. The code is captured by copy because the parameter is
    // gone when the function runs; closed is shared by reference. With marks_closed false the
    // screen neither updates its row nor leaves the list of open screens.
    auto closer = [&](std::string code, bool marks_closed) {
        return [&closed, code, marks_closed] {
            closed.push_back(code);
            if (marks_closed) {
                core::olist_mark(code, 0);
                core::forget_open_screen(code);
            }
        };
    };
    core::olist_mark("me11", 0);  // registered closed
    core::olist_mark("rep2", 1);
    core::olist_mark("lb21", 1);  // marked open but no longer open: passed over
    core::olist_mark("me12", 1);
    EXPECT_EQ(core::olist_take_slot("menu"), 1);
    core::register_open_screen("me11", closer("me11", true));
    core::register_open_screen("rep2", closer("rep2", true));
    core::register_open_screen("me12", closer("me12", false));
    core::register_open_screen("menu", closer("menu", true));  // a slot is never closed

    core::openclose();
    // me11 has a closing function but its row says 0, lb21 has a row with 1 but no closing
    // function, and menu is a slot. That leaves rep2 and me12.
    EXPECT_EQ(closed, (std::vector<std::string>{"rep2", "me12"}));
    // The screens' own closing code marks their rows; openclose changes none.
    EXPECT_EQ(rows(), (std::vector<std::string>{"me11 0", "rep2 0", "lb21 1", "me12 1", "menu 1"}));
    EXPECT_FALSE(core::is_screen_open("rep2"));
    EXPECT_EQ(xbase::WorkAreas::global().current_alias(), "olist");
    // rep2 forgot itself while closing. The others are still registered with functions that refer
    // to this test's closed vector, so they must go before it does.
    core::forget_open_screen("me11");
    core::forget_open_screen("me12");
    core::forget_open_screen("menu");
}

TEST_F(Olist, OneScreenClosesByItsCodeAndTheOthersStayOpen) {
    std::vector<std::string> closed;
    for (const char* code : {"rep1", "rep2"}) {
        core::olist_mark(code, 1);
        core::register_open_screen(code, [&closed, c = std::string(code)] {
            closed.push_back(c);
            core::olist_mark(c, 0);
            core::forget_open_screen(c);
        });
    }
    core::close_open_screen("rep2");
    core::close_open_screen("me11");  // not open: nothing happens
    EXPECT_EQ(closed, std::vector<std::string>{"rep2"});
    EXPECT_TRUE(core::is_screen_open("rep1"));
    // Closing by code runs only that screen's function, so the row of rep1 keeps its 1.
    EXPECT_EQ(core::olist_state("rep1"), 1);
    EXPECT_EQ(core::olist_state("rep2"), 0);
    core::forget_open_screen("rep1");
}

TEST_F(Olist, OpencloseOpensTheRegistryWhenACallerClosedIt) {
    core::olist_mark("rep3", 1);
    // The row stays in the file; only the work area is gone. openclose has to open the table again
    // to learn that rep3 is open.
    xbase::WorkAreas::global().close("olist");
    int calls = 0;
    core::register_open_screen("rep3", [&] { ++calls; });
    core::openclose();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(xbase::WorkAreas::global().used("olist"));
    // The closing function only counts its calls, so the screen is still registered here.
    core::forget_open_screen("rep3");
}

TEST_F(Olist, SlotTableIsCopiedFromItsTemplateOnce) {
    fs::create_directories(root() / "tempx");
    // The template's name is the kind followed by 0000, in the tempx folder; the copy takes the
    // slot number instead.
    xbase::Table::create(root() / "tempx" / "menu0000.dbf", {{"msun", 'C', 20, 0}});
    const fs::path copy = core::slot_table("menu", 2);
    EXPECT_EQ(copy.filename(), "menu2.dbf");
    EXPECT_EQ(bytes_of(copy), bytes_of(root() / "tempx" / "menu0000.dbf"));
    {
        // The block ends the table's use before the file is read back below.
        auto t = xbase::Table::open(copy);
        t->append_blank();
    }
    const std::string filled = bytes_of(copy);
    // A second call must leave the existing copy alone: copying the template again would lose the
    // row added above.
    core::slot_table("menu", 2);
    EXPECT_EQ(bytes_of(copy), filled);
    EXPECT_EQ(core::slot_name("mmen", 12), "mmen12");
    EXPECT_THROW(core::slot_table("mmen", 1), xbase::Error);  // no template
}

}  // namespace
