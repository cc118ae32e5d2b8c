/*
 * Turns an open table into numbered rows for a grid and carries out the work on those rows:
 * filtering, searching, delete marks, appending, copying and merging. BrowseCursor maps rows to
 * record numbers in one of three ways: by arithmetic in record order, through a sliding window
 * under an index order, or through a list built by scanning when some records may be skipped.
 * BrowseSession opens the table in the global work areas, keeps a staging table for it and
 * restores shared settings on close. Many cursor calls move the table's current record, so a
 * caller must not count on it staying put.
 */
#include "datastore/browse.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace datastore {

namespace {

// The cast to unsigned char matters: CP949 lead bytes are negative in a signed char, and
// std::tolower is undefined for such values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips spaces and tabs from both ends. The result is a view into the caller's bytes, so it must
// not outlive them.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A plain decimal number: optional sign, digits, optional point and digits.
bool parse_number(std::string_view s, double& out) {
    // The text is checked by hand before std::stod sees it, because stod alone would also take
    // "1e5", "inf" or hexadecimal, and would ignore trailing letters. ".5" and "5." pass; "-" and
    // "." fail for want of a digit. On failure `out` is left untouched.
    s = trim(s);
    if (s.empty()) return false;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false, point = false;
    for (std::size_t j = i; j < s.size(); ++j) {
        if (std::isdigit(static_cast<unsigned char>(s[j])))
            digits = true;
        else if (s[j] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits) return false;
    out = std::stod(std::string(s));
    return true;
}

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "YYYYMMDD" or "YYYY-MM-DD" ("." and "/" separate as well), a real day.
bool parse_date(std::string_view s, std::string& out) {
    // The result is the eight-digit form, which condition_holds compares directly with a date
    // field's text. "2024-02-29" gives "20240229", as February has 28 + 1 days that year;
    // "2023-02-29" is refused.
    s = trim(s);
    std::string digits;
    if (s.size() == 8) {
        digits = std::string(s);
    } else if (s.size() == 10 && s[4] == s[7] && (s[4] == '-' || s[4] == '.' || s[4] == '/')) {
        digits =
            std::string(s.substr(0, 4)) + std::string(s.substr(5, 2)) + std::string(s.substr(8, 2));
    } else {
        return false;
    }
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const int y = std::stoi(digits.substr(0, 4));
    const int m = std::stoi(digits.substr(4, 2));
    const int d = std::stoi(digits.substr(6, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    if (d > days[m - 1] + (m == 2 && leap(y) ? 1 : 0)) return false;
    out = digits;
    return true;
}

// Turns a value into a whole number of its last decimal place, so that two doubles are compared as
// the field shows them: with 2 decimals, 0.1 + 0.2 and 0.3 both become 30.
long long scaled(double v, int decimals) { return std::llround(v * std::pow(10.0, decimals)); }

}  // namespace

// ---------------------------------------------------------------- BrowseCursor

BrowseCursor::BrowseCursor(xbase::Table& table, std::size_t window)
    : table_(table), window_(std::max<std::size_t>(window, 64)) {
    // reset() reads the global deleted-row setting, so BrowseSession, which changes that setting,
    // has to exist before the cursor is made.
    reset();
}

// Forgets every row position known so far. Positions belong to one order, one filter and one
// deleted-row setting, and the choice between counted and scanned rows (exact_) is made here, so a
// change of any of these needs another reset.
void BrowseCursor::reset() {
    window_rows_.clear();
    first_ = 0;
    exact_rows_ = true;
    shifted_ = false;
    found_.clear();
    at_end_ = false;
    count_ = table_.record_count();
    // Deleted rows shown and no filter: every record is a row.
    exact_ = !xbase::deleted_hidden() && !filtered_;
}

// In record order row n is simply record n + 1; recno_at, known_row and row_of use this shortcut
// and need no window.
bool BrowseCursor::record_order() const { return table_.order().empty(); }

// When rows are scanned, this is the number found so far and grows with fetch_more; it is the
// final total only once at_end_ is set.
std::size_t BrowseCursor::rows() const { return exact_ ? count_ : found_.size(); }

// Finds up to n further rows for the scanned mode and returns how many it got; 0 means the end was
// reached earlier or the rows are counted.
std::size_t BrowseCursor::fetch_more(std::size_t n) {
    if (exact_ || at_end_) return 0;
    if (found_.empty())
        table_.go_top();
    else {
        // Other calls may have moved the table since the last batch, so the scan resumes from the
        // last record found and not from the current one.
        table_.go(found_.back());
        table_.skip(1);
    }
    std::size_t got = 0;
    while (got < n && !table_.eof()) {
        found_.push_back(table_.recno());
        ++got;
        table_.skip(1);
    }
    if (table_.eof()) at_end_ = true;
    return got;
}

// Moves up to `steps` rows, down when positive and up when negative, and returns the signed number
// really made. From the eleventh row, walk(-32) returns -10, with the table at its top; a result
// other than `steps` tells the caller that an end was met.
long BrowseCursor::walk(long steps) {
    long done = 0;
    for (; done < steps; ++done) {
        table_.skip(1);
        if (table_.eof()) return done;
    }
    for (; done > steps; --done) {
        table_.skip(-1);
        if (table_.bof()) return done;
    }
    return done;
}

void BrowseCursor::seat(std::uint32_t recno, std::size_t row) {
    // A window around the record, most of it below, where a grid scrolls.
    // Meeting the top or the bottom on the way tells the exact row.
    table_.go(recno);
    // walk returns a negative count going up, hence the sign change: `back` is how many rows of
    // the window lie above the record. Fewer than 32 means the top was met.
    const long back = -walk(-32);
    const bool top = back < 32;
    std::deque<std::uint32_t> rows;
    for (std::size_t i = 0; i < 256 && !table_.eof(); ++i) {
        rows.push_back(table_.recno());
        table_.skip(1);
    }
    // Reaching the end while filling means the last row is in the window, so its first row can be
    // counted back from count_: with 1000 records and 150 rows read, first_ is 850.
    const bool bottom = table_.eof();
    window_rows_ = std::move(rows);
    const std::size_t size = window_rows_.size();
    if (top) {
        first_ = 0;
        exact_rows_ = true;
    } else if (bottom) {
        first_ = count_ - size;
        exact_rows_ = true;
    } else {
        // Neither end was met, so the window touches neither the first nor
        // the last row.
        first_ = row >= static_cast<std::size_t>(back) ? row - static_cast<std::size_t>(back) : 0;
        if (count_ > size + 1) first_ = std::clamp<std::size_t>(first_, 1, count_ - size - 1);
    }
}

// `end_recno` has to be the true first or last record of the order; the whole numbering is rebuilt
// from it. The flag stays set until take_shift collects it.
void BrowseCursor::correct(std::uint32_t end_recno, bool at_top) {
    // An estimated row met the top or the bottom: from now on the rows are
    // counted from there, and the grid is told that they moved.
    seat(end_recno, at_top ? 0 : count_ - 1);
    exact_rows_ = true;
    shifted_ = true;
}

// Returns a guessed row between 0 and count_ - 1. With keys "10" first, "90" last and "50" sought,
// the values read 0.1, 0.9 and 0.5, so the fraction is 0.5 and 1001 records give row 500. Needs at
// least one record.
std::size_t BrowseCursor::estimate(std::uint32_t recno) {
    // The record's key between the first and the last key, each read as a
    // number of its first bytes; a byte where all three keys hold a digit
    // counts as a decimal digit, so that dates and codes spread evenly.
    try {
        table_.go_top();
        const std::string lo = table_.key_of(table_);
        table_.go_bottom();
        const std::string hi = table_.key_of(table_);
        table_.go(recno);
        const std::string at = table_.key_of(table_);
        auto byte = [](const std::string& k, std::size_t i) {
            return i < k.size() ? static_cast<unsigned char>(k[i]) : 0;
        };
        double v_lo = 0, v_hi = 0, v_at = 0, scale = 1;
        for (std::size_t i = 0; i < 12; ++i) {
            // Bytes past a key's end count as 0. The radix is chosen for the three keys together,
            // so their values stay comparable even where a position mixes digits and letters.
            const int a = byte(lo, i), b = byte(hi, i), c = byte(at, i);
            const bool digits = std::isdigit(a) && std::isdigit(b) && std::isdigit(c);
            const double radix = digits ? 10 : 256;
            const int base = digits ? '0' : 0;
            scale /= radix;
            v_lo += scale * (a - base);
            v_hi += scale * (b - base);
            v_at += scale * (c - base);
        }
        // When the last key does not read higher than the first, as with equal keys or keys that
        // run downwards, there is nothing to interpolate and the middle row is taken.
        if (v_hi <= v_lo) return count_ / 2;
        const double f = std::clamp((v_at - v_lo) / (v_hi - v_lo), 0.0, 1.0);
        return static_cast<std::size_t>(f * static_cast<double>(count_ - 1));
    } catch (const std::exception&) {
        return count_ / 2;
    }
}

// Needs row < count_, which recno_at has checked. Afterwards the window normally holds the row,
// but when the walk met an end too early it is seated at that end instead, and window_recno then
// has to check again.
void BrowseCursor::fill_window_at(std::size_t row) {
    // Stand on `row` from the nearest known position: the top, the bottom
    // (while the rows are counted exactly) or the window's edges.
    struct From {
        std::size_t row;
        int kind;  // 0 top, 1 bottom, 2 a known record
        std::uint32_t recno;
    };
    std::vector<From> from;
    // While the window's rows are estimates, the true top and bottom are not offered as starting
    // points: their row numbers come from another count, and distances measured from them would
    // not match the window's numbering.
    if (exact_rows_ || window_rows_.empty()) {
        from.push_back({0, 0, 0});
        from.push_back({count_ - 1, 1, 0});
    }
    if (!window_rows_.empty()) {
        from.push_back({first_, 2, window_rows_.front()});
        from.push_back({first_ + window_rows_.size() - 1, 2, window_rows_.back()});
    }
    auto dist = [row](std::size_t r) { return r > row ? r - row : row - r; };
    // On equal distance the first candidate wins, so the top is preferred to the bottom, and both
    // to the window's edges.
    const From best =
        *std::min_element(from.begin(), from.end(),
                          [&](const From& a, const From& b) { return dist(a.row) < dist(b.row); });
    if (best.kind == 0) {
        // Starting from a real end makes the numbering exact again, so the old window is dropped.
        window_rows_.clear();
        exact_rows_ = true;
        table_.go_top();
    } else if (best.kind == 1) {
        window_rows_.clear();
        exact_rows_ = true;
        table_.go_bottom();
    } else {
        table_.go(best.recno);
    }
    // Signed distance to go: row 4990 from a window edge at row 5000 gives -10, ten rows up.
    const long want = static_cast<long>(row) - static_cast<long>(best.row);
    const long went = walk(want);
    if (went != want) {
        // Running past the end leaves the table on no record, so it is brought back to the last
        // one before its number is read. Running past the top relies on the table still standing
        // on its first record.
        if (want > 0) table_.go_bottom();  // walked off the end: the last row
        correct(table_.recno(), want < 0);
        return;
    }
    seat(table_.recno(), row);
}

// Returns the record number shown in a row. 0 means that there is no such row, or that the
// numbering has just moved; in the second case take_shift() returns true and the caller has to
// read its rows again.
std::uint32_t BrowseCursor::recno_at(std::size_t row) {
    if (!exact_) {
        while (row >= found_.size() && !at_end_) fetch_more(256);
        return row < found_.size() ? found_[row] : 0;
    }
    // Records may have been appended since the last call, so the count is refreshed before the
    // range check.
    if (table_.record_count() != count_) count_ = table_.record_count();
    if (row >= count_) return 0;
    if (record_order()) return static_cast<std::uint32_t>(row + 1);
    const std::uint32_t r = window_recno(row);
    if (exact_rows_ || window_rows_.empty() || r == 0) return r;
    // Estimated rows that reach the first or the last row without meeting
    // that end of the table make room: the rows move and are read again.
    if (first_ == 0) {
        // The window claims row 0 by estimate. One step up tests it: meeting the top proves the
        // numbering right, otherwise there are records above that have no row numbers yet.
        table_.go(window_rows_.front());
        table_.skip(-1);
        if (table_.bof()) {
            exact_rows_ = true;
            return r;
        }
        // Makes up to 1024 rows of room above, but not so many that the window would pass the last
        // row. With 10000 records and 256 in the window, first_ goes from 0 to 1024; with 900
        // records it goes to 644.
        const std::size_t room = std::min<std::size_t>(1024, count_ - window_rows_.size());
        if (room == 0) return r;
        first_ = room;
        shifted_ = true;
        return 0;
    }
    if (first_ + window_rows_.size() == count_) {
        // The same test at the other end: if a record follows the window's last one, the window
        // moves up by up to 1024 rows, though not above row 0.
        table_.go(window_rows_.back());
        table_.skip(1);
        if (table_.eof()) {
            exact_rows_ = true;
            return r;
        }
        const std::size_t room = std::min<std::size_t>(1024, first_);
        if (room == 0) return r;
        first_ -= room;
        shifted_ = true;
        return 0;
    }
    return r;
}

// Looks a row up in the window, growing it by one record when the row adjoins an edge, and
// rebuilding it through fill_window_at otherwise. Returns 0 when an end of the table was met where
// the numbering still expected rows.
std::uint32_t BrowseCursor::window_recno(std::size_t row) {
    const std::size_t end = first_ + window_rows_.size();
    if (!window_rows_.empty() && row >= first_ && row < end) return window_rows_[row - first_];
    if (!window_rows_.empty() && row == end) {
        // Scrolling down one row: extend the window, dropping its top.
        table_.go(window_rows_.back());
        table_.skip(1);
        if (table_.eof()) {
            correct(window_rows_.back(), false);
            return 0;
        }
        window_rows_.push_back(table_.recno());
        if (window_rows_.size() > window_) {
            window_rows_.pop_front();
            // Dropping the front record moves the window's first row on by one; first_ must stay
            // the row number of window_rows_.front().
            ++first_;
        }
        return window_rows_.back();
    }
    if (!window_rows_.empty() && row + 1 == first_) {
        table_.go(window_rows_.front());
        table_.skip(-1);
        if (table_.bof()) {
            correct(window_rows_.front(), true);
            return 0;
        }
        window_rows_.push_front(table_.recno());
        --first_;
        if (window_rows_.size() > window_) window_rows_.pop_back();
        return window_rows_.front();
    }
    // A jump away from the window. The range check after it is needed because a correction may
    // have placed the window elsewhere.
    fill_window_at(row);
    if (row >= first_ && row < first_ + window_rows_.size()) return window_rows_[row - first_];
    return 0;
}

// Answers from what is already loaded and does not move the table. -1 therefore means "not known
// yet" as well as "no such row"; row_of is the call that goes looking.
long BrowseCursor::known_row(std::uint32_t recno) const {
    if (recno == 0) return -1;
    if (!exact_) {
        auto it = std::find(found_.begin(), found_.end(), recno);
        return it == found_.end() ? -1 : static_cast<long>(it - found_.begin());
    }
    if (record_order()) return recno <= count_ ? static_cast<long>(recno - 1) : -1;
    for (std::size_t i = 0; i < window_rows_.size(); ++i)
        if (window_rows_[i] == recno) return static_cast<long>(first_ + i);
    return -1;
}

// Reads the flag and clears it, so one move of the rows is reported once.
bool BrowseCursor::take_shift() {
    const bool s = shifted_;
    shifted_ = false;
    return s;
}

// Finds a record's row by trying ever costlier ways: the loaded window, the rows around the hint,
// then an estimate from the key. `hint` is the row where the record is expected. Returns -1 for
// record 0, for a number past the last record, and in scanned mode for a record that is not among
// the rows.
long BrowseCursor::row_of(std::uint32_t recno, std::size_t hint) {
    if (recno == 0) return -1;
    if (!exact_) {
        for (;;) {
            auto it = std::find(found_.begin(), found_.end(), recno);
            if (it != found_.end()) return static_cast<long>(it - found_.begin());
            if (at_end_ || fetch_more(4096) == 0) return -1;
        }
    }
    count_ = table_.record_count();
    if (recno > count_) return -1;
    if (record_order()) return static_cast<long>(recno - 1);
    auto in_window = [&]() -> long {
        for (std::size_t i = 0; i < window_rows_.size(); ++i)
            if (window_rows_[i] == recno) return static_cast<long>(first_ + i);
        return -1;
    };
    if (long r = in_window(); r >= 0) return r;
    // Near the hint (a copied row lands just after its original).
    if (hint < count_ && recno_at(hint) != 0) {
        if (long r = in_window(); r >= 0) return r;
        const std::uint32_t at = recno_at(hint);
        for (int dir : {1, -1}) {
            table_.go(at);
            for (long i = 1; i <= 256; ++i) {
                table_.skip(dir);
                if (table_.eof() || table_.bof()) break;
                if (table_.recno() == recno) {
                    // The distance walked gives the row: found 3 steps below hint 200 it is row
                    // 203, 3 steps above it is 197.
                    const std::size_t row = dir > 0 ? hint + i : hint - i;
                    seat(recno, row);
                    return static_cast<long>(row);
                }
            }
        }
    }
    // Far away: counting the rows before it would read half the table, so
    // its row is estimated from its key; reaching the top or the bottom
    // later counts it right.
    const std::size_t guess = estimate(recno);
    // Must come before seat(), which sets the flag to true again when it meets the top or the
    // bottom on the way.
    exact_rows_ = false;
    seat(recno, guess);
    // seat() may have placed the window elsewhere than the guess asked, at an end of the table for
    // instance, so the row is read back from the window.
    if (long r = in_window(); r >= 0) return r;
    return static_cast<long>(guess);
}

// ---------------------------------------------------------------- filter

bool contains_text(std::string_view text, std::string_view needle) {
    // Looks for the needle at character boundaries, which a plain byte search cannot do in CP949.
    // In the bytes B0 A1 B0 A2 the needle A1 B0 is found by find() at offset 1, but the loop
    // visits offsets 0 and 2 and rejects it. An empty needle matches any text.
    if (needle.empty()) return true;
    if (text.find(needle) == std::string_view::npos) return false;
    for (std::size_t i = 0; i + needle.size() <= text.size();) {
        if (text.compare(i, needle.size(), needle) == 0) return true;
        // A lead byte starts a character of two bytes.
        i += static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
    }
    return false;
}

// Turns typed text into a condition suited to the field's type. Text that does not parse as that
// type, or a field number out of range, leaves `kind` as FilterCondition sets it initially.
FilterCondition make_condition(const xbase::Table& table, int field, std::string_view text) {
    FilterCondition c;
    c.field = field;
    if (field < 0 || field >= static_cast<int>(table.fields().size())) return c;
    const auto& f = table.field(field);
    c.type = f.type;
    c.decimals = f.decimals;
    text = trim(text);
    switch (f.type) {
        case 'C':
            c.kind = FilterCondition::Kind::contains;
            c.bytes = std::string(text);
            break;
        case 'M':
            c.kind = FilterCondition::Kind::equals;
            c.bytes = std::string(text);
            break;
        case 'N':
        case 'F':
        case 'I':
        case 'Y':
        case 'B':
            if (parse_number(text, c.number)) c.kind = FilterCondition::Kind::equals;
            // These types are compared at a fixed precision whatever the field says: currency at 4
            // decimals, integers at 0.
            if (f.type == 'Y') c.decimals = 4;
            if (f.type == 'I') c.decimals = 0;
            if (f.type == 'B') c.decimals = std::max(f.decimals, 0);
            break;
        case 'D':
            if (parse_date(text, c.bytes)) c.kind = FilterCondition::Kind::equals;
            break;
        case 'L': {
            const std::string t = lower(text);
            if (t == "t" || t == "y" || t == ".t." || t == ".y.") {
                c.kind = FilterCondition::Kind::equals;
                c.truth = true;
            } else if (t == "f" || t == "n" || t == ".f." || t == ".n.") {
                c.kind = FilterCondition::Kind::equals;
                c.truth = false;
            }
            break;
        }
        default:  // pictures, date-times, binary fields: no typed value to compare
            break;
    }
    return c;
}

// Tests the table's current record. Past the end of the table nothing holds.
bool condition_holds(const FilterCondition& c, const xbase::Table& row) {
    if (c.kind == FilterCondition::Kind::never || row.eof()) return false;
    if (c.kind == FilterCondition::Kind::contains) return contains_text(row.str(c.field), c.bytes);
    switch (c.type) {
        case 'M': {
            const std::string v = row.str(c.field);
            // make_condition trimmed the typed text, so the memo is trimmed too; the whole memo
            // has to match, not a part of it.
            return trim(v) == c.bytes;
        }
        case 'D':
            return row.str(c.field) == c.bytes;
        case 'L':
            return row.logical(c.field) == c.truth;
        default:
            // Both sides are rounded to the condition's decimals, so a value typed as 12.5 matches
            // a stored 12.50.
            return scaled(row.num(c.field), c.decimals) == scaled(c.number, c.decimals);
    }
}

// ---------------------------------------------------------------- row operations

std::size_t toggle_between(xbase::Table& table, std::uint32_t anchor, std::uint32_t end) {
    // Flips the delete mark of the rows strictly between the two records and returns their number;
    // neither end is touched. In the order 5, 9, 2, 7 with anchor 7 and end 5, the walk from 7
    // runs out at once, the one from 5 collects 9 and 2 and meets 7, and 2 is returned.
    if (anchor == end || anchor == 0 || end == 0) return 0;
    // Walk down from both at once: the walk that meets the other record
    // started at the first of the two, and went over the rows in between.
    std::vector<std::uint32_t> from_anchor, from_end;
    // The two walks take turns, so the cost follows the distance between the records and not the
    // length of the table below the lower one.
    std::uint32_t a = anchor, b = end;
    bool a_live = true, b_live = true;
    std::vector<std::uint32_t>* between = nullptr;
    while ((a_live || b_live) && !between) {
        if (a_live) {
            table.go(a);
            table.skip(1);
            if (table.eof())
                a_live = false;
            else if ((a = table.recno()) == end)
                between = &from_anchor;
            else
                from_anchor.push_back(a);
        }
        if (b_live && !between) {
            table.go(b);
            table.skip(1);
            if (table.eof())
                b_live = false;
            else if ((b = table.recno()) == anchor)
                between = &from_end;
            else
                from_end.push_back(b);
        }
    }
    if (!between) return 0;  // one of them is not a row of this order
    // Marks are changed only after the rows have been collected, so the walk cannot be disturbed
    // by its own changes.
    for (std::uint32_t r : *between) {
        table.go(r);
        if (table.deleted())
            table.recall();
        else
            table.remove();
    }
    table.flush();
    table.go(end);
    return between->size();
}

// Sets the mark to the given state whatever it was before, and leaves the table on that record.
void mark_row(xbase::Table& table, std::uint32_t recno, bool deleted) {
    table.go(recno);
    if (deleted)
        table.remove();
    else
        table.recall();
    table.flush();
}

void toggle_mark(xbase::Table& table, std::uint32_t recno) {
    // deleted() speaks of the current record, so the table has to stand on the right one before
    // the argument is worked out.
    table.go(recno);
    mark_row(table, recno, !table.deleted());
}

std::uint32_t append_row(xbase::Table& table) {
    table.append_blank();
    table.flush();
    return table.recno();
}

// Copies the current row to a new one at the end and returns its record number. The values go
// through `staging` because append_blank moves the table off the row being copied. Fields are
// paired by name, and one that staging lacks stays blank in the copy.
std::uint32_t copy_row(xbase::Table& table, xbase::Table& staging) {
    if (table.eof()) throw xbase::Error(xbase::errc::invalid_argument, "no current row to copy");
    staging.append_blank();
    const auto& fields = table.fields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const int to = staging.field_index(fields[i].name);
        if (to < 0) continue;
        const std::string v = table.str(i);
        if (fields[i].type == 'G' && v.empty()) continue;
        staging.replace(to, v);
    }
    staging.flush();
    table.append_blank();
    const std::uint32_t copy = table.recno();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const int from = staging.field_index(fields[i].name);
        if (from < 0) continue;
        if (fields[i].type == 'G' && staging.str(from).empty()) continue;
        table.replace(i, staging.str(from));
    }
    table.flush();
    return copy;
}

// Appends to the target the source rows whose key it does not hold yet; with no order set on the
// target there is no key to compare, and every row read is appended. `stop` is asked after each
// row. Differing field counts throw before anything is written.
MergeResult merge_missing(xbase::Table& target, xbase::Table& source,
                          const std::function<bool()>& stop) {
    if (source.fields().size() != target.fields().size())
        throw std::invalid_argument("the source has another number of fields");
    MergeResult result;
    const bool keyed = !target.order().empty();
    // A key field the source lacks would read as blanks and match nothing:
    // no row of such a source can be matched, so none is written.
    bool key_missing = false;
    if (keyed) {
        // The key expression is cut into words, and a word counts only if it names a target field,
        // so function names drop out. For "yyyy+mm", a source without mm sets key_missing, and its
        // rows are then counted as failed.
        const std::string expr = target.tag_expression(target.order());
        std::string word;
        auto check = [&] {
            if (!word.empty() && target.field_index(word) >= 0 && source.field_index(word) < 0)
                key_missing = true;
            word.clear();
        };
        for (char ch : expr) {
            if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')
                word += ch;
            else
                check();
        }
        check();
    }
    const auto& fields = target.fields();
    std::vector<int> from(fields.size());
    // Fields are paired by name, not by position; -1 marks one the source lacks.
    for (std::size_t i = 0; i < fields.size(); ++i) from[i] = source.field_index(fields[i].name);

    // The rows the source has now: rows the merge appends to the source
    // itself (a table merged into itself) are never read back.
    const std::uint32_t source_rows = source.record_count();
    // One source field's value for the target, read before the row is
    // appended (the source may be the target itself); a value that cannot
    // be read stays out.
    struct Value {
        bool readable = false;
        bool numeric = false;
        double number = 0;
        std::string bytes;
    };
    auto read_field = [&](std::size_t i) {
        Value v;
        const char type = fields[i].type;
        const char stype = source.field(from[i]).type;
        // Numbers pass as numbers when the target is N or F and the source is any numeric type;
        // other pairs pass as text.
        v.numeric = (type == 'N' || type == 'F') &&
                    (stype == 'N' || stype == 'F' || stype == 'I' || stype == 'Y' || stype == 'B');
        try {
            if (v.numeric)
                v.number = source.num(from[i]);
            else
                v.bytes = source.str(from[i]);
            v.readable = true;
        } catch (const std::exception&) {
        }
        return v;
    };
    auto write_field = [&](std::size_t i, const Value& v) {
        if (v.numeric) {
            // Too wide a number would fill the field with '*': it stays blank.
            char text[64];
            // snprintf returns the length the full text would have, even beyond the buffer. 123.45
            // with 2 decimals needs 6 characters, so for a field of width 5 it is left out.
            const int n = std::snprintf(text, sizeof text, "%.*f", fields[i].decimals, v.number);
            if (n < 0 || n > fields[i].width) return;
        }
        try {
            if (v.numeric)
                target.replace(static_cast<int>(i), v.number);
            else
                target.replace(static_cast<int>(i), v.bytes);
        } catch (const std::exception&) {
            // A value that does not fit stays out: the field is left blank.
            try {
                target.replace(static_cast<int>(i), std::string_view());
            } catch (const std::exception&) {
            }
        }
    };
    std::vector<Value> values(fields.size());
    for (source.go_top(); !source.eof(); source.skip(1)) {
        const std::uint32_t at = source.recno();
        // Skipped and not taken as the end: under an index order a newly appended record can come
        // before old ones.
        if (at > source_rows) continue;
        ++result.read;
        bool missing = true;
        bool ok = true;
        if (key_missing) {
            ok = false;
        } else if (keyed) {
            try {
                // target.seek moves the target, and key_of builds the key by the target's order
                // from the source's current row.
                missing = !target.seek(target.key_of(source));
            } catch (const std::exception&) {
                ok = false;  // the key cannot be made from this row
            }
        }
        if (ok && missing) {
            source.go(at);  // the seek moved it when it is the target's own cursor
            // All values are read before append_blank, which would move the current record if
            // source and target share a cursor.
            for (std::size_t i = 0; i < fields.size(); ++i)
                values[i] = from[i] >= 0 ? read_field(i) : Value{};
            bool appended = false;
            try {
                target.append_blank();
                appended = true;
                // A field the source lacks, or whose value does not fit, stays blank.
                for (std::size_t i = 0; i < fields.size(); ++i)
                    if (values[i].readable) write_field(i, values[i]);
            } catch (const std::exception&) {
                // A row already appended counts as appended even if a later field failed, since
                // the record is there; only a failed append counts as a failure.
                if (!appended) ok = false;
            }
            if (appended) ++result.appended;
        }
        if (!ok) ++result.failed;
        // Back to the row being read, as the seek or the append may have moved a shared cursor and
        // the loop's skip(1) starts from here.
        source.go(at);
        if (stop && stop()) {
            // One step on shows whether anything was left: a stop asked for on the last row is
            // reported as a complete run.
            source.skip(1);
            result.stopped = !source.eof() && source.recno() <= source_rows;
            break;
        }
    }
    target.flush();
    return result;
}

// ---------------------------------------------------------------- columns

BrowseLayout browse_layout(const xbase::Table& table, std::string_view alias, bool path_mode) {
    // Chooses the grid's columns and their widths. One table opened by path has a fixed set of
    // columns and leaves the chooser empty; for the others each field except type '0' gets a
    // column and a chooser entry.
    BrowseLayout layout;
    const auto& fields = table.fields();
    const std::string name = lower(alias);
    if (path_mode && name == "sfdbf4b1") {
        static const char* const headings[] = {"yyyy",  "mm",    "dd",   "품명",
                                               "규격1", "규격2", "단위", "단가"};
        static const char* const names[] = {"yyyy", "mm",   "dd",   "foodstuffs",
                                            "std1", "std2", "unit", "input"};
        for (int i = 0; i < 8; ++i) {
            const int f = table.field_index(names[i]);
            // A listed field missing from this table is left out, without a gap.
            if (f < 0) continue;
            layout.columns.push_back({f, i < 3 ? std::string(names[i]) : xbase::K(headings[i]),
                                      std::clamp(fields[f].width, 4, 24), i < 3});
        }
        return layout;
    }
    // ldefine's two texts are long; other columns are capped so that a wide
    // field does not push the rest out of sight.
    const bool wide_texts = path_mode && name == "ldefine";
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const auto& f = fields[i];
        if (f.type == '0') continue;  // the null flags are no field of the user's
        int w = f.type == 'M' || f.type == 'G' ? 12 : f.width;
        // Widths lie between 4 and 30, or up to 60 for ldefine's character fields wider than 40. A
        // field of width 100 gets 60 there and 30 elsewhere; one of width 2 gets 4.
        w = std::clamp(w, 4, wide_texts && f.type == 'C' && f.width > 40 ? 60 : 30);
        layout.columns.push_back({i, lower(f.name), w, false});
        layout.chooser.push_back(lower(f.name));
    }
    return layout;
}

