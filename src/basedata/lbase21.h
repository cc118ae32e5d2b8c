#pragma once

// The foodstuff screen's logic, apart from its form (ui/lbase21.*): the
// caption that chooses the mode, the states with their heights and colours,
// one list over a cursor of the foodstuff master with its own search filter
// and the rows in view, the cell rules, the buttons, the row-change labels,
// the foodstuff list print, and the picker's and the survey adder's OK.
//
// Both lists are cursors on the master of the base folder: "sfdbf51" (the
// main list) and "sfdbf52" (the reference list), in the order "sfdbf5".
// Texts are CP949 bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "basedata/foodstuff.h"
#include "core/page_rows.h"
#include "xbase/table.h"

namespace printrunner {
class WaitObserver;
}

namespace basedata {

class PriceSurveyPort;

inline constexpr std::string_view main_alias = "sfdbf51";
inline constexpr std::string_view reference_alias = "sfdbf52";
inline constexpr std::string_view copy_store_name = "sfdbf53";
inline constexpr std::string_view lbase21_code = "lb21";
inline constexpr std::string_view lbase21_form = "lbase21";

// ---------------------------------------------------------------- opening

enum class Lbase21Mode { none, editor, picker, adder, intake };

// The mode a caption opens, first match wins: bytes 1 to 8 "기초자료" with
// bytes 11 to 14 "식품" the editor, "재료선택" with "식품" the picker, the
// survey's caption (bytes 11 to 14 "시장") the adder, bytes 1 to 8
// "권장영양" the intake editor; none for anything else.
Lbase21Mode lbase21_mode(std::string_view caption);

// The caption other screens open the picker with: "재료선택--식품." and
// the caller's own caption from its ninth byte.
std::string picker_caption(std::string_view caller_caption);
// The caption the price survey opens the adder with (UTF-8).
inline constexpr const char* adder_caption = "재료추가--시장물가조사";

// Opens the two cursors on `sfdbf5` of the base folder (a stored path, as
// tdir(1) holds it) in key order; lconfig is opened from the program folder
// with its tag when it is not open.
void open_lbase21_tables(std::string_view base_folder);
// Closes both cursors.
void close_lbase21_tables();

// The intake mode's tables: the standard's intakes (`tdir(5)` names the
// standard) as the main list and `sfdbf5a` as the reference list, both of the
// base folder and in the order "sfdbf5a1", each given its vitamin D defaults.
// For the standard "dbf" both lists are cursors on `sfdbf5a`.
void open_intake_tables(std::string_view base_folder, std::string_view standard);
// Another applied table (the host path, UTF-8, that the file dialog gave) as
// the reference list, in the order "sfdbf5a1" when it has that tag, else in
// name order for this cursor alone. It is opened and checked (its rows must
// begin with the four key fields) before the previous table is let go, so a
// file that cannot serve changes nothing (the error is raised). The chosen
// path is left in tdata(4) in the stored code page.
xbase::Table& open_applied_table(const std::string& chosen);

// ---------------------------------------------------------------- states

enum class ListState { list, print_range, unit_link, pick };
int state_height(ListState s);  // 165, 213, 361; the pick state 165
bool state_cyan(ListState s);   // the unit-link state's main list
// Rows marked deleted are shown in the list and print-range states.
bool state_shows_deleted(ListState s);

// The pending-edit marker of the window.
enum Pending : int {
    pending_none = 0,
    pending_cell = 1,
    pending_reference_search = 2,
    pending_main_search = 3
};

// ---------------------------------------------------------------- one list

// Whether the 44-byte key holds the text without its surrounding blanks
// anywhere, bytes compared exactly. Nothing in the text is a pattern.
bool key_contains(std::string_view key, std::string_view text);

// One list over a cursor of the master: its search, its filter and the rows
// the grid shows. The contains filter tests every key once, when it is set;
// scrolling and moving afterwards only look the row up in what it found.
class FoodList : public core::PagedRows {
public:
    // `order` is the tag searches use; empty keeps the cursor's own order.
    explicit FoodList(xbase::Table& cursor, std::string order = std::string(foodstuff_tag));
    ~FoodList() override;  // takes its filter off the cursor
    FoodList(const FoodList&) = delete;
    FoodList& operator=(const FoodList&) = delete;
    xbase::Table& table() const override { return *t_; }
    // The list moves onto another cursor: the filter goes first, while the
    // old cursor is still open.
    void rebind(xbase::Table& cursor, std::string order);

    // The near seek of a typed text (its trailing blanks included): the
    // filter goes, and the cursor stands on the first key at or after it
    // (end of file when none). True when that key begins with the text.
    bool near_seek(std::string_view text);
    // The contains filter: an empty text (after blanks are dropped) removes
    // it; any other keeps the rows whose key contains the text and stands on
    // the first of them. The number of rows kept.
    std::size_t contains(std::string_view text);
    void clear_filter();
    bool filtered() const { return filtered_; }
    // Keys tested since the list was made.
    std::size_t keys_tested() const { return keys_tested_; }
    // A row made from a row of the filter (a copy) joins it.
    void join_filter(std::uint32_t recno);
    // Whether a record is a row of the list now (filter and deleted switch).
    bool visible(std::uint32_t recno) const override;
    // A row of the filter was marked deleted or recalled through this list.
    void note_deleted(std::uint32_t recno, bool deleted);

    // Up to n rows from `top` on in the list's order (the filter and the
    // deleted switch apply); from the first row when top is 0 or not a row.
    // Reads only those rows; the cursor's position is given back.
    std::vector<std::uint32_t> page(std::uint32_t top, std::size_t n) override;
    // The row n rows before or after `from` (clamped to the first or last).
    std::uint32_t step(std::uint32_t from, long n) override;
    std::uint32_t first_row() override;
    std::uint32_t last_row() override;

