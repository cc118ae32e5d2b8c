/*
 * Lays dated dish records out as blocks of week rows and keeps the result twice: in memory with
 * the kind of each row, and in a scratch table whose cells can be edited. The constructor takes a
 * slot, opens that table and reads the settings before it builds, because the build needs the line
 * count. Table record r matches entry r - 1 of the in-memory sheet, so printing can pair edited
 * cells with marks worked out from the built rows. Closing empties the table and gives the slot
 * back; the destructor does this if it has not happened yet.
 */
#include "mealreports/menu_sheet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/lymdc.h"
#include "core/olist.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "datastore/spreadsheet.h"
#include "mealreports/report_tables.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace fs = std::filesystem;

namespace {

using xbase::K;
using xbase::Table;

std::string trimmed_key(const core::Value& v) { return std::string(xbase::trim(key_text(v))); }

// A global may hold a number or a text; anything but a double is parsed from its text form.
double number_of(const core::Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return xbase::parse_val(core::text_of(v));
}

using Days = std::chrono::sys_days;

// Reads the first eight bytes as year, month and day. Letters turn into 0 through atoi, so a bad
// month or day fails the calendar check, as does a date such as "20030231"; both give no value.
std::optional<Days> day_of(std::string_view key) {
    if (key.size() < 8) return std::nullopt;
    using namespace std::chrono;
    const year_month_day d{
        year{std::atoi(std::string(key.substr(0, 4)).c_str())},
        month{static_cast<unsigned>(std::atoi(std::string(key.substr(4, 2)).c_str()))},
        day{static_cast<unsigned>(std::atoi(std::string(key.substr(6, 2)).c_str()))}};
    if (!d.ok()) return std::nullopt;
    return Days{d};
}

// Zero padding keeps the key at eight digits, so comparing two keys as strings orders them by
// date. build_sheet relies on this.
std::string key_of(Days d) {
    const std::chrono::year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

// 0 Sunday .. 6 Saturday.
int weekday_index(Days d) { return static_cast<int>(std::chrono::weekday{d}.c_encoding()); }

// "20030507" becomes "2003.05.07"; a key shorter than eight bytes comes back unchanged.
std::string dotted(std::string_view key) {
    if (key.size() < 8) return std::string(key);
    return std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2)) + "." +
           std::string(key.substr(6, 2));
}

std::string sheet_device() { return xbase::pad_bytes(K("식단표"), 20); }

// The setting "z@식단표": model the minimum line count, modelid the check box.
std::pair<int, bool> read_settings() {
    // The answer is one string: the first 20 bytes are the line count, what follows is the check
    // box.
    const std::string v = core::changeconfig("z@", K("식단표"), "", "7", "1");
    const std::string model = v.substr(0, std::min<std::size_t>(20, v.size()));
    const std::string modelid = v.size() > 20 ? v.substr(20) : std::string();
    const int lines = static_cast<int>(xbase::parse_val(model));
    return {lines, xbase::parse_val(modelid) != 0};
}

// Writes one field of the setting row that read_settings uses. If lconfig is not open or the row
// is not found, it returns without storing or reporting anything.
void store_setting(std::string_view field, std::string_view value) {
    core::changeconfig("z@", K("식단표"), "", "7", "1");
    Table* lc = areas().find("lconfig");
    if (!lc) return;
    core::use_order(*lc, "lc");
    if (!lc->seek(core::lconfig_key("z@", sheet_device()))) return;
    lc->replace(field, value);
    lc->flush();
}

// Pads with a leading blank, not a zero: 7 gives " 7" and 12 gives "12".
std::string two_chars(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%2d", n);
    return buf;
}

// The name of a work-path tree node, trimmed; empty when missing.
std::string node_name(std::string_view code) {
    Table* lc = areas().find("lconfig");
    if (!lc) return {};
    core::use_order(*lc, "lc");
    // lconfig is shared by alias, so its record position is remembered here and put back after the
    // seek.
    const auto at = lc->recno();
    std::string out;
    if (lc->seek(core::lconfig_key("g ", xbase::pad_bytes(K("작업경로"), 20),
                                   xbase::pad_bytes(code, 5))))
        out = std::string(xbase::trim(lc->str("model")));
    lc->go(at);
    return out;
}

}  // namespace

