#pragma once

// The market price survey: what the kitchen's foodstuffs cost at up to three
// markets (A, B, C), week by week. Categories form a two-level tree in
// `asort` (a main name alone, or a main with a sub name); the surveyed items
// of `prclista` are filed under them and serve as the template of new
// documents. A survey document is a row of `prclistl` with its priced lines
// in `prclist`; the lowest surveyed price of a line becomes the foodstuff's
// unit price `uprice` in `sfdbf5`.
//
// Tables, by alias, once open_survey_tables has run: "asort", the item
// views "prclista" (look-up, tag fssu) and "sprclista" (browsing), of the
// base folder; "prclistl", the line views "prclist" (look-up, tag fssu,
// held to the current document) and "sprclist" (browsing) of the survey
// folder; "sfdbf5" of the base folder; "sctdfood", the orders `ctdfood` of
// the survey folder held to the order range of the period text (a cursor
// apart from the "ctdfood" the launcher keeps). Texts are CP949 bytes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printrunner/handoff.h"
#include "xbase/table.h"

namespace ordering {

// The 33-byte period text the launcher hands over.
struct SurveyPeriod {
    std::string text;
    // "2003054": the year-month of the week's Saturday and the week digit.
    std::string prefix() const { return text.substr(0, 7); }
    // "2003.05.17": the day before the week shown.
    std::string survey_date() const { return text.size() >= 17 ? text.substr(7, 10) : ""; }
    std::string first() const { return text.size() >= 25 ? text.substr(17, 8) : ""; }
    std::string last() const { return text.size() >= 33 ? text.substr(25, 8) : ""; }
};

enum class SurveyMode { prices = 1, categories = 2, paste = 3, sending = 4 };

// ---- Opening

// Creates webmail\recieved and webmail\sending under the program folder
// when missing, opens the tables above from the base folder and the survey
// folder (stored forms) and holds sctdfood to the period's order range.
void open_survey_tables(std::string_view base, std::string_view survey, const SurveyPeriod& p);
void close_survey_tables();

// ---- Categories

// A category: main name and sub name, each as stored (10 bytes, padded);
// sub blank for a main category.
struct Category {
    std::string main, sub;
    bool is_main() const;
    // "주식" or "주식/쌀": both names trimmed.
    std::string path() const;
    std::string key() const { return main + sub; }  // the `asort` key, 20 bytes
};
// Splits a path at "/" and pads both names to 10 bytes.
Category category_of_path(std::string_view path);

struct TreeNode {
    std::string key;    // "12_"
    std::string label;  // trimmed name
    int parent = -1;    // index of the root node, -1 for a root
    Category category;
};
struct SurveyTree {
    std::vector<TreeNode> nodes;
    int selected = -1;     // the node to select: the remembered path's, else the first
    std::string cnextkey;  // the last key issued
};
// The tree of `asort` in tag order; `remembered` is the path kept from the
// last closing (the deepest row it begins with wins).
SurveyTree build_tree(std::string_view remembered);

// The number of the next node key: cnextkey + 1 followed by "_"; cnextkey
// takes it.
std::string newkey(std::string& cnextkey);

// Positions `asort` on the category; false when it has no row.
bool position_category(const Category& c);
// Appends "type" + key as a main category, or "Item" + key under `main`.
Category add_main_category(std::string_view node_key);
Category add_sub_category(std::string_view main, std::string_view node_key);
// Deletes the `asort` row of a sub, or every row of a main. Items and lines
// stay.
void delete_category(const Category& c);
// Renames the category to `name` (trimmed, padded): its `asort` rows and its
// items in `prclista`; the lines of documents keep their names. False, after
// "이미 동일 항목이 있습니다!", for a duplicate or a blank name; nothing
// changes then. `asort` stands on the renamed row afterwards.
bool rename_category(const Category& c, std::string_view name);

// Whether a row of items or lines is filed under the category (a main
// matches all its subs).
bool in_category(const xbase::Table& r, const Category& c);
// The look-up view "prclist" held to the current document of prclistl.
void hold_document();
// The browsing view of the mode ("sprclista" in mode 2, else "sprclist"):
// the current document's lines (modes 1, 3, 4), of the category unless
// `all`, in tag sort or, `by_name`, fssu; at its first row.
void apply_scope(SurveyMode mode, bool all, const Category& c, bool by_name);

// ---- Prices

// The smallest price above 0; 0 when none is.
double lowest_price(double a, double b, double c);

// Edits of a line of the current document in price entry, the line being
// the current row of "sprclist". market 1..3, or 0 for the name cell.
void line_edited(int market);
// "기초자료에적용" after its question: every line of the document sets the
// foodstuff's uprice to its lowest price, 0 included. False when cancelled.
bool apply_to_base(std::string_view docno);
// The grid's "삭제" of the current row of `view` ("sprclista" or
// "sprclist") after its question; false when cancelled or at the end.
bool delete_grid_row(std::string_view view);

// ---- Documents

// prefix + "01" .. "99", the first no document has; nothing when all are taken.
std::optional<std::string> next_free_number(std::string_view prefix);
// A document with the next free number and the defaults of morva.ini, with
// one line per item when `with_items`; prclistl stands on it. False when no
// number was free.
bool newprcl(const SurveyPeriod& p, bool with_items = false);
// A copy of the current document (header and lines) under the next free
// number of the period.
bool copy_document(const SurveyPeriod& p);
// The current document and its lines, after the question. False when
// cancelled or when there is no document.
bool delete_document();
// The current document's number changed from `old_number`: restored with
// "이미 동일 항목이 있습니다!" when another document has it (false), else its
// lines follow.
bool renumber_document(std::string_view old_number);
// A header field left after a change: its trimmed value to the PriceList
// key of morva.ini (line breaks of the trend note as "^").
void store_header_default(std::string_view field, std::string_view value);

// The "y " record of this workstation in lconfig.
struct SurveyPosition {
    int left = 0, top = 0;
};
std::optional<SurveyPosition> survey_position();
void store_survey_position(SurveyPosition p);

// ---- Print

enum class SurveyKind { survey = 1, quotation = 2 };
enum class Grouping { all, main, sub };  // "전체", "주", "부"

struct PrintRow {
    std::string fss, std2, unit;
    double market1 = 0, market2 = 0, market3 = 0;
    std::string orderprice;
    double buyprice = 0;
    std::string note;
    int id = 0;  // 0 items, headings, filler; 2 note; 1 last note row; 3 footer
};
struct PrintOptions {
    SurveyKind kind = SurveyKind::survey;
    Grouping grouping = Grouping::all;
    bool adjusted = false;    // "조정단가"
    std::string survey_date;  // the date box, "2003.05.17"
    std::string weekday;      // the weekday box
};
struct PrintRows {
    std::vector<PrintRow> rows;
    std::string label;  // the category label of the header
};

// The number of lines of a trend note at 128 bytes a line.
int note_lines(std::string_view note);
// The print rows of the current document (dodbf1 without the review).
PrintRows print_rows(const PrintOptions& o);
// Writes the rows as the hand-off table at `dbf`.
void write_print_table(const std::filesystem::path& dbf, const std::vector<PrintRow>& rows);
// The approval captions of "결재항목1" for the work path.
std::string approval_captions();
// The job header: "pricelist1", mode, the kind's title, approvals; Line1
// the institution and the label.
void doform(std::string_view mode, SurveyKind kind, std::string_view label,
            const std::filesystem::path& program_folder);

// The print command: waits for a free hand-off (false when the user left
// the wait: nothing written), writes the rows as doprint.dbf, lets `review`
// show and correct them, writes the header and starts the print runner from
// `runner_folder` (empty: beside the program).
bool print_document(std::string_view mode, const PrintOptions& o,
                    printrunner::WaitObserver& observer,
                    const std::function<void(const std::filesystem::path&)>& review,
                    const std::filesystem::path& runner_folder = {});

// ---- Exchange files

// The name of the current document's exchange file without ".dbf": the
// first 4 bytes of the institution (never half a character) + bytes 5 to 8
// of docno.
std::string exchange_name(std::string_view institution, std::string_view docno);
// "File 만들기": after its question writes webmail\sending\<name>.dbf with
// the lines of the current document (docno blank). False when cancelled or
// refused (a name that is no plain file name is reported).
bool write_exchange_file();
// "File 선택": pastes a chosen table of webmail\recieved into the items and
// the current document. False when cancelled or refused.
bool paste_exchange_file();

}  // namespace ordering