    // The scroll bar: the rows of the list (exact with a filter, the table's
    // rows without one) and where a row stands among them. Without a filter
    // the place is judged from the key between the first and the last key,
    // so that no rows but those in view are read.
    std::size_t extent() override;
    std::size_t place_of(std::uint32_t recno) override;
    std::uint32_t row_at_place(std::size_t place) override;

private:
    void install_filter();
    void use_order();

    xbase::Table* t_;
    std::string order_;
    bool filtered_ = false;
    std::vector<std::uint32_t> matches_;  // key order, deleted rows included
    std::vector<char> member_;            // by recno
    std::vector<char> gone_;              // by recno: marked deleted, as last seen
    std::size_t keys_tested_ = 0;
};

// ---------------------------------------------------------------- rows

// The basis label of the current row: "삭제됨" for a row marked deleted,
// "100g 당" for unit "kg", else "0.1" + the unit without blanks + " 당".
std::string basis_label(const xbase::Table& t5);
// The weight box is shown for a unit that is not "kg" in any letter case.
bool shows_weight(const xbase::Table& t5);
// name.std1.std2.unit, each without surrounding blanks.
std::string key_text(const xbase::Table& t5);

// The rename question (CP949): "명칭" + the old name (20 bytes) + "을" + the
// new name without surrounding blanks + "로 변경합니다.".
std::string rename_question(std::string_view old_name, std::string_view new_name);

enum class CellEdit { unchanged, stored, refused };
// A typed value for field `field` (1 to 53) of the current row. The main
// list's name asks the rename question when the stored name is not blank
// (Cancel keeps the name and the short name) and derives the short name
// again; std1 loses its leading blanks and derives the short name again;
// std2 and unit lose their leading blanks; other fields are stored as typed.
// In the reference list, the four key fields lose their leading blanks.
// Without short names (intake rows have none) nothing is derived.
CellEdit edit_cell(xbase::Table& t5, int field, std::string_view typed, bool main_list,
                   bool short_names = true);

// ---------------------------------------------------------------- buttons

// "삭제" and "복구": the mark set or taken off, then the next row (the row
// itself stays current at the end).
void delete_row(FoodList& list);
void recall_row(FoodList& list);
// A click on the mark column: the mark of `recno` turned over (and the
// list told); the cursor stays on it.
void toggle_mark(FoodList& list, std::uint32_t recno);
// The detail boxes: the typed short name (cut to its 20 bytes) and waste
// percentage into the current row; the short name derived again from the
// name and std1. Nothing at the end of the list.
void store_short_name(xbase::Table& t5, std::string_view typed);
void store_loss(xbase::Table& t5, std::string_view typed);
void rederive_short_name(xbase::Table& t5);

// "복사": the current row, all fields, appended to the copy store (`mass` 0
// stored as 1), then a new row of the master from that copy; the cursor
// stands on it. The new row's record.
std::uint32_t copy_row(FoodList& list, xbase::Table& copy_store);
// "추가": the filter goes; a row with a blank name is taken, else a blank
// row with unit "kg" is appended. The row's record.
std::uint32_t add_row(FoodList& list);

// ---------------------------------------------------------------- print

// A number of the print line: 13 characters as 9,999,999.999; zero as 13
// blanks.
std::string print_number(double v);

struct PrintColumns {
    std::vector<std::string> names;  // nine labels (blank where no row)
    std::vector<std::string> units;  // nine units
    std::vector<int> fields;         // engine field index, -1 prints blank
};
// The nine display nutrients: rows "s@" 01 to 09 of the nutrient list.
PrintColumns print_columns(const std::vector<Nutrient>& list, const xbase::Table& t5);

// The print line of the current row: the 44-byte key, the nine values and
// `loss`, each as print_number.
std::string print_line(const xbase::Table& t5, const PrintColumns& columns);

// The range's rows in key order: from the first key at or after `from` to
// the last key not greater than `to`; the ends are swapped first when from
// is greater (true is returned then). Rows marked deleted are included and
// rows outside the list's filter are not. The cursor's position is given back.
bool print_range_lines(FoodList& list, std::string& from, std::string& to,
                       const PrintColumns& columns, std::vector<std::string>& lines);

// The foodstuff list print: tempx\print (opened exclusively, emptied) filled
// with the range's lines, then the job "lbase21" through the print hand-off:
// "Title=lbase21;preview;" + institution + ";", Line1 the nine names and
// Line2 the nine units. False when the wait was left. `from` and `to` are
// tdir(4) and tdir(5), swapped in place when needed.
bool lprint(FoodList& list, std::string& from, std::string& to, std::string_view institution,
            printrunner::WaitObserver& observer, const std::filesystem::path& runner_folder = {});

// ---------------------------------------------------------------- pick

// The picked-foodstuff value of the current row: the key and the short name
// (derived and stored when blank), 64 bytes.
std::string picked_value(xbase::Table& t5);
// A row without a name is neither picked nor added to the survey: the
// refusal is shown (OK only, title "morva95") and true returned.
inline constexpr const char* blank_name_refusal = "'명칭' 항목을 기록하십시요.";
bool refuse_blank_name(const xbase::Table& t5);
// Whether the callers that register "lb21" may open a picker now.
bool picker_may_open();

// The survey adder's OK for the current row of the master.
enum class AdderResult { refused, kept, moved, added };
AdderResult adder_ok(xbase::Table& t5, PriceSurveyPort& survey);
// Its texts (UTF-8 / CP949 where stored text joins them).
inline constexpr const char* adder_refusal =
    "분류표에서 [부 항목]을 지정하여 주십시오.\n[주 항목] 모드에서는 추가 불가...";
std::string move_question(std::string_view sort1, std::string_view sort2);

}  // namespace basedata
