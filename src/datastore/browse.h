#pragma once

// The table browser's logic, apart from its form (ui/lbrowse.*): the rows
// in view over an engine cursor, the typed filter conditions, the Shift
// range, the merge of missing rows, the copy through the staging table and
// the browser's session (which table, which mode, what stays open).
// Texts are CP949 bytes like every stored text.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace datastore {

namespace fs = std::filesystem;

// Registers the browser's opener (core::screen::lbrowse) in the screen
// registry; called once at start-up.
void register_lbrowse_screen();

// ---------------------------------------------------------------- rows in view

// Maps the rows of a grid to the records of a table in its current order,
// reading only the rows asked for. Without a filter, and with deleted rows
// visible, every record is a row, so the count is known at once and a row
// is reached by skipping from the nearest known position; only a bounded
// window of positions is kept, so memory does not grow with the table.
// With a filter (or deleted rows hidden) rows are found as the grid asks for
// more, and the count is known once the end was reached.
class BrowseCursor {
public:
    explicit BrowseCursor(xbase::Table& table, std::size_t window = 4096);

    // Forget every position: after a change of order, filter or rows.
    void reset();
    // Whether a filter is set on the table (the cursor cannot see it).
    void set_filtered(bool filtered) {
        filtered_ = filtered;
        reset();
    }
    xbase::Table& table() const { return table_; }

    bool count_known() const { return exact_ || at_end_; }
    // Rows known so far: the whole count when count_known().
    std::size_t rows() const;
    // Finds up to n further rows (filtered mode); the number found.
    std::size_t fetch_more(std::size_t n);
    // The record of a row; 0 past the last row. Moves the table's cursor.
    std::uint32_t recno_at(std::size_t row);
    // The row of a record that is visible in the current order, found near
    // `hint` first; -1 when it is not a row. In an index order a record far
    // from every known row gets a row estimated from its key, so that a seek
    // does not read half the table; the rows around it follow it exactly.
    long row_of(std::uint32_t recno, std::size_t hint = 0);
    // Whether the rows are counted from the top or the bottom (not from an
    // estimated row).
    bool rows_exact() const { return exact_rows_; }
    // True once after an estimated row met the top or the bottom and every
    // row moved by the correction: the grid must read its rows again.
    bool take_shift();
    // The row of a record among the rows at hand, without reading; -1 when
    // it is not at hand.
    long known_row(std::uint32_t recno) const;

private:
    bool record_order() const;
    void fill_window_at(std::size_t row);
    std::uint32_t window_recno(std::size_t row);  // recno_at in an index order
    // Steps in the current order, stopping at either end; the steps made.
    long walk(long steps);
    void seat(std::uint32_t recno, std::size_t row);
    void correct(std::uint32_t end_recno, bool at_top);
    std::size_t estimate(std::uint32_t recno);

    xbase::Table& table_;
    std::size_t window_;
    bool filtered_ = false;
    bool exact_ = true;
    std::uint32_t count_ = 0;
    // Exact mode in an index order: records of rows [first_, first_ + size).
    std::deque<std::uint32_t> window_rows_;
    std::size_t first_ = 0;
    bool exact_rows_ = true;
    bool shifted_ = false;
    // Filtered mode: every row found so far.
    std::vector<std::uint32_t> found_;
    bool at_end_ = false;
};

// ---------------------------------------------------------------- filter

// One filter condition on one field, built from the text of the search box:
// a character field contains the text (at a character boundary), any other
// field equals the text read as a value of its type. A text that is not a
// valid value of its field's type makes a condition that no row meets.
struct FilterCondition {
    enum class Kind { contains, equals, never };
    int field = -1;
    char type = 'C';
    Kind kind = Kind::never;
    std::string bytes;   // contains: the text; equals: D "YYYYMMDD", M the text
    double number = 0;   // equals on N F I Y B
    bool truth = false;  // equals on L
    int decimals = 0;
};

FilterCondition make_condition(const xbase::Table& table, int field, std::string_view text);
bool condition_holds(const FilterCondition& c, const xbase::Table& row);
// Whether `needle` occurs in `text` starting at a character boundary, so
// that an ASCII letter never matches the second byte of a Hangul syllable.
bool contains_text(std::string_view text, std::string_view needle);

// ---------------------------------------------------------------- row operations

// Toggles the deletion mark of every row strictly between the two records
// in the current order, whichever comes first; the two themselves are left.
// The number of rows toggled.
std::size_t toggle_between(xbase::Table& table, std::uint32_t anchor, std::uint32_t end);