// The weekday counts from 1 for Sunday, one more than weekday_index gives. A short date or a
// weekday outside 1 to 7 yields an empty cell.
std::string header_cell(std::string_view date, int weekday) {
    static const char* names[] = {"일", "월", "화", "수", "목", "금", "토"};
    if (date.size() < 8 || weekday < 1 || weekday > 7) return {};
    return std::string(date.substr(4, 2)) + " / " + std::string(date.substr(6, 2)) + " (" +
           K(names[weekday - 1]) + ")";
}

std::vector<std::string> characters(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        // A byte from 0x81 up takes the next byte with it. At the very end of the text there is no
        // next byte, so it stands alone and substr stays within the text.
        const std::size_t n = static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
        out.emplace_back(s.substr(i, n));
        i += n;
    }
    return out;
}

Sheet build_sheet(Table& plans, const SheetLayout& layout) {
    Sheet sheet;
    const auto first = day_of(layout.first);
    const auto last = day_of(layout.last);
    // An unreadable or reversed range gives a sheet without rows, which callers must expect. Past
    // this point first <= last, so the loop below makes at least one week.
    if (!first || !last || *last < *first) return sheet;
    core::use_order(plans, "sfdbf1");
    const std::string code = xbase::pad_bytes(layout.code, 5);

    struct Block {
        std::string code;
        double colour = 0;
        std::string filter;  // first four bytes the rows' id2 must agree with; empty: all
    };
    std::vector<Block> blocks;
    if (layout.combined() && layout.tabs >= 2) {
        // Tab 1 is passed over, and the cap of 10 keeps k - 1 inside the tab arrays. With tabs = 4
        // there are three blocks, for tabs 2, 3 and 4.
        for (int k = 2; k <= std::min(layout.tabs, 10); ++k) {
            const std::string tab =
                xbase::pad_bytes(layout.tab_codes[static_cast<std::size_t>(k - 1)], 5);
            // The filter is the first four bytes of the tab code, so a dish whose id2 differs just
            // in the fifth byte still lands in this block.
            blocks.push_back(
                {tab, layout.tab_colours[static_cast<std::size_t>(k - 1)], tab.substr(0, 4)});
        }
    } else {
        // On a plain path a single block takes the dishes whatever their id2, because an empty
        // filter skips the test.
        blocks.push_back({code, 0, {}});
    }

    // Rows and kinds grow together here, so one index serves both. The returned index is that of
    // the new row.
    auto append = [&](RowKind kind) {
        sheet.rows.emplace_back();
        for (auto& c : sheet.rows.back().cells) c.clear();
        sheet.rows.back().id2 = std::string(5, ' ');
        sheet.kinds.push_back(kind);
        return sheet.rows.size() - 1;
    };
    // Appends rows until index `at` exists, then gives code and colour to that row alone. Rows
    // created on the way keep a blank code until the caller stamps them too.
    auto block_row = [&](std::size_t at, const Block& b) {
        while (sheet.rows.size() <= at) append(RowKind::block);
        sheet.rows[at].id2 = b.code;
        sheet.rows[at].gcolor = b.colour;
    };

    // Steps back to the Sunday on or before the first day. For 2003.05.07, a Wednesday with index
    // 3, that is 2003.05.04.
    Days sunday = *first - std::chrono::days{weekday_index(*first)};
    while (true) {
        // The week's header row.
        const std::size_t header = append(RowKind::header);
        sheet.rows[header].gcolor = header_colour;
        // The week is cut to the range, so days outside it keep an empty header cell. In the
        // example the first header fills indexes 3 to 6, from "05 / 07 (수)" on.
        const Days from = std::max(sunday, *first);
        const Days until = std::min(sunday + std::chrono::days{6}, *last);
        for (Days d = from; d <= until; d += std::chrono::days{1})
            sheet.rows[header].cells[static_cast<std::size_t>(weekday_index(d))] =
                header_cell(key_of(d), weekday_index(d) + 1);
        const std::string from_key = key_of(from), until_key = key_of(until);

        for (const Block& b : blocks) {
            // Taken anew for each block: under a header it is the header's index, for a later
            // block the last row of the block before it. Position n then falls on start + n.
            const std::size_t start = sheet.rows.size() - 1;  // the row above the block
            std::size_t lowest = start;
            int count = 0;
            // The plans are searched again for each block and week. Leaving at the first date past
            // the week depends on the date order chosen by use_order above.
            for (plans.seek_near(from_key); !plans.eof(); plans.skip(1)) {
                const std::string date = core::day_key(plans);
                if (date > until_key) break;
                if (date < from_key) continue;
                if (!b.filter.empty() && !plans.str("id2").starts_with(b.filter)) continue;
                const int n = static_cast<int>(xbase::parse_val(plans.str("n")));
                if (n < 1) continue;
                const auto day = day_of(date);
                if (!day) continue;
                // With the header at index 0, position 3 goes to index 3 and block_row also
                // creates rows 1 and 2 if they are not there yet. Another day with position 2 then
                // fills its own cell in row 2.
                const std::size_t at = start + static_cast<std::size_t>(n);
                block_row(at, b);
                // If two matching dishes share a date and position, the one read later replaces
                // the earlier.
                sheet.rows[at].cells[static_cast<std::size_t>(weekday_index(*day))] =
                    plans.str("menu");
                if (at > lowest) {
                    // Rows skipped by a gap in the positions belong to the block.
                    for (std::size_t r = lowest + 1; r < at; ++r) block_row(r, b);
                    lowest = at;
                    ++count;
                }
            }
            // Adds empty rows below the dishes for short weeks. Dishes at positions 1, 2 and 3
            // with min_lines 7 leave count at 3, so four rows follow; a min_lines of 0 adds none.
            while (count < layout.min_lines) {
                block_row(lowest + 1, b);
                ++lowest;
                ++count;
            }
            // The row was appended as a plain block row. A block that got no rows must be skipped,
            // or start + 1 would lie past the end or on no row of its own.
            if (lowest > start) sheet.kinds[start + 1] = RowKind::block_first;
        }
        sunday += std::chrono::days{7};
        // Stops once the next Sunday lies past the last day. A range ending on Tuesday 2003.05.13
        // gets the week of 05.11 and stops at 05.18.
        if (sunday > *last) break;
    }
    return sheet;
}