// ---------------------------------------------------------------- session

std::string base_name(std::string_view path) {
    // Gives the name without folder and last extension: "data\a.b.dbf" becomes "a.b". Searching by
    // bytes is sound in CP949, where the second byte of a character is never a slash, a backslash
    // or a point.
    const std::size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

// Shows records marked as deleted. The setting is global and so applies to every table until
// close() turns hiding on again.
BrowseSession::BrowseSession() { xbase::set_deleted_hidden(false); }

BrowseSession::~BrowseSession() {
    try {
        close();
    } catch (...) {
        // A destructor does not throw; close() was called by the form already.
    }
}

// Looked up by alias on each call, so no reference is kept that closing the area would leave
// dangling.
xbase::Table& BrowseSession::table() { return xbase::WorkAreas::global().get(alias_); }

fs::path BrowseSession::staging_path() const {
    return platform::program_folder() / "tempx" / "ltemp.dbf";
}

void BrowseSession::make_staging() {
    // The old staging table has to be closed first, since the new one is written to the same path.
    // It takes its structure from the current table, so alias_ must be set before this is called.
    close_staging();
    const fs::path p = staging_path();
    fs::create_directories(p.parent_path());
    table().copy_structure(p);
    staging_ = xbase::Table::open(p, xbase::OpenMode::exclusive);
}

void BrowseSession::close_staging() { staging_.reset(); }

// Browses a table given by its stored path, using the work area already open under that name if
// there is one.
void BrowseSession::open_path(std::string_view stored_path) {
    path_mode_ = true;
    auto& areas = xbase::WorkAreas::global();
    const std::string alias = base_name(stored_path);
    if (!areas.used(alias)) {
        const fs::path host = platform::host_path(stored_path);
        areas.use(host.parent_path(), host.filename().string(), alias);
    }
    alias_ = alias;
    // Saved before set_order below changes it; close() gives it back to a table that stays open.
    saved_order_ = table().order();
    make_staging();
    const auto tags = table().tags();
    set_order(tags.empty() ? std::string() : tags.front());
}

// Opens a table exclusively as the session's own, after closing every work area. Returns false,
// with nothing changed, when the path is the staging table itself.
bool BrowseSession::open_free(const fs::path& host_path) {
    std::error_code ec;
    // The error_code form does not throw when one of the files does not exist; the result is then
    // false and opening goes on.
    if (fs::equivalent(host_path, staging_path(), ec)) return false;
    auto& areas = xbase::WorkAreas::global();
    if (has_table()) {
        close_staging();
        const std::string old = alias_;
        // Cleared before the pack and the close, so that if either throws, the session no longer
        // names this table.
        alias_.clear();
        conditions_.clear();
        xbase::Table& t = areas.get(old);
        t.set_filter({});
        // Removes the rows marked as deleted for good before the table is left.
        t.pack();
        areas.close(old);
    }
    areas.close_all();
    const std::string alias = base_name(host_path.filename().string());
    areas.use(host_path.parent_path(), host_path.filename().string(), alias,
              xbase::OpenMode::exclusive);
    alias_ = alias;
    path_mode_ = false;
    make_staging();
    const auto tags = table().tags();
    set_order(tags.empty() ? std::string() : tags.front());
    return true;
}

// Only for tables opened by open_free, which holds them exclusively. Packing renumbers the
// records, so record numbers and cursor rows from before are void afterwards.
bool BrowseSession::pack() {
    if (path_mode_ || !has_table()) return false;
    table().pack();
    table().go_top();
    return true;
}

void BrowseSession::apply_filter() {
    xbase::Table& t = table();
    if (conditions_.empty()) {
        t.set_filter({});
    } else {
        // The filter keeps its own copy of the conditions, so it does not depend on the session's
        // list or lifetime. A row has to meet all of them.
        auto all = conditions_;
        t.set_filter([all](const xbase::Table& row) {
            for (const auto& c : all)
                if (!condition_holds(c, row)) return false;
            return true;
        });
    }
}

void BrowseSession::add_condition(const FilterCondition& c) {
    conditions_.push_back(c);
    apply_filter();
}

void BrowseSession::clear_conditions() {
    conditions_.clear();
    apply_filter();
}

// An empty tag means record order.
void BrowseSession::set_order(std::string_view tag) {
    table().set_order(tag);
    table().go_top();
}

// Needs an order, as the text is looked up in its keys. The conditions are dropped first, since a
// filter could hide the record sought. True means that the search was made, not that a match was
// found.
bool BrowseSession::search(std::string_view text) {
    xbase::Table& t = table();
    if (t.order().empty()) return false;
    conditions_.clear();
    t.set_filter({});
    t.go_top();
    t.seek_near(text);
    return true;
}

// Names the tables that close() leaves open after browsing by path: three fixed names and any
// ending in "5a", in either case. The length test keeps size() - 2 from wrapping round on a
// one-letter name.
bool BrowseSession::kept_open(std::string_view alias) {
    const std::string a = lower(alias);
    return a == "lconfig" || a == "ldefine" || a == "sfdbf4b1" ||
           (a.size() >= 2 && a.compare(a.size() - 2, 2, "5a") == 0);
}

void BrowseSession::close() {
    if (closed_) return;
    // Set before the work, so that a second call, such as the destructor's, does nothing even if
    // the first one threw.
    closed_ = true;
    xbase::set_deleted_hidden(true);
    close_staging();
    if (!has_table()) return;
    auto& areas = xbase::WorkAreas::global();
    // The alias is copied first because alias_ is cleared before the area is dealt with.
    const std::string alias = alias_;
    alias_.clear();
    conditions_.clear();
    if (!areas.used(alias)) return;
    if (path_mode_ && kept_open(alias)) {
        // The program reads this table with its own order and no filter.
        xbase::Table& t = areas.get(alias);
        t.set_filter({});
        t.set_order(saved_order_);
        t.go_top();
    } else {
        areas.close(alias);
    }
}

}  // namespace datastore