// Sets or takes off the deletion mark of `recno` ("삭제", "복구") and writes
// it out.
void mark_row(xbase::Table& table, std::uint32_t recno, bool deleted);
// A click on the mark column: the mark of `recno` turned over.
void toggle_mark(xbase::Table& table, std::uint32_t recno);
// "추가": a blank row appended and written out; its record.
std::uint32_t append_row(xbase::Table& table);

// Copies the current row of `table` to a new last row through the staging
// table: a staging row is appended and filled (a picture field only when it
// holds a value), then a row of `table` from it. The new row's record.
std::uint32_t copy_row(xbase::Table& table, xbase::Table& staging);

struct MergeResult {
    std::size_t read = 0;      // source rows looked at
    std::size_t appended = 0;  // rows written
    std::size_t failed = 0;    // rows whose key or fields could not be taken or written
    bool stopped = false;      // stopped before the source's end
};
// Appends every source row whose key in the target's current order is not in
// the target, copying the target's fields by name (a field the source lacks,
// or whose value cannot be read or does not fit, stays blank; the row is
// written all the same). In record order no key tells rows apart: every row
// is missing. Only the rows the source has when the merge begins are read,
// so a table merged into itself ends. `stop` is asked after each row. The
// source must have as many fields as the target (std::invalid_argument
// otherwise).
MergeResult merge_missing(xbase::Table& target, xbase::Table& source,
                          const std::function<bool()>& stop = {});

// ---------------------------------------------------------------- columns

struct BrowseColumn {
    int field = -1;
    std::string heading;  // CP949
    int width_chars = 0;  // width hint in characters
    bool hidden = false;
};
struct BrowseLayout {
    std::vector<BrowseColumn> columns;
    // Field names for the field chooser (CP949); empty for the price list.
    std::vector<std::string> chooser;
};
// The grid's columns: the price list sfdbf4b1 in path mode has its own eight;
// ldefine in path mode gets wide columns for its two texts; any other table
// one column per field, headed by its name.
BrowseLayout browse_layout(const xbase::Table& table, std::string_view alias, bool path_mode);

// ---------------------------------------------------------------- session

// The base name of a stored or host path: between the last separator and
// the last ".".
std::string base_name(std::string_view path);

// One browser's tables: the browsed table (in the shared work areas under
// its alias) and the staging table tempx\ltemp (its own, exclusive). Makes
// deleted rows visible to the whole program while it lives.
class BrowseSession {
public:
    BrowseSession();
    ~BrowseSession();  // close()
    BrowseSession(const BrowseSession&) = delete;
    BrowseSession& operator=(const BrowseSession&) = delete;

    // Path mode: the stored path of a table, opened shared under its base
    // name, or the table of that alias when the program has it open already.
    void open_path(std::string_view stored_path);
    bool path_mode() const { return path_mode_; }
    bool has_table() const { return !alias_.empty(); }
    const std::string& alias() const { return alias_; }
    xbase::Table& table();  // only with has_table()
    xbase::Table* staging() { return staging_.get(); }
    fs::path staging_path() const;

    // Free mode, "Open" after the dialog gave `host_path` (UTF-8): false,
    // and nothing changed, when it is the staging table. Otherwise the
    // current table is packed and closed, every table of the program closed,
    // and the chosen one opened exclusively under its base name. Raises what
    // opening the new table raises (the old one is closed by then).
    bool open_free(const fs::path& host_path);
    // Free mode with a table: removes the deleted rows. False in path mode.
    bool pack();

    // The filter conditions, all of which must hold. The grid reads from
    // the first row again (the filter's first match is found once, there).
    const std::vector<FilterCondition>& conditions() const { return conditions_; }
    void add_condition(const FilterCondition& c);
    void clear_conditions();
    // The tag as order ("" record order); the first row.
    void set_order(std::string_view tag);
    // Clears the filter, seeks the text near in the current order. False
    // with no order (nothing done).
    bool search(std::string_view text);

    // Closing: deleted rows hidden again, staging closed, the browsed table
    // closed unless the program keeps it open (in path mode: lconfig,
    // ldefine, sfdbf4b1 and names ending in "5a"), which gets its order back
    // and loses the filter. Safe to call twice.
    void close();
    // Whether a path-mode table of that alias stays open after the browser.
    static bool kept_open(std::string_view alias);

private:
    void make_staging();
    void close_staging();
    void apply_filter();

    std::string alias_;
    bool path_mode_ = false;
    bool closed_ = false;
    std::string saved_order_;
    std::unique_ptr<xbase::Table> staging_;
    std::vector<FilterCondition> conditions_;
};

}  // namespace datastore
