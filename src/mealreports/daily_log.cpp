/*
 * Keeps a day's meal log as fixed-width text rows and moves it between pdata, a scratch sheet
 * table and the saved table. Labels, captions and settings come from lconfig into pdata, and food
 * figures come from the sfdbf5 master into sheet rows, where newcal rebuilds the total row after
 * an edit. Saving flattens header, served counts and sheet into one positional block per day, and
 * loading takes it apart by the same positions, so both sides have to change together. The scratch
 * tables must be open before any sheet call, and the saved table before a day is read or written.
 * Most calls move the record pointer of the table they use. A save goes through a journal record
 * that holds the whole block, so it can be run again.
 */
#include "mealreports/daily_log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/journal.h"
#include "core/lymdc.h"
#include "core/utility.h"
#include "datastore/setup_context.h"
#include "mealreports/report_rules.h"
#include "mealreports/report_tables.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

// The position in this list is the field number used throughout: 0 is the name, 1 and 2 the two
// amounts, and the nutrients start at 3. Journal rows store these numbers, so reordering the list
// would change what a waiting record means.
const std::array<const char*, log_fields> log_field_names{"aa", "bb", "cc", "dd", "ee", "ff",
                                                          "gg", "hh", "ii", "jj", "kk", "ll",
                                                          "mm", "nn", "oo", "pp", "qq"};

namespace {

// Written into each journal record and checked again by rerun_save. A record made under another
// name is refused there, so changing this text cuts off records still waiting.
constexpr std::string_view save_operation = "daylog-save";

Table& t(std::string_view alias) { return areas().get(alias); }

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

std::string bytes(std::string_view s, std::size_t from, std::size_t n) {
    return log_bytes(s, from, n);
}

// Reads the record the table stands on; the caller has to position it first.
LogRow row_of(const Table& s) {
    LogRow r;
    for (int i = 0; i < log_fields; ++i)
        r.f[static_cast<std::size_t>(i)] = s.str(log_field_names[i]);
    return r;
}

// Writes all fields into the current record but does not flush. Each caller flushes after its last
// row.
void put_row(Table& s, const LogRow& r) {
    for (int i = 0; i < log_fields; ++i)
        s.replace(log_field_names[static_cast<std::size_t>(i)], r.f[static_cast<std::size_t>(i)]);
}

void append_rows(Table& s, const std::vector<LogRow>& rows) {
    for (const LogRow& r : rows) {
        s.append_blank();
        put_row(s, r);
    }
    s.flush();
}

// Field text can hold blanks, colons and double-byte characters, while a journal line uses blank
// and colon as separators. Hex keeps them apart: "kg" becomes "6b67".
std::string hex(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Taken as unsigned because a byte of 0x80 or more could otherwise be negative, and the shift
    // would then index before the digits.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses hex: in "6b67" the first pair gives 6 * 16 + 11 = 107, which is "k". Only lower-case
// digits are accepted, as hex writes them; an odd length or another character throws.
std::string unhex(std::string_view s) {
    if (s.size() % 2) throw std::runtime_error("a saved log row is not whole");
    auto v = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::runtime_error("a saved log row is not whole");
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 2)
        out += static_cast<char>(v(s[i]) * 16 + v(s[i + 1]));
    return out;
}

// Overwrites the day's records in index order, appends what is missing and removes what is left
// over. With 30 stored rows and 28 new ones, 28 are rewritten and 2 removed; with 32 new ones, 2
// are appended. Only the cells present in a row are replaced, so other fields of a reused record
// keep their contents. Since the stored rows are looked up afresh each time, a rerun overwrites
// what an earlier attempt managed to write.
void write_block(std::string_view day, const std::vector<BlockRow>& rows) {
    Table& w = t(log_saved_alias);
    // The record numbers are collected before the first write, so moving the pointer or appending
    // records cannot disturb the walk.
    const std::vector<std::uint32_t> old = saved_rows_of(day);
    std::size_t used = 0;
    for (const BlockRow& row : rows) {
        if (used < old.size()) {
            w.go(old[used++]);
        } else {
            w.append_blank();
            // Only an appended record needs its day; a reused one was found by it.
            w.replace("fn", day);
        }
        for (const auto& [i, text] : row.cells)
            w.replace(log_field_names[static_cast<std::size_t>(i)], text);
        w.flush();
    }
    for (; used < old.size(); ++used) {
        w.go(old[used]);
        w.remove();
        w.flush();
    }
}

// Packs the complete new rows, not the differences, so the rerun needs nothing but this record and
// the table. Each row becomes one line of number:hex cells: field 0 "kg" and field 1 "g" give
// "0:6b67 1:67".
core::JournalRecord save_record(std::string_view folder, std::string_view code,
                                std::string_view day, const std::vector<BlockRow>& rows) {
    core::JournalRecord r;
    r.operation = std::string(save_operation);
    r.path = std::string(code);
    r.day = std::string(day);
    r.add("folder", std::string(folder));
    for (const BlockRow& row : rows) {
        std::string line;
        for (const auto& [i, text] : row.cells) {
            if (!line.empty()) line += ' ';
            line += std::to_string(i) + ":" + hex(text);
        }
        // A row without cells still adds an empty line, which keeps the following rows in their
        // places in the block.
        r.add("row", line);
    }
    return r;
}

// Splits each line at blanks and each cell at its colon. In "0:6b67 1:67" the first blank is at 6,
// so the first cell is "0:6b67" and the next search starts at 7. A missing colon, a field number
// outside the row or broken hex throws, and no partial result gets out.
std::vector<BlockRow> rows_of_record(const core::JournalRecord& r) {
    std::vector<BlockRow> out;
    for (const std::string& line : r.all("row")) {
        BlockRow row;
        std::size_t at = 0;
        while (at < line.size()) {
            std::size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            const std::string cell = line.substr(at, end - at);
            const auto colon = cell.find(':');
            if (colon == std::string::npos)
                throw std::runtime_error("a saved log row is not whole");
            const int i = std::stoi(cell.substr(0, colon));
            if (i < 0 || i >= log_fields) throw std::runtime_error("a saved log row is not whole");
            row.put(i, unhex(cell.substr(colon + 1)));
            at = end + 1;
        }
        out.push_back(std::move(row));
    }
    return out;
}

void rerun_save(const core::JournalRecord& r) {
    if (r.operation != save_operation) throw std::runtime_error("not a daily log's save");
    core::check_day_key(r.day);
    // The whole record is decoded before the table is opened or touched, so a damaged one throws
    // without changing any saved day.
    const auto rows = rows_of_record(r);
    const bool open = areas().used(log_saved_alias);
    // Opened alone: an index that the cut-short save left out of step is
    // rebuilt by the exclusive open.
    if (!open)
        areas().use(platform::host_path(r.get("folder")), "sfrep3", log_saved_alias,
                    xbase::OpenMode::exclusive, "r3");
    // Closes the table on every way out, also when write_block throws, but only if it was opened
    // here. A table that was already in use stays open for its owner.
    struct Close {
        bool close;
        ~Close() {
            if (close) areas().close(log_saved_alias);
        }
    } close{!open};
    write_block(r.day, rows);
}

// The lconfig setting record's modelid, appended with its default when missing.
std::string setting(const char* id1, const char* device, const char* model, const char* value) {
    const std::string v = core::changeconfig(id1, K(device), "", K(model), value);
    // The value starts behind the first 20 bytes of the answer. The size test turns a shorter
    // answer into an empty string, where substr would throw.
    return trimmed(v.size() > 20 ? std::string_view(v).substr(20) : std::string_view());
}

// The first changeconfig call makes sure the record exists, with the fallback as its value; the
// seek then finds it and puts the wanted value in. With lconfig not open, nothing is stored.
void store_setting(const char* id1, const char* device, const char* model, const char* fallback,
                   std::string_view value) {
    core::changeconfig(id1, K(device), "", K(model), fallback);
    Table* lc = areas().find("lconfig");
    if (!lc) return;
    core::use_order(*lc, "lc");
    if (lc->seek(core::lconfig_key(id1, K(device)))) {
        lc->replace("modelid", value);
        lc->flush();
    }
}

}  // namespace

