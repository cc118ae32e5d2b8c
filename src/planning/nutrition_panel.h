#pragma once

// The cost sheet's nutrition panel: 15 nutrients in four rows of the scratch
// table `sfdbf27` (exclusive, in tempx):
//
//   row 1  the unit of each nutrient                 grey
//   row 2  the day's nutrients per person             white
//   row 3  recommended per person                     white; light yellow when
//          (the intakes of the meal-count categories  the work path's own
//          weighted by the day's counts, or the work  override row applies
//          path's override row)
//   row 4  the current item per person                white
//
// Rows 3 and 4 are shown in italics. Each cell `name1`..`name15` holds a
// number right-aligned in 11 characters with three decimals; `color` holds
// the row's background as an RGB value (red + green * 256 + blue * 65536).
//
// Plain functions on the cost sheet's open tables: "sfdbf27" (the panel),
// "sfdbf24" (the working list), "sfdbf22" (the day cost list), "sfdbf4a"
// (the day's meal counts of the work folder, or of the combined folder on a
// combined path), "sfdbf5" (the foodstuff master) and "lconfig" (the
// nutrient list and the nutrition standard). The intake table
// sf<standard>5a of the base folder is opened for each computation under the
// alias "sfdbf5a1" (order `sfdbf5a1`) and closed again. Texts are CP949
// bytes; dates are eight-digit keys.

#include <QAbstractTableModel>
#include <QColor>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace planning {

inline constexpr int kPanelNutrients = 15;
inline constexpr int kPanelRows = 4;
inline constexpr std::string_view panel_table = "sfdbf27";
inline constexpr std::string_view intake_alias = "sfdbf5a1";

// The rows' colours as the panel stores them.
constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) + static_cast<std::uint32_t>(g) * 256u +
           static_cast<std::uint32_t>(b) * 65536u;
}
inline constexpr std::uint32_t panel_grey = rgb(192, 192, 192);
inline constexpr std::uint32_t panel_white = rgb(255, 255, 255);
inline constexpr std::uint32_t panel_override = rgb(255, 255, 128);

// What the panel reads of the cost sheet.
struct PanelSheet {
    std::string ymd1;      // the sheet's date
    std::string id2;       // its work-path code; "@" in byte 5 is a combined path
    std::string basedata;  // the base folder, stored form (holds the intake tables)
};

// True when the code is a combined path's ("@" in its fifth byte).
bool combined_path(std::string_view code);

// The panel's state as the sheet keeps it between the operations.
struct NutritionPanel {
    // The field names of the 15 nutrients (properties dcal1..dcal15), from
    // the `lconfig` "s@" rows 1 to 15, lower case; empty for a number the
    // configuration lacks (its cells then stay 0).
    std::array<std::string, kPanelNutrients> dcal{};
    // The nutrient grid's column captions (the label before the first comma).
    std::array<std::string, kPanelNutrients> captions{};
    double head_count = 0;        // persons fed shown in the count box
    std::string text8;            // the count box: a whole number right-aligned in 6
    bool override_found = false;  // row 3 comes from override rows
    std::string nbld;             // combined path: the contributing path being summed, else blank

    // dcal1 .. dcal15 by number (1-based); out of range raises std::out_of_range.
    const std::string& dcal_n(int n) const { return dcal.at(static_cast<std::size_t>(n - 1)); }
};

// A number as a panel cell holds it: 11 characters, three decimals.
std::string panel_cell(double value);
// The count box's text: a whole number right-aligned in six characters.
std::string count_text(double head_count);

// Rebuilds the whole panel: the nutrient names and captions, the four rows
// (row 1 the units), the head count, the recommended row, and through new28
// the day row. On a work path the head count is the persons fed of the day's
// group-9 rows and the recommended row the count-weighted mean of the
// category intakes, replaced by the work path's override row when the intake
// table holds one. On a combined path each contributing work path (a "9#"
// day-counter row of group "B") is summed on its own and the results added.
// Row 4 is left blank until new29. The panel is left on its first row.
void new27(const PanelSheet& sheet, NutritionPanel& panel);

// Adds the day's nutrients per person to row 2 (called by new27): on a work
// path from the working list, on a combined path from the day cost list rows
// of the contributing path panel.nbld; each divided by panel.head_count when
// it is not 0.
void new28(const PanelSheet& sheet, NutritionPanel& panel);

// Fills row 4 for one item: the working-list row's key (44 bytes) and mass.
// A key missing from the foodstuff master (a dish header, the entry row)
// gives 0 throughout.
void new29(const NutritionPanel& panel, std::string_view key, double mass);
// The same for the working list's current row.
void new29(const NutritionPanel& panel);

// The nutrient grid's dynamic rules for one panel row (1 to 4): the
// background from the row's `color`, italics for rows 3 and 4.
struct PanelRowStyle {
    QColor background;
    bool italic = false;
};
PanelRowStyle new271(int row);

// Stores a recommended value typed into row 3, column n (1 to 15): the cell
// takes the number, row 3 turns light yellow, and the work path's override
// row of the intake table is written: appended with all 15 values of row 3
// when missing, else only nutrient n set. A text that is not a number
// counts as 0. Does nothing on a combined path or for n out of range.
void rep273(const PanelSheet& sheet, NutritionPanel& panel, int n, std::string_view text);

// The label beside panel row 1 to 4 (UTF-8): none for the units, then the
// day ("작성영양"), the recommended values ("권장영양") and the current
// item ("식품영양").
std::string_view panel_row_label(int row);

// The panel as the nutrient grid shows it: 4 rows by 15 columns from
// `sfdbf27`, headers from the captions, backgrounds and italics as new271
// says. Cells of row 3 are editable on a work path: an edit is stored
// through rep273. Call refresh() after new27, new29 or an outside change.
class NutritionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    NutritionModel(PanelSheet sheet, NutritionPanel& panel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void refresh();

private:
    PanelSheet sheet_;
    NutritionPanel& panel_;
};

}  // namespace planning
