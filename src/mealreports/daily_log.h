#pragma once

// The daily meal log sheet that both log screens (one work path, and a
// combined path over its sub-programs) build, edit, save and print. What is
// here is what they share; each variant adds its build and its saved header.
//
// The sheet is the scratch table tempx\sfrep31 (layout of sfrep3: fn C8,
// aa C24, bb .. qq C10). Every cell is text; numbers are formatted with two
// decimals, right-aligned:
//   row 1               units row: bb "kg", cc "g", dd..qq the nutrient units
//   line rows           aa the name, bb total amount, cc portion per person,
//                       dd..qq nutrients 1 to 14 per person
//   total line          aa "  1 인 영양 (계)", the sums of the rows above
//   recommended line    aa "  권장영양", bb ".", dd..qq recommended intake
// Beside it: tempx\sfrep311 (the working copy of a line command), sfrep312
// (the store of deleted lines, kept across days and runs) and sfrep32 (the
// head-count grid: n1..n10, three rows). The four are opened exclusively.
//
// A saved day is the block of rows of sfrep3 (data folder, tag r3) whose fn
// is the day's key. A block is written in place: existing rows of the day
// are rewritten, missing ones appended, surplus ones deleted; the write is
// journaled, so a save cut short is finished at the next login.
//
// The settings records of lconfig the log screens share: "s@" "표준영양2"
// (recommended line ON/OFF), "l@" "자동작성3" (build at every opening),
// "l@" "영양소수3" (9, 10 or 11 nutrients printed).
//
// Texts are CP949 bytes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {
class Table;
}