// Walks the rows once and carries the letters of the current block along. A header or a new block
// drops letters not yet used, so a name longer than its block is cut short and never runs into the
// next.
std::vector<std::string> row_marks(const Sheet& sheet, bool combined) {
    std::vector<std::string> marks(sheet.rows.size());
    std::vector<std::string> letters;
    std::size_t next = 0;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        switch (sheet.kinds[r]) {
            case RowKind::header:
                marks[r] = "@";
                letters.clear();
                break;
            case RowKind::block_first:
                marks[r] = sheet.rows[r].id2;
                letters.clear();
                // A three-character name thus marks the three rows below the code row; further
                // rows of the block stay blank.
                next = 0;
                if (combined) {
                    letters = characters(node_name(sheet.rows[r].id2));
                    // A one-character name writes nothing.
                    if (letters.size() < 2) letters.clear();
                }
                break;
            case RowKind::block:
                if (next < letters.size()) marks[r] = letters[next++];
                break;
        }
    }
    return marks;
}

// ---- The screen

MenuSheetScreen::MenuSheetScreen(std::string caption_in) : caption(std::move(caption_in)) {
    auto& g = core::g();
    layout_.first = trimmed_key(g.tymd(1));
    layout_.last = trimmed_key(g.tymd(7));
    layout_.code = xbase::pad_bytes(core::text_of(g.tdata(7)), 5);
    layout_.tabs = std::max(1, static_cast<int>(number_of(g.pdata(1, 1))));

    // Taken before the try block: if this fails there is no slot to give back.
    slot_ = core::olist_take_slot("menu");
    try {
        const fs::path path = core::slot_table("menu", slot_);
        alias_ = core::slot_name("menu", slot_);
        // Closes a table still open under this alias before the exclusive open, which zap needs.
        areas().close(alias_);
        Table& t = areas().use(path.parent_path(), path.filename().string(), alias_,
                               xbase::OpenMode::exclusive);
        t.zap();
        if (!areas().used("sfdbf1"))
            areas().use(platform::host_path(g.tdir(2)), "sfdbf1", "sfdbf1", xbase::OpenMode::shared,
                        "sfdbf1");
        // sfddate51: settings, title and approval boxes.
        const auto [lines, check] = read_settings();
        layout_.min_lines = lines;
        check_ = check;
        heading = sfddate51(5, layout_.code, K("식 단 표"));
        days_ = working_days(layout_.code);
        init2();
        place = place_text(layout_.code);
        first_box = dotted(layout_.first);
        last_box = dotted(layout_.last);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the table and the
        // slot are given back here.
        areas().close(alias_);
        core::olist_free_slot("menu", slot_);
        closed_ = true;
        throw;
    }
}