// ---- Rows and figures

const std::string& total_label() { return K("  1 인 영양 (계)"); }
const std::string& recommended_label() { return K("  권장영양"); }

// Widths in bytes. LogRow, the sheet and the comparison in block_stored all rely on them.
int log_field_width(int i) { return i == 0 ? 24 : 10; }

// Fields start as blanks of full width, so a row with only some fields set still lines up with the
// table.
LogRow::LogRow() {
    for (int i = 0; i < log_fields; ++i)
        f[static_cast<std::size_t>(i)] =
            std::string(static_cast<std::size_t>(log_field_width(i)), ' ');
}

bool LogRow::blank_name() const { return xbase::trim(f[0]).empty(); }

// Trims on the right only, because the label's own leading blanks are part of the match. The same
// words typed without them make an ordinary line.
bool LogRow::is_total() const { return xbase::rtrim(f[0]) == total_label(); }

// Cuts first and pads second, so the field always ends up at its exact width: "kg" in field 1 is
// stored with eight blanks behind it, and text that is too long loses its end.
void LogRow::set(int i, std::string_view text) {
    const auto w = static_cast<std::size_t>(log_field_width(i));
    f[static_cast<std::size_t>(i)] = xbase::pad_bytes(xbase::cut_bytes(text, w), w);
}

double LogRow::number(int i) const { return xbase::parse_val(f[static_cast<std::size_t>(i)]); }

// Takes n bytes from a position without ever returning half of a double-byte character. The result
// starts as n blanks, and a character lying across either edge leaves its blanks standing. For
// "a", "b", a two-byte character and "c", asking for 2 bytes from 3 skips the character that began
// at 2 and gives " c", with "c" still in its own column.
std::string log_bytes(std::string_view s, std::size_t from, std::size_t n) {
    std::string out(n, ' ');
    for (std::size_t i = 0; i < s.size();) {
        // A lead byte at the very end of the text has no partner and counts as one byte, so the
        // walk does not run past the end.
        const std::size_t len =
            xbase::is_lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
        if (i >= from && i + len <= from + n) out.replace(i - from, len, s.substr(i, len));
        i += len;
    }
    return out;
}

// Rounds by way of the decimal text, so the result is the same number that a two-decimal print
// shows.
double round2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    double v = std::strtod(buf, nullptr);
    // -0.001 prints as "-0.00" and reads back as minus zero; this returns a plain 0, so no sign
    // shows up in later text.
    return v == 0 ? 0 : v;
}

std::string log_figure(double value, int width, int limit) {
    char buf[64];
    for (int decimals = 2; decimals >= 0; --decimals) {
        if (xbase::format_number(value, width, decimals, buf)) return std::string(buf, width);
    }
    std::snprintf(buf, sizeof buf, "%.0f", value);
    std::string s(buf);
    if (static_cast<int>(s.size()) > limit)
        return std::string(static_cast<std::size_t>(limit), '*');
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))),
                       ' ') +
           s;
}

// With the limit equal to the width, the text never grows beyond its column; a number that is too
// large shows as asterisks.
std::string str_figure(double value, int width) { return log_figure(value, width, width); }

std::string sheet_figure(double value, int width, FigureStyle style) {
    return style == FigureStyle::str ? str_figure(value, width) : log_figure(value, width);
}