namespace mealreports {

inline constexpr const char* log_sheet_alias = "sfrep31";
inline constexpr const char* log_work_alias = "sfrep311";
inline constexpr const char* log_store_alias = "sfrep312";
inline constexpr const char* log_grid_alias = "sfrep32";
inline constexpr const char* log_saved_alias = "sfrep3";
inline constexpr int log_nutrients = 14;
inline constexpr int log_fields = 17;  // aa, bb .. qq

// The field names aa, bb .. qq; index 0 is aa, 1 bb, 2 cc, 3 dd (nutrient 1).
extern const std::array<const char*, log_fields> log_field_names;

// "  1 인 영양 (계)" and "  권장영양" (CP949).
const std::string& total_label();
const std::string& recommended_label();

// One sheet row: aa .. qq as stored (padded to their widths).
struct LogRow {
    std::array<std::string, log_fields> f;
    LogRow();
    std::string& name() { return f[0]; }
    const std::string& name() const { return f[0]; }
    bool blank_name() const;
    bool is_total() const;
    void set(int i, std::string_view text);  // cut and padded to field i's width
    double number(int i) const;              // the cell read as a number (VAL)
};
int log_field_width(int i);

// Bytes from..from+n of a text (0-based), whole characters only: a
// double-byte character that the range cuts becomes a blank. Padded to n.
std::string log_bytes(std::string_view s, std::size_t from, std::size_t n);

// A figure with two decimals right-aligned in `width`; a figure too wide is
// shown with fewer decimals and, when even its whole part is wider, whole in
// up to `limit` bytes (the field's width); never starred or cut.
std::string log_figure(double value, int width, int limit = 10);
// A figure as the xBase STR function writes it: two decimals, fewer when
// the figure needs the room, asterisks throughout when even its whole part
// is wider than `width`.
std::string str_figure(double value, int width);
// How a sheet's figures are written: widened up to the field (log_figure),
// or as STR writes them (str_figure).
enum class FigureStyle { widened, str };
std::string sheet_figure(double value, int width, FigureStyle style);
// A whole number right-aligned in `width` (wider when it needs it).
std::string whole_figure(double value, int width);
// Rounded to two decimals, as a figure is stored.
double round2(double value);

// The date text "2003.05.07 (수)" of a date key: year, month and day joined
// by ".", a blank and the short weekday name in parentheses.
std::string log_date_text(std::string_view day);
// The day a date key moves to, `days` calendar days on (negative: back).
std::string step_day(std::string_view day, int days);

// ---- Nutrient columns: lconfig "s@" records whose id2 reads 1 to 14.
struct NutrientColumn {
    std::string caption;  // model before the first ","
    std::string unit;     // model after it
    std::string field;    // modelid trimmed: the field of sfdbf5 and the intakes
};
std::array<NutrientColumn, log_nutrients> log_nutrient_columns();

// ---- Master look-up of a foodstuff (44-byte key) on the open "sfdbf5".
struct MasterFood {
    bool found = false;
    double factor = 0;  // kg per unit (see log_kg_factor)
    double loss = 0;    // waste percentage
    std::array<double, log_nutrients> nutrients{};
};
// The unit row's waste and nutrients (by the field list) and its kg factor:
// 1 for the unit "kg" in any case; else its `mass` when not 0; else, when
// the same foodstuff's "kg" row has a positive first nutrient, the ratio of
// the first nutrients, which is also written into the unit row's `mass`;
// else `fallback` (0 for a build, 1 for a picked line).
MasterFood log_master_food(std::string_view key,
                           const std::array<std::string, log_nutrients>& fields, double fallback);
// The same over many keys: the master's fields are found once.
class MasterLookup {
public:
    explicit MasterLookup(const std::array<std::string, log_nutrients>& fields);
    MasterFood operator()(std::string_view key, double fallback) const;

private:
    xbase::Table* master_;
    std::array<int, log_nutrients> nutrients_{};
    int loss_ = -1, mass_ = -1;
};

// ---- Labels, title and approval boxes into pdata (rows 1 and 2, (3,9),
// (3,10)): the built-in labels, then the path's "급식일지1".."급식일지4"
// records (id2 beginning with the code's first four bytes), else the "l@"
// ones; with neither, the four "l@" records are appended once.
void log_labels(std::string_view code);
void log_heading(std::string_view code);  // title (1,1) and boxes (1,2)..(1,5)
// Both of those, the nutrient captions and units into rows 8 and 9 with
// their fields into `fields`, and the recommended switch "ON"/"OFF" at (1,6).
void log_header(std::string_view code, bool recommended,
                std::array<std::string, log_nutrients>& fields);

// ---- A line's figures from its master row, quantity q in the item's unit
// and the persons fed p. A counted item without a kg factor keeps its
// quantity in pieces; its portion is pieces per person. Portion and
// nutrients mean nothing without persons (p 0): the caller leaves them blank.
struct LineFigures {
    bool counted = false;  // no kg factor: outside the kg and gram totals
    double amount = 0;     // kg, or pieces for a counted item
    double portion = 0;    // edible grams (pieces) per person
    std::array<double, log_nutrients> nutrients{};
};
LineFigures log_line_figures(const MasterFood& food, double q, double p);
// The name of a counted line: the trimmed short name, ":<", the unit, ">".
std::string counted_line_name(std::string_view fss, std::string_view unit);
bool is_counted_line(const LogRow& row);
// The total line of a build: "  1 인 영양 (계)", bb in 10 places, cc in 7,
// the nutrients in 9.
LogRow log_total_row(double kg, double grams, const std::array<double, log_nutrients>& nutrients,
                     FigureStyle style = FigureStyle::widened);

// pdata reset of a build (rows 3, 5, 6, 7, 10 to 0, row 4 to ten blanks,
// the other rows empty) or of a load (row 4 empty too).
void reset_log_pdata(bool load);

// ---- Settings records.
struct LogSettings {
    bool recommended = false;
    bool automatic = false;
    int nutrients = 9;
};
// Read, each record appended with its default when missing.
LogSettings log_settings();
void store_recommended(bool on);
void store_automatic(bool on);
void store_nutrient_count(int n);

// ---- The scratch tables.
// Opens the four tables of tempx exclusively, made from their templates
// when missing. Raises what the opens raise (1705 when in use).
void open_log_tables();
void close_log_tables();

// The sheet's rows, and the sheet rewritten from rows.
std::vector<LogRow> read_sheet();
void write_sheet(const std::vector<LogRow>& rows);
LogRow sheet_row(int r);  // from 1; a blank row beyond the end
void put_sheet_row(int r, const LogRow& row);
int log_sheet_rows();

// The eleven total boxes: total kg, grams per person, nutrients 1 to 9.
using TotalBoxes = std::array<std::string, 11>;
TotalBoxes total_boxes(const LogRow& total);

// The two logs' sheets. A single path's line is named ":<unit>" exactly when
// it has no kg factor; the combined log names every counted item so.
enum class LogKind { combined, single };

// Recalculation: sums bb, cc and dd..qq of the rows above the first total
// line into it, the units row and texts counting 0; the boxes of the new
// total, nothing without a total line. On a single path's sheet it follows
// the build's rule: a counted line adds its nutrients, not its pieces, and
// figures are written as STR writes them.
std::optional<TotalBoxes> newcal(LogKind kind = LogKind::combined);

// Line commands through sfrep311, on the cursor row r (from 1):
// a blank row before it; the row into the store and out of the sheet; the
// store's last row before it (a blank row first on an empty sheet). False
// when nothing changed.
bool insert_line(int r);
bool delete_line(int r, LogKind kind = LogKind::combined);
bool restore_line(int r, LogKind kind = LogKind::combined);

// Rescales: the total amount (or the portion) of row r changed from `before`
// to its present value; portion and nutrients (or nutrients) follow. Nothing
// from a `before` of 0.
bool rescale_total(int r, double before, LogKind kind = LogKind::combined);
bool rescale_portion(int r, double before, LogKind kind = LogKind::combined);

// A picked foodstuff for line r: its short name, a total of persons ÷ 10
// when it read 0, portion and nutrients per person (left as they were with
// no persons).
void pick_line(int r, std::string_view key, std::string_view fss, double persons,
               const std::array<std::string, log_nutrients>& fields,
               LogKind kind = LogKind::combined);

// The head-count grid refilled from pdata rows 5, 6 and 7, and "kg", "g"
// into the units row.
void newdata110();

// ---- The header fields of a print job and an export, from pdata.
// A cell as text (a number as its whole part).
std::string pdata_text(std::size_t row, std::size_t col);
// Cells (row, 1) to (row, n) as texts.
std::vector<std::string> pdata_fields(std::size_t row, std::size_t n);
// The twelve labels (2,1)..(2,10), (3,9), (3,10).
std::vector<std::string> log_label_fields();
// The eight figures (3,1)..(3,8) as whole numbers in 5, 3, 3, 3, 10, 6, 9, 9.
std::vector<std::string> log_figure_fields();
// A row of served counts (5, 6 or 7): columns 1 to 9 in 7, column 10 in 10.
std::vector<std::string> log_served_fields(std::size_t row);
// An export field, whole; quoted when it holds "," or a quote, so that a
// menu line with "," stays one cell. And a line of such fields.
std::string csv_field(std::string_view text);
std::string csv_line(const std::vector<std::string>& fields);
// doprint.dbf at `dbf`: the sheet's layout and every sheet row in order.
void write_print_rows(const std::filesystem::path& dbf);

// ---- Saved days in sfrep3 (open under log_saved_alias, tag r3).
// One row of a block: the fields it names; the others keep their text when
// the row is rewritten and are blank on a new row.
struct BlockRow {
    std::vector<std::pair<int, std::string>> cells;  // field index (0 aa .. 16 qq), text
    void put(int i, std::string text) { cells.emplace_back(i, std::move(text)); }
};
std::vector<std::uint32_t> saved_rows_of(std::string_view day);
bool day_saved(std::string_view day);
// Writes the block of the day in the folder (stored form), journaled
// under the work-path code; nothing when the stored block holds these rows
// already.
void save_block(std::string_view folder, std::string_view code, std::string_view day,
                const std::vector<BlockRow>& rows);
// The day's rows, aa..qq each, in tag order.
std::vector<LogRow> load_block(std::string_view day);

// The header records of a saved day: one record per dish line (aa the date
// text on the first, bb..ll the line in 10-byte pieces), then title and
// figures, the labels with the approval boxes and the class grid, the
// place with the nutrient fields, the nutrient names; the sheet's rows
// follow. A single path keeps one dish line, a combined one three.
std::vector<BlockRow> log_header_block(const std::vector<std::string>& lines, double man,
                                       const std::array<std::string, log_nutrients>& fields);
// The day's block `rows` read back: pdata reset as a load, the header
// records (each only when present) into pdata, `lines`, `man` and `fields`,
// the rest onto the sheet, `totals` from its first total line as stored.
void load_log_day(const std::vector<LogRow>& rows, std::vector<std::string>& lines, double& man,
                  std::array<std::string, log_nutrients>& fields,
                  std::optional<TotalBoxes>& totals);
// Dish-line pieces: the line padded to the next multiple of ten bytes, at
// most eleven pieces; and the pieces joined back.
inline constexpr int menu_line_bytes = 110;
std::array<std::string, 11> menu_pieces(std::string_view line);
void register_daily_log_rerunner();

}  // namespace mealreports