// After an explicit close nothing is left to do. Otherwise -1 for both coordinates leaves the
// stored window position alone, and errors are caught because they must not leave a destructor.
MenuSheetScreen::~MenuSheetScreen() {
    if (closed_) return;
    try {
        close(-1, -1);
    } catch (const std::exception&) {
        // Destroyed without its closing (the program ends): nothing to report to.
    }
}

Table& MenuSheetScreen::table() const { return areas().get(alias_); }

// Moves tabs 1 to 10 into arrays counted from 0. The number of tabs is not read again; it stays as
// the constructor found it.
void MenuSheetScreen::read_tabs() {
    auto& g = core::g();
    for (std::size_t k = 1; k <= 10; ++k) {
        layout_.tab_codes[k - 1] = xbase::pad_bytes(core::text_of(g.pdata(2, k)), 5);
        layout_.tab_colours[k - 1] = number_of(g.pdata(3, k));
    }
}

// Appends to the scratch table, so that must be empty beforehand; the constructor and rebuild()
// both zap it first. Empty cells are skipped, as a blank record already has them blank.
void MenuSheetScreen::init2() {
    read_tabs();
    sheet_ = build_sheet(areas().get("sfdbf1"), layout_);
    Table& t = table();
    for (const SheetRow& row : sheet_.rows) {
        t.append_blank();
        for (std::size_t k = 0; k < 7; ++k)
            if (!row.cells[k].empty()) t.replace(sheet_fields[k], row.cells[k]);
        t.replace("id2", row.id2);
        t.replace("gcolor", row.gcolor);
    }
    t.flush();
    t.go_top();
    // The week-date object is left on the last week built.
    if (!sheet_.rows.empty() && layout_.last.size() >= 8) {
        auto& g = core::g();
        g.ymd(1) = layout_.last.substr(0, 4);
        g.ymd(2) = layout_.last.substr(4, 2);
        g.ymd(3) = layout_.last.substr(6, 2);
        core::ymdc().lymdc2();
    }
}

// Discards the edits made in the cells. Without the zap, init2 would add a second sheet below the
// first and records would no longer match sheet_.
void MenuSheetScreen::rebuild() {
    table().zap();
    init2();
}

int MenuSheetScreen::row_count() const { return static_cast<int>(table().record_count()); }

// Row and weekday are not checked here, so the caller must keep the weekday within 1 to 7. Reading
// moves the table's current record, although the method is const.
std::string MenuSheetScreen::cell(int row, int weekday) const {
    Table& t = table();
    t.go(static_cast<std::uint32_t>(row));
    return t.str(sheet_fields[weekday - 1]);
}

// Changes the scratch table and not sheet_, so sheet() still returns the text as built while print
// and export take the edited one.
void MenuSheetScreen::set_cell(int row, int weekday, std::string_view text) {
    Table& t = table();
    t.go(static_cast<std::uint32_t>(row));
    t.replace(sheet_fields[weekday - 1], text);
    t.flush();
}

std::string MenuSheetScreen::row_code(int row) const {
    Table& t = table();
    t.go(static_cast<std::uint32_t>(row));
    return t.str("id2");
}

double MenuSheetScreen::row_colour(int row) const {
    Table& t = table();
    t.go(static_cast<std::uint32_t>(row));
    return t.num("gcolor");
}

void MenuSheetScreen::set_days(int days) {
    days_ = days;
    store_working_days(layout_.code, days);
}