// Drops the decimals towards zero, so callers that want rounding apply std::round first: 1234.9 at
// width 6 gives "  1234". A number wider than the column comes back in full, which lets pdata_text
// pass a width of 1 to get no padding.
std::string whole_figure(double value, int width) {
    const std::string s = std::to_string(static_cast<long long>(std::trunc(value)));
    if (static_cast<int>(s.size()) >= width) return s;
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

namespace {

// The key is checked before the digits are converted. The ok() test then refuses a key whose
// digits name no calendar day, such as 20230230.
std::chrono::year_month_day ymd_of(std::string_view day) {
    core::check_day_key(day);
    using namespace std::chrono;
    const std::string d(day);
    const year_month_day out{year{std::stoi(d.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(d.substr(4, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(d.substr(6, 2)))}};
    if (!out.ok()) throw xbase::Error(xbase::errc::invalid_argument, "not a date: " + d);
    return out;
}

// Month and day are padded with zeros, so keys compare as text in date order.
std::string key_of(std::chrono::year_month_day d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

}  // namespace

std::string log_date_text(std::string_view day) {
    using namespace std::chrono;
    const year_month_day d = ymd_of(day);
    // c_encoding counts from Sunday as 0, and adding 1 gives Sunday 1 to Saturday 7. 20240306 is a
    // Wednesday, so lymdc3 is asked for 4.
    const int weekday = static_cast<int>(std::chrono::weekday{sys_days{d}}.c_encoding()) + 1;
    const std::string k(day);
    return k.substr(0, 4) + "." + k.substr(4, 2) + "." + k.substr(6, 2) + " (" +
           core::ymdc().lymdc3(weekday) + ")";
}

// Adds in sys_days, which count single days, so month ends and leap years come out right: 20240228
// plus 2 is 20240301. Negative days step back.
std::string step_day(std::string_view day, int days) {
    using namespace std::chrono;
    return key_of(year_month_day{sys_days{ymd_of(day)} + std::chrono::days{days}});
}

// ---- Configuration

std::array<NutrientColumn, log_nutrients> log_nutrient_columns() {
    // The columns start out empty. A number without a record, or a closed lconfig, therefore
    // leaves an empty caption, unit and field name, which MasterLookup treats as no such nutrient.
    std::array<NutrientColumn, log_nutrients> out{};
    Table* lc = areas().find("lconfig");
    if (!lc) return out;
    // Other code shares this work area, so its record and order are noted here and put back after
    // the scan.
    const auto at = lc->recno();
    const std::string order = lc->order();
    core::use_order(*lc, "lc");
    for (bool hit = lc->seek("s@"); hit && !lc->eof() && lc->str("id1") == "s@"; lc->skip(1)) {
        const std::string id2 = trimmed(lc->str("id2"));
        // Records under "s@" whose id2 is not a plain number are not nutrient columns. Testing
        // before stoi also keeps it from throwing on such text.
        if (id2.empty() || id2.find_first_not_of("0123456789") != std::string::npos) continue;
        const int k = std::stoi(id2);
        if (k < 1 || k > log_nutrients) continue;
        const std::string model = lc->str("model");
        // The model text holds caption and unit around a comma: "Energy,kcal" gives caption
        // "Energy" and unit "kcal". Without a comma the whole text is the caption and the unit is
        // empty.
        const auto comma = model.find(',');
        NutrientColumn& c = out[static_cast<std::size_t>(k - 1)];
        c.caption = trimmed(model.substr(0, comma));
        c.unit = comma == std::string::npos ? std::string() : trimmed(model.substr(comma + 1));
        c.field = trimmed(lc->str("modelid"));
    }
    core::use_order(*lc, order);
    lc->go(at);
    return out;
}

// Turns field names into positions once, so looking up many foods need not search the names again.
// A position of -1 marks a nutrient with no name, and the lookup skips it.
MasterLookup::MasterLookup(const std::array<std::string, log_nutrients>& fields)
    : master_(areas().find("sfdbf5")) {
    nutrients_.fill(-1);
    if (!master_) return;
    for (std::size_t k = 0; k < fields.size(); ++k)
        nutrients_[k] = fields[k].empty() ? -1 : master_->field_index(fields[k]);
    loss_ = master_->field_index("loss");
    mass_ = master_->field_index("mass");
}

// The key is 40 bytes of food followed by 4 bytes of unit. The factor is the weight of one unit in
// kilograms: 1 for kg itself, otherwise the mass field, otherwise a ratio worked out from the
// food's kg record, and the caller's fallback if none of these is available. Although it is const,
// the lookup moves the master's pointer and may write a derived mass into it.
MasterFood MasterLookup::operator()(std::string_view key_in, double fallback) const {
    MasterFood out;
    const std::string key = xbase::pad_bytes(key_in, 44);
    const bool kg = xbase::ascii_lower(trimmed(key.substr(40, 4))) == "kg";
    out.factor = kg ? 1 : fallback;
    if (!master_) return out;
    Table* master = master_;
    core::use_order(*master, "sfdbf5");
    if (!master->seek(key)) return out;
    out.found = true;
    out.factor = kg ? 1 : 0;
    out.loss = loss_ >= 0 ? master->num(loss_) : 0;
    for (std::size_t k = 0; k < nutrients_.size(); ++k)
        if (nutrients_[k] >= 0) out.nutrients[k] = master->num(nutrients_[k]);
    if (kg) return out;
    const double mass = mass_ >= 0 ? master->num(mass_) : 0;
    if (mass != 0) {
        out.factor = mass;
        return out;
    }
    out.factor = fallback;
    const int first = nutrients_[0];
    if (first < 0 || mass_ < 0) return out;
    // The next seek moves to the kg record, so the unit's own record is remembered. Without going
    // back, the derived mass would be written into the kg record.
    const auto unit_row = master->recno();
    const double unit_first = out.nutrients[0];
    if (!master->seek(key.substr(0, 40) + xbase::pad_bytes("kg", 4))) return out;
    const double kg_first = master->num(first);
    master->go(unit_row);
    if (kg_first <= 0) return out;
    // Both records carry the first nutrient, and its ratio gives the unit's weight: 15 for the
    // unit against 150 for a kilogram makes 0.1 kg. The result is kept in the mass field, so a
    // later lookup stops at the earlier test.
    out.factor = unit_first / kg_first;
    try {
        master->replace(mass_, out.factor);
        master->flush();
    } catch (const xbase::Error&) {
        // A ratio too wide for the field is used but not kept.
    }
    return out;
}

MasterFood log_master_food(std::string_view key,
                           const std::array<std::string, log_nutrients>& fields, double fallback) {
    return MasterLookup(fields)(key, fallback);
}

// Works out one line for quantity q and p persons. With factor 1, 5 kg, 100 persons and a loss of
// 10 percent, the amount is 5, the portion 1000 * 5 / 100 * 0.9 = 45 and a nutrient value of 20
// gives 0.05 * 9 * 20 = 9. A factor of 0 marks a line counted in pieces, whose amount and portion
// stay in pieces. With no persons only the counted mark and the amount are filled in, which avoids
// the division.
LineFigures log_line_figures(const MasterFood& food, double q, double p) {
    LineFigures out;
    out.counted = food.factor == 0;
    const double keep = (100 - food.loss) / 100;
    out.amount = out.counted ? q : food.factor * q;
    if (p == 0) return out;
    out.portion = out.counted ? q / p * keep : 1000 * out.amount / p * keep;
    // Uses q and not the amount, because the master's nutrient values belong to the unit of the
    // key. For a kilogram line this equals portion * value / 100, so 45 * 20 / 100 is again 9.
    for (std::size_t k = 0; k < out.nutrients.size(); ++k)
        out.nutrients[k] = q / p * (100 - food.loss) / 10 * food.nutrients[k];
    return out;
}

// The unit in the name is the only mark that a stored line counts pieces: "egg" and "ea" give
// "egg:<ea>". is_counted_line looks for exactly this shape, so the two have to change together.
std::string counted_line_name(std::string_view fss, std::string_view unit) {
    return trimmed(fss) + ":<" + trimmed(unit) + ">";
}

bool is_counted_line(const LogRow& row) {
    const std::string_view name = xbase::rtrim(row.name());
    return name.ends_with('>') && name.find(":<") != std::string_view::npos;
}

// The label in field 0 is what is_total looks for later, so a total row has to be built with it.
// The figures are made at widths 10, 7 and 9, and set pads each to its field.
LogRow log_total_row(double kg, double grams, const std::array<double, log_nutrients>& nutrients,
                     FigureStyle style) {
    LogRow total;
    total.set(0, total_label());
    total.set(1, sheet_figure(kg, 10, style));
    total.set(2, sheet_figure(grams, 7, style));
    for (int k = 0; k < log_nutrients; ++k)
        total.set(3 + k, sheet_figure(nutrients[static_cast<std::size_t>(k)], 9, style));
    return total;
}

// The type put into a cell matters as well as its value: rows 3, 5, 6, 7 and 10 become numbers,
// because the print and grid code reads a text cell as 0. Row 4 gets ten blanks for a new day but
// empty text before a load. Everything in these cells is lost, so labels and headings have to be
// filled in afterwards.
void reset_log_pdata(bool load) {
    auto& g = core::g();
    for (std::size_t r = 1; r <= 11; ++r)
        for (std::size_t c = 1; c <= 15; ++c) {
            if (r == 3 || r == 5 || r == 6 || r == 7 || r == 10)
                g.pdata(r, c) = 0.0;
            else if (r == 4 && !load)
                g.pdata(r, c) = std::string(10, ' ');
            else
                g.pdata(r, c) = std::string();
        }
}

// Puts the built-in labels in first, then lays the configured ones over them. Labels sit in row 2,
// but the last two go to (3,9) and (3,10), so those two cells of a number row hold text.
void log_labels(std::string_view code_in) {
    auto& g = core::g();
    auto P = [&](std::size_t r, std::size_t c) -> core::Value& { return g.pdata(r, c); };
    P(2, 1) = K("연급식회수");
    P(2, 5) = K("총액");
    P(2, 9) = K(" 구분");
    P(2, 2) = K("위생원");
    P(2, 6) = K("일인당");
    P(2, 10) = K(" 정원");
    P(2, 3) = K("잡급원");
    P(2, 7) = K("기증품");
    P(3, 9) = K(" 급식");
    P(2, 4) = K("봉사자");
    P(2, 8) = K("생산품");
    P(3, 10) = K(" 우유");
    Table* lc = areas().find("lconfig");
    if (!lc) return;
    // Padding first lets a code shorter than four bytes be cut without trouble; its blanks then
    // take part in the comparison.
    const std::string code4 = xbase::pad_bytes(code_in, 5).substr(0, 4);
    const auto at = lc->recno();
    const std::string order = lc->order();
    core::use_order(*lc, "lc");
    std::array<std::string, 4> devices;
    for (int i = 0; i < 4; ++i)
        devices[static_cast<std::size_t>(i)] =
            xbase::pad_bytes(xbase::to_cp949("급식일지" + std::to_string(i + 1)), 20);
    struct Found {
        int device;
        std::string model;
    };
    std::vector<Found> own, general;
    // The "l" records, in key order (a later record of one device wins).
    for (bool hit = lc->seek("l"); hit && !lc->eof() && lc->str("id1").starts_with("l");
         lc->skip(1)) {
        const std::string id1 = lc->str("id1");
        for (int i = 0; i < 4; ++i) {
            if (lc->str("device") != devices[static_cast<std::size_t>(i)]) continue;
            if (lc->str("id2").starts_with(code4)) own.push_back({i, lc->str("model")});
            if (id1 == "l@") general.push_back({i, lc->str("model")});
        }
    }
    // One record for this code is enough to set all general ones aside. A device that the code's
    // own records leave out keeps its built-in label and does not take the general one.
    const std::vector<Found>& use = own.empty() ? general : own;
    for (const Found& f : use) {
        const std::string& m = f.model;
        switch (f.device) {
            case 0:
                // Each model text is cut at fixed byte positions, with the commas at 10 and 15
                // passed over. The default first text has 10 bytes, a comma, 4 bytes, a comma and
                // 4 bytes, which are read from 0, 11 and 16. The other three devices use 6-byte
                // parts at 0, 7 and 14.
                P(2, 1) = bytes(m, 0, 10);
                P(2, 5) = bytes(m, 11, 4);
                P(2, 9) = " " + bytes(m, 16, 4);
                break;
            case 1:
                P(2, 2) = bytes(m, 0, 6);
                P(2, 6) = bytes(m, 7, 6);
                P(2, 10) = bytes(m, 14, 6);
                break;
            case 2:
                P(2, 3) = bytes(m, 0, 6);
                P(2, 7) = bytes(m, 7, 6);
                P(3, 9) = bytes(m, 14, 6);
                break;
            default:
                P(2, 4) = bytes(m, 0, 6);
                P(2, 8) = bytes(m, 7, 6);
                P(3, 10) = bytes(m, 14, 6);
        }
    }
    // With neither own nor general records, the defaults are written as "l@" records, so the next
    // call finds them as general ones. The labels in pdata already hold their built-in values.
    if (use.empty()) {
        const char* defaults[][2] = {{"연급식회수,총액,구분", "9 정원"},
                                     {"위생원,일인당, 정원", "8 급식"},
                                     {"잡급원,기증품, 급식", "9 우유"},
                                     {"봉사자,생산품, 우유", "A기타사항"}};
        for (int i = 0; i < 4; ++i) {
            lc->append_blank();
            lc->replace("id1", "l@");
            lc->replace("device", devices[static_cast<std::size_t>(i)]);
            lc->replace("model", K(defaults[i][0]));
            lc->replace("modelid", K(defaults[i][1]));
        }
        lc->flush();
    }
    core::use_order(*lc, order);
    lc->go(at);
}

void log_heading(std::string_view code) {
    auto& g = core::g();
    const ReportHeading h = sfddate51(3, code, K("급식일지"));
    g.pdata(1, 1) = h.title;
    for (std::size_t i = 0; i < 4; ++i) g.pdata(1, 2 + i) = h.boxes[i];
}

// Has to run after reset_log_pdata, which would blank these cells again. The field names go back
// to the caller in column order, so fields[k] belongs to the caption in (8, k + 1).
void log_header(std::string_view code, bool recommended,
                std::array<std::string, log_nutrients>& fields) {
    auto& g = core::g();
    log_labels(code);
    log_heading(code);
    const auto columns = log_nutrient_columns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        g.pdata(8, k + 1) = columns[k].caption;
        g.pdata(9, k + 1) = columns[k].unit;
        fields[k] = columns[k].field;
    }
    g.pdata(1, 6) = std::string(recommended ? "ON" : "OFF");
}

// ---- Settings

LogSettings log_settings() {
    LogSettings s;
    s.recommended = setting("s@", "표준영양2", "권장영양인쇄함", "OFF") == "ON";
    s.automatic = setting("l@", "자동작성3", "급식일지 자동작성", "OFF") == "ON";
    const std::string n = setting("l@", "영양소수3", "급식일지 영양소수", "9");
    // Only 10 and 11 are taken as they are; any other stored text, an empty one included, counts
    // as 9.
    s.nutrients = n == "10" ? 10 : n == "11" ? 11 : 9;
    return s;
}

void store_recommended(bool on) {
    store_setting("s@", "표준영양2", "권장영양인쇄함", "OFF", on ? "ON" : "OFF");
}
void store_automatic(bool on) {
    store_setting("l@", "자동작성3", "급식일지 자동작성", "OFF", on ? "ON" : "OFF");
}
void store_nutrient_count(int n) {
    store_setting("l@", "영양소수3", "급식일지 영양소수", "9", std::to_string(n));
}

// ---- Scratch tables

void open_log_tables() {
    const fs::path tempx = platform::host_path("tempx\\");
    std::error_code ec;
    fs::create_directories(tempx, ec);
    for (const char* name : {log_sheet_alias, log_work_alias, log_store_alias, log_grid_alias}) {
        // Tables already in use are left alone, so a second call neither reopens them nor loses
        // their rows.
        if (areas().used(name)) continue;
        if (!fs::exists(tempx / (std::string(name) + ".dbf"), ec))
            datastore::make_catalogue_template(tempx, name);
        areas().use(tempx, name, name, xbase::OpenMode::exclusive);
    }
}

void close_log_tables() {
    for (const char* name : {log_sheet_alias, log_work_alias, log_store_alias, log_grid_alias})
        areas().close(name);
}

// Skips deleted records, so a list position matches a record number only while the sheet has none.
// Rewriting the sheet by zap and append keeps it that way, which the line edits depend on.
std::vector<LogRow> read_sheet() {
    Table& s = t(log_sheet_alias);
    std::vector<LogRow> out;
    for (std::uint32_t r = 1; r <= s.record_count(); ++r) {
        s.go(r);
        if (s.deleted()) continue;
        out.push_back(row_of(s));
    }
    return out;
}

// Replaces the whole sheet: zap empties it first, so record numbers start again at 1 in the order
// of the rows.
void write_sheet(const std::vector<LogRow>& rows) {
    Table& s = t(log_sheet_alias);
    s.zap();
    append_rows(s, rows);
    s.go_top();
}

int log_sheet_rows() { return static_cast<int>(t(log_sheet_alias).record_count()); }

// A row number outside the sheet gives a blank row, so a caller that must tell the two apart has
// to check the range itself.
LogRow sheet_row(int r) {
    Table& s = t(log_sheet_alias);
    if (r < 1 || static_cast<std::uint32_t>(r) > s.record_count()) return {};
    s.go(static_cast<std::uint32_t>(r));
    return row_of(s);
}

void put_sheet_row(int r, const LogRow& row) {
    Table& s = t(log_sheet_alias);
    if (r < 1 || static_cast<std::uint32_t>(r) > s.record_count()) return;
    s.go(static_cast<std::uint32_t>(r));
    put_row(s, row);
    s.flush();
}

TotalBoxes total_boxes(const LogRow& total) {
    TotalBoxes out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = total.f[i + 1];
    return out;
}

namespace {

// The single log keeps figures inside their columns, while the other kinds let a large number
// grow.
FigureStyle style_of(LogKind kind) {
    return kind == LogKind::single ? FigureStyle::str : FigureStyle::widened;
}

}  // namespace

std::optional<TotalBoxes> newcal(LogKind kind) {
    const bool single = kind == LogKind::single;
    const FigureStyle style = style_of(kind);
    Table& s = t(log_sheet_alias);
    std::array<double, log_fields> sums{};
    for (std::uint32_t r = 1; r <= s.record_count(); ++r) {
        s.go(r);
        LogRow row = row_of(s);
        if (row.is_total()) {
            std::array<double, log_nutrients> n{};
            for (std::size_t k = 0; k < n.size(); ++k) n[k] = sums[k + 3];
            LogRow total = log_total_row(sums[1], sums[2], n, style);
            put_row(s, total);
            s.flush();
            return total_boxes(total);
        }
        // The units row holds texts only.
        if (r == 1 && row.blank_name() && xbase::trim(row.f[1]) == "kg") continue;
        // Pieces are no kilograms: a counted line adds its nutrients only,
        // as the build does.
        const int from = single && is_counted_line(row) ? 3 : 1;
        for (int i = from; i < log_fields; ++i) sums[static_cast<std::size_t>(i)] += row.number(i);
    }
    return std::nullopt;
}

namespace {

// The sheet rewritten through the working copy: rows handed over, copied
// to sfrep311 first and from there back into the sheet.
void through_work_copy(const std::vector<LogRow>& rows) {
    Table& w = t(log_work_alias);
    w.zap();
    append_rows(w, rows);
    std::vector<LogRow> back;
    for (std::uint32_t r = 1; r <= w.record_count(); ++r) {
        w.go(r);
        back.push_back(row_of(w));
    }
    write_sheet(back);
}

}  // namespace

// Puts a blank line above row r. The number is clamped to the existing rows, so r = 9 on a sheet
// of 5 inserts above the fifth and the last row stays last. The total is not computed again, since
// a blank line brings no figures.
bool insert_line(int r) {
    std::vector<LogRow> rows = read_sheet();
    if (rows.empty()) return false;
    const auto at = static_cast<std::size_t>(std::clamp(r, 1, static_cast<int>(rows.size())) - 1);
    rows.insert(rows.begin() + static_cast<long>(at), LogRow{});
    through_work_copy(rows);
    return true;
}

bool delete_line(int r, LogKind kind) {
    std::vector<LogRow> rows = read_sheet();
    if (rows.empty() || r < 1 || r > static_cast<int>(rows.size())) return false;
    Table& store = t(log_store_alias);
    // The line goes into the store table before the sheet is rewritten, so restore_line can find
    // it as the last entry.
    store.append_blank();
    put_row(store, rows[static_cast<std::size_t>(r - 1)]);
    store.flush();
    rows.erase(rows.begin() + (r - 1));
    through_work_copy(rows);
    newcal(kind);
    return true;
}

// Brings back the line deleted last by walking the store from its end. The entry stays in the
// store, so a second call inserts the same line again. An empty store changes nothing and returns
// false.
bool restore_line(int r, LogKind kind) {
    Table& store = t(log_store_alias);
    std::optional<LogRow> last;
    // The counter is unsigned, so the loop stops at i >= 1; an empty store starts at 0 and is not
    // entered.
    for (std::uint32_t i = store.record_count(); i >= 1 && !last; --i) {
        store.go(i);
        if (!store.deleted()) last = row_of(store);
    }
    if (!last) return false;
    std::vector<LogRow> rows = read_sheet();
    // An empty sheet gets a blank row first, so there is always a row to insert above.
    if (rows.empty()) rows.push_back(LogRow{});
    const auto at = static_cast<std::size_t>(std::clamp(r, 1, static_cast<int>(rows.size())) - 1);
    rows.insert(rows.begin() + static_cast<long>(at), *last);
    through_work_copy(rows);
    newcal(kind);
    return true;
}

namespace {

// Expects the new value already in the sheet and the old one in before, and scales the fields to
// the right by their ratio. If field 1 went from 5 to 8 the factor is 1.6, so a portion of 45
// becomes 72 and a nutrient of 9 becomes 14.4. The changed field itself stays as typed. An old
// value of 0 gives no ratio, so nothing is changed.
bool rescale(int r, int from, double before, LogKind kind) {
    if (before == 0) return false;
    LogRow row = sheet_row(r);
    if (r < 1 || r > log_sheet_rows()) return false;
    const double factor = row.number(from) / before;
    for (int i = from + 1; i < log_fields; ++i)
        row.set(i, sheet_figure(row.number(i) * factor, 9, style_of(kind)));
    put_sheet_row(r, row);
    newcal(kind);
    return true;
}

}  // namespace

bool rescale_total(int r, double before, LogKind kind) { return rescale(r, 1, before, kind); }
bool rescale_portion(int r, double before, LogKind kind) { return rescale(r, 2, before, kind); }

// Puts a chosen food into row r and works out its figures again for the given persons. A total
// already in the row is kept. The fallback factor of 1 treats a unit of unknown weight as
// kilograms. With no persons only the name and, if it was 0, the total change.
void pick_line(int r, std::string_view key, std::string_view fss, double persons,
               const std::array<std::string, log_nutrients>& fields, LogKind kind) {
    if (r < 1 || r > log_sheet_rows()) return;
    LogRow row = sheet_row(r);
    row.set(0, fss);
    const MasterFood food = log_master_food(key, fields, 1);
    double total = row.number(1);
    if (total == 0) {
        // An empty total starts at a tenth of a kilogram for each person: 523 persons give 52.3,
        // rounded to 52.
        total = std::round(persons / 10);
        row.set(1, whole_figure(total, 6));
    }
    if (persons != 0) {
        const double p = persons;
        const FigureStyle style = style_of(kind);
        row.set(2,
                sheet_figure(1000 * food.factor * total / p * (100 - food.loss) / 100, 7, style));
        for (int k = 0; k < log_nutrients; ++k)
            row.set(3 + k, sheet_figure((100 - food.loss) / 10 * total / p *
                                            food.nutrients[static_cast<std::size_t>(k)],
                                        9, style));
    }
    put_sheet_row(r, row);
    newcal(kind);
}

// Copies the served counts from pdata rows 5 to 7 into the grid table and puts the units back into
// the sheet's first record. A cell holding text counts as 0.
void newdata110() {
    auto& g = core::g();
    Table& grid = t(log_grid_alias);
    grid.zap();
    for (std::size_t r = 5; r <= 7; ++r) {
        grid.append_blank();
        for (std::size_t c = 1; c <= 10; ++c) {
            const core::Value& v = g.pdata(r, c);
            const double n = std::holds_alternative<double>(v) ? std::get<double>(v) : 0;
            try {
                grid.replace("n" + std::to_string(c), n);
            } catch (const xbase::Error&) {
                // A count too wide for the grid's cell stays in pdata and the print.
            }
        }
    }
    grid.flush();
    grid.go_top();
    Table& s = t(log_sheet_alias);
    // The first record is the units row: newcal knows it by its blank name and "kg" and leaves it
    // out of the sums. An empty sheet has no record to write to.
    if (s.record_count() > 0) {
        s.go(1);
        s.replace("bb", "kg");
        s.replace("cc", "g");
        s.flush();
    }
    s.go_top();
}

// ---- Print and export fields

std::string pdata_text(std::size_t row, std::size_t col) {
    const core::Value& v = core::g().pdata(row, col);
    if (const auto* d = std::get_if<double>(&v)) return whole_figure(*d, 1);
    return core::text_of(v);
}

namespace {

// Text cells count as 0 here, while the local function of the same name in log_header_block reads
// a number out of the text.
double pdata_number(std::size_t row, std::size_t col) {
    const core::Value& v = core::g().pdata(row, col);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return 0;
}

}  // namespace

std::vector<std::string> pdata_fields(std::size_t row, std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t c = 1; c <= n; ++c) out.push_back(pdata_text(row, c));
    return out;
}

std::vector<std::string> log_label_fields() {
    std::vector<std::string> out = pdata_fields(2, 10);
    out.push_back(pdata_text(3, 9));
    out.push_back(pdata_text(3, 10));
    return out;
}

// Stops at column 8, because columns 9 and 10 of row 3 hold labels. The widths only pad; a longer
// number is not cut.
std::vector<std::string> log_figure_fields() {
    const int widths[] = {5, 3, 3, 3, 10, 6, 9, 9};
    std::vector<std::string> out;
    for (std::size_t c = 1; c <= 8; ++c)
        out.push_back(whole_figure(std::round(pdata_number(3, c)), widths[c - 1]));
    return out;
}

std::vector<std::string> log_served_fields(std::size_t row) {
    std::vector<std::string> out;
    for (std::size_t c = 1; c <= 10; ++c)
        out.push_back(whole_figure(std::round(pdata_number(row, c)), c == 10 ? 10 : 7));
    return out;
}

// Quotes a field only if it holds a comma or a quote, and doubles each inner quote: a,"b" becomes
// "a,""b""".
std::string csv_field(std::string_view s) {
    if (s.find_first_of(",\"") == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + csv_field(fields[i]);
    return out;
}

// Takes over the sheet's structure but only its undeleted rows. read_sheet leaves the pointer at
// the end, so the sheet is set back to the top.
void write_print_rows(const fs::path& dbf) {
    Table& s = t(log_sheet_alias);
    Table::create(dbf, s.structure());
    auto out = Table::open(dbf, xbase::OpenMode::exclusive);
    for (const LogRow& row : read_sheet()) {
        out->append_blank();
        put_row(*out, row);
    }
    out->flush();
    s.go_top();
}

// ---- Saved days

std::vector<std::uint32_t> saved_rows_of(std::string_view day) {
    // Walks the "r3" index from the first record of the day until the key changes. The order of
    // the result is the order of the block, and the loader knows a row's meaning only from its
    // position. The key is padded to 8 bytes to compare equal with the stored field.
    Table& w = t(log_saved_alias);
    core::use_order(w, "r3");
    std::vector<std::uint32_t> out;
    const std::string key = xbase::pad_bytes(day, 8);
    for (bool hit = w.seek(key); hit && !w.eof() && w.str("fn") == key; w.skip(1))
        out.push_back(w.recno());
    return out;
}

bool day_saved(std::string_view day) { return !saved_rows_of(day).empty(); }

namespace {

// Whether the day's stored block holds these rows already, row for row.
bool block_stored(std::string_view day, const std::vector<BlockRow>& rows) {
    Table& w = t(log_saved_alias);
    const std::vector<std::uint32_t> old = saved_rows_of(day);
    // A different number of rows already means a change. With equal numbers only the cells the new
    // rows carry are compared, the same ones write_block would replace.
    if (old.size() != rows.size()) return false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        w.go(old[r]);
        for (const auto& [i, text] : rows[r].cells) {
            const auto width = static_cast<std::size_t>(log_field_width(i));
            if (w.str(log_field_names[static_cast<std::size_t>(i)]) !=
                xbase::pad_bytes(text, width))
                return false;
        }
    }
    return true;
}

}  // namespace

void save_block(std::string_view folder, std::string_view code, std::string_view day,
                const std::vector<BlockRow>& rows) {
    core::check_day_key(day);
    // A day left as it was loaded is not written again.
    if (block_stored(day, rows)) return;
    // The journal entry is made before the first change to the table and finished only after the
    // last one. If the writing breaks off in between, the record still holds all the rows needed
    // to run it again.
    core::JournalEntry entry(save_record(folder, code, day, rows));
    write_block(day, rows);
    entry.finish();
}

std::vector<LogRow> load_block(std::string_view day) {
    Table& w = t(log_saved_alias);
    std::vector<LogRow> out;
    for (std::uint32_t rec : saved_rows_of(day)) {
        w.go(rec);
        out.push_back(row_of(w));
    }
    return out;
}

// Cuts a menu line into ten-byte pieces for fields 1 to 11. A line of 25 bytes gives 25 / 10 + 1 =
// 3 pieces, padded to 30 bytes, and the other eight are blank; anything past 110 bytes is dropped.
// A cut may fall inside a double-byte character, which is whole again once the loader joins the
// fields.
std::array<std::string, 11> menu_pieces(std::string_view line) {
    std::array<std::string, 11> out;
    const std::size_t n = std::min<std::size_t>(line.size() / 10 + 1, 11);
    const std::string whole =
        xbase::pad_bytes(line.substr(0, std::min(line.size(), n * 10)), n * 10);
    for (std::size_t i = 0; i < 11; ++i)
        out[i] = i < n ? whole.substr(i * 10, 10) : std::string(10, ' ');
    return out;
}

// Lays the day out by position, with m menu lines: rows 0 to m - 1 the menu, m the counts, m + 1
// to m + 4 the labels, headings and served counts, m + 5 the nutrient field names, m + 6 their
// captions, and from m + 7 the sheet. load_log_day reads the same places.
std::vector<BlockRow> log_header_block(const std::vector<std::string>& lines, double man,
                                       const std::array<std::string, log_nutrients>& fields) {
    const auto pdata_number = [](std::size_t r, std::size_t c) {
        const core::Value& v = core::g().pdata(r, c);
        if (const auto* d = std::get_if<double>(&v)) return *d;
        return xbase::parse_val(core::text_of(v));
    };
    const auto text = [](std::size_t r, std::size_t c) { return pdata_text(r, c); };
    const std::size_t m = lines.size();
    std::vector<BlockRow> out(m + 7);
    // Shares the first menu row: the text takes field 0 and the menu pieces start at field 1.
    out[0].put(0, text(1, 8));
    for (std::size_t i = 0; i < m; ++i) {
        const auto pieces = menu_pieces(lines[i]);
        for (std::size_t k = 0; k < pieces.size(); ++k)
            out[i].put(static_cast<int>(k) + 1, pieces[k]);
    }
    // This and the later row references point into out, which must not grow while they are used;
    // the sheet rows are therefore pushed only at the end.
    BlockRow& head = out[m];
    head.put(0, text(1, 1));
    head.put(1, whole_figure(std::round(man), 10));
    for (std::size_t c = 1; c <= 8; ++c)
        head.put(static_cast<int>(c) + 1, whole_figure(std::round(pdata_number(3, c)), 10));
    head.put(10, text(3, 9));
    head.put(11, text(3, 10));
    BlockRow& slots = out[m + 1];
    // The padding fixes where each label starts: 10 bytes, a comma, 4 bytes and a comma put the
    // third label at 16, where the loader cuts it out. The next three rows do the same with 6-byte
    // parts at 0, 7 and 14.
    slots.put(0, xbase::pad_bytes(text(2, 1), 10) + "," + xbase::pad_bytes(text(2, 5), 4) + "," +
                     text(2, 9));
    slots.put(1, text(1, 2));
    for (std::size_t c = 1; c <= 10; ++c) slots.put(static_cast<int>(c) + 1, text(4, c));
    const std::pair<std::size_t, std::size_t> third[3] = {{2, 10}, {3, 9}, {3, 10}};
    for (std::size_t i = 0; i < 3; ++i) {
        BlockRow& r = out[m + 2 + i];
        r.put(0, xbase::pad_bytes(text(2, 2 + i), 6) + "," + xbase::pad_bytes(text(2, 6 + i), 6) +
                     "," + text(third[i].first, third[i].second));
        r.put(1, text(1, 3 + i));
        for (std::size_t c = 1; c <= 10; ++c)
            r.put(static_cast<int>(c) + 1, whole_figure(std::round(pdata_number(5 + i, c)), 10));
    }
    out[m + 5].put(0, text(1, 10));
    for (std::size_t k = 0; k < log_nutrients; ++k) {
        // Field names and captions are stored with the day, so a loaded day keeps its own columns
        // even if lconfig has changed since.
        out[m + 5].put(3 + static_cast<int>(k), fields[k]);
        out[m + 6].put(3 + static_cast<int>(k), text(8, k + 1));
    }
    for (const LogRow& row : read_sheet()) {
        BlockRow r;
        for (int i = 0; i < log_fields; ++i) r.put(i, row.f[static_cast<std::size_t>(i)]);
        out.push_back(std::move(r));
    }
    return out;
}

// The size of lines tells how many menu rows the block has, so it must be the same as when the day
// was saved; otherwise every later row is read from the wrong place. Each part is read only if the
// block reaches that far, and a short block leaves the rest of pdata as the reset made it, with
// man and fields as they were passed in.
void load_log_day(const std::vector<LogRow>& rows, std::vector<std::string>& lines, double& man,
                  std::array<std::string, log_nutrients>& fields,
                  std::optional<TotalBoxes>& totals) {
    auto& g = core::g();
    auto P = [&g](std::size_t r, std::size_t c) -> core::Value& { return g.pdata(r, c); };
    const auto trimmed = [](std::string_view s) { return std::string(xbase::trim(s)); };
    const auto rtrimmed = [](std::string_view s) { return std::string(xbase::rtrim(s)); };
    reset_log_pdata(true);
    totals.reset();
    const std::size_t m = lines.size();
    for (auto& l : lines) l.clear();
    const auto joined = [](const LogRow& r) {
        std::string s;
        // Joined without trimming, since the pieces are plain byte cuts and blanks between them
        // belong to the line.
        for (int i = 1; i <= 11; ++i) s += r.f[static_cast<std::size_t>(i)];
        return s;
    };
    if (!rows.empty()) P(1, 8) = rtrimmed(rows[0].f[0]);
    for (std::size_t i = 0; i < m && i < rows.size(); ++i) lines[i] = joined(rows[i]);
    if (rows.size() > m) {
        const LogRow& r = rows[m];
        P(1, 1) = trimmed(r.f[0]);
        man = r.number(1);
        for (std::size_t c = 1; c <= 8; ++c)
            P(3, c) = std::trunc(r.number(static_cast<int>(c) + 1));
        P(3, 9) = trimmed(r.f[10]);
        P(3, 10) = trimmed(r.f[11]);
    }
    if (rows.size() > m + 1) {
        const LogRow& r = rows[m + 1];
        P(2, 1) = log_bytes(r.f[0], 0, 10);
        P(2, 5) = log_bytes(r.f[0], 11, 4);
        // Five bytes here, as this label carries a leading blank in front of its four.
        P(2, 9) = log_bytes(r.f[0], 16, 5);
        P(1, 2) = rtrimmed(r.f[1]);
        for (std::size_t c = 1; c <= 10; ++c) P(4, c) = trimmed(r.f[c + 1]);
    }
    const std::pair<std::size_t, std::size_t> cells[3][3] = {
        {{2, 2}, {2, 6}, {2, 10}}, {{2, 3}, {2, 7}, {3, 9}}, {{2, 4}, {2, 8}, {3, 10}}};
    for (std::size_t i = 0; i < 3 && m + 2 + i < rows.size(); ++i) {
        const LogRow& r = rows[m + 2 + i];
        P(cells[i][0].first, cells[i][0].second) = log_bytes(r.f[0], 0, 6);
        P(cells[i][1].first, cells[i][1].second) = log_bytes(r.f[0], 7, 6);
        P(cells[i][2].first, cells[i][2].second) = log_bytes(r.f[0], 14, 6);
        P(1, 3 + i) = rtrimmed(r.f[1]);
        for (std::size_t c = 1; c <= 10; ++c)
            P(5 + i, c) = std::trunc(r.number(static_cast<int>(c) + 1));
    }
    if (rows.size() > m + 5) {
        P(1, 10) = rtrimmed(rows[m + 5].f[0]);
        for (std::size_t k = 0; k < log_nutrients; ++k) fields[k] = trimmed(rows[m + 5].f[3 + k]);
    }
    if (rows.size() > m + 6)
        for (std::size_t k = 0; k < log_nutrients; ++k) P(8, k + 1) = trimmed(rows[m + 6].f[3 + k]);
    std::vector<LogRow> sheet;
    for (std::size_t i = m + 7; i < rows.size(); ++i) {
        sheet.push_back(rows[i]);
        // Takes the boxes from the first total row as it was saved; the sums are not computed
        // again on loading.
        if (rows[i].is_total() && !totals) totals = total_boxes(rows[i]);
    }
    // The sheet has to be written first, because newdata110 puts the units into its first record
    // and write_sheet empties the table. The grid is filled from the served counts read above.
    write_sheet(sheet);
    newdata110();
}

// Ties the journal's operation name to rerun_save. It has to run before waiting records are worked
// through, or a broken-off save has nothing to run it again.
void register_daily_log_rerunner() {
    core::register_rerunner(
        save_operation, {"daylog-save", "the daily log's saving", K("급식일지 저장"), rerun_save});
}

}  // namespace mealreports