void MenuSheetScreen::set_check(bool on) {
    check_ = on;
    store_setting("modelid", on ? "1" : "0");
}

void MenuSheetScreen::set_min_lines(int n) {
    // The limit keeps the stored text at two characters: 120 is kept as 99. The sheet on screen
    // stays as it is until rebuild().
    layout_.min_lines = std::clamp(n, 0, 99);
    store_setting("model", two_chars(layout_.min_lines));
}

// ---- Print

std::string MenuSheetScreen::report_name() const {
    return days_ == 7 ? "mprint7" : days_ == 6 ? "mprint6" : "mprint";
}

// The values are told apart by position alone, so their order must be kept. The two flags at the
// end travel as "1" or "0".
printrunner::JobHeader MenuSheetScreen::job_header(std::string_view mode) const {
    printrunner::JobHeader h;
    h.report = report_name();
    h.mode = std::string(mode);
    h.title = {core::g().ldata(1)};
    h.line(1) = {heading.title,      heading.boxes[0],
                 heading.boxes[1],   heading.boxes[2],
                 heading.boxes[3],   place,
                 first_box,          last_box,
                 check_ ? "1" : "0", layout_.combined() ? "1" : "0"};
    return h;
}

bool MenuSheetScreen::print(std::string_view mode, const PrintRoute& route) {
    auto write_rows = [this](const fs::path& dbf) {
        const std::vector<std::string> marks = row_marks(sheet_, layout_.combined());
        Table& s = table();
        write_job_rows(s, dbf, [&](Table& out, std::uint32_t r, std::uint32_t) {
            for (const char* f : sheet_fields) out.replace(f, s.str(f));
            // r counts records from 1 and marks from 0. The mark takes the place of the code in
            // the handed-over table, and a record without a mark gets a blank.
            out.replace("id2", r - 1 < marks.size() ? marks[r - 1] : std::string());
            out.replace("gcolor", s.num("gcolor"));
        });
        s.go_top();
    };
    return hand_over_print(job_header(mode), write_rows, route);
}

// ---- Export

std::string MenuSheetScreen::export_text() const {
    std::vector<std::string> lines;
    // Seven working days give option 3, six give 2 and any other number 1, the same split as in
    // report_name().
    const int option = days_ == 7 ? 3 : days_ == 6 ? 2 : 1;
    lines.push_back("menusheet," + core::g().ldata(1) + "," + place + "," + first_box + "," +
                    last_box + "," + std::to_string(option) + "," + two_chars(layout_.min_lines));
    Table& s = table();
    const std::uint32_t n = s.record_count();
    for (std::uint32_t r = 1; r <= n; ++r) {
        s.go(r);
        // A line is a blank, the seven trimmed cells each followed by ", ", and the row's code.
        // The code comes from the table, so the print marks do not appear here.
        std::string line = " ";
        for (const char* f : sheet_fields) line += std::string(xbase::trim(s.str(f))) + ", ";
        line += s.str("id2");
        lines.push_back(line);
    }
    s.go_top();
    return cr_lf(lines);
}

fs::path MenuSheetScreen::export_sheet() {
    const fs::path file = datastore::write_excel_file("menusht.txt", export_text());
    datastore::open_workbook("menusht");
    return file;
}

// ---- Closing

void MenuSheetScreen::close(int left, int top) {
    if (closed_) return;
    // Set before the work starts, so that if a step below throws, the destructor does not run the
    // closing a second time.
    closed_ = true;
    try {
        if (left >= 0 && top >= 0) datastore::store_window_position("mprint", {left, top});
    } catch (...) {
        // The sheet, the slot and the mark go all the same.
        if (Table* t = areas().find(alias_)) t->zap();
        areas().close(alias_);
        core::olist_free_slot("menu", slot_);
        core::olist_mark("mprt", 0);
        throw;
    }
    // The table is emptied while still open and closed before its slot is freed, so that the next
    // holder of the slot does not meet it open.
    if (Table* t = areas().find(alias_)) t->zap();
    areas().close(alias_);
    core::olist_free_slot("menu", slot_);
    core::olist_mark("mprt", 0);
}

}  // namespace mealreports
