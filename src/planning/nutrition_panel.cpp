/*
 * Computes and shows a four-row table of nutrient values: units, the planned meals per head, the
 * recommended intake, and one chosen item per head. new27 rebuilds it from the day's head counts
 * and the standard's intake table, calling new28 for the planned row; new29 refills the item row
 * and rep273 stores a typed recommendation. NutritionPanel carries the column-to-field map and the
 * head count between these calls, so new27 has to run first. Rows are addressed by record number,
 * and the Qt model reads the same table directly.
 */
#include "planning/nutrition_panel.h"

#include <QFont>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "basedata/foodstuff.h"
#include "basedata/mealcount.h"
#include "basedata/nutrition_standard.h"
#include "core/day_key.h"
#include "core/put_field.h"
#include "planning/row_keys.h"
#include "platform/paths.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::Table;
using Values = std::array<double, kPanelNutrients>;

constexpr std::size_t key_length = 44;
constexpr std::size_t name_length = 20;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string cell_field(int n) { return "name" + std::to_string(n); }

// The name an override row carries: the work-path code, blank-padded.
std::string override_name(std::string_view code) {
    return xbase::pad_bytes(xbase::pad_bytes(code, 5), name_length);
}

// The intake table of the sheet's standard, open under its alias for one
// computation and closed again, also when the computation fails.
class IntakeTable {
public:
    // Anything thrown here leaves before the caller has changed the panel, because new27 builds
    // this object ahead of its zap.
    explicit IntakeTable(const PanelSheet& sheet) {
        const std::string table = basedata::intake_table(basedata::nutrition_standard(sheet.id2));
        // The standard code comes from the configuration: its table must stay
        // in the base folder.
        const auto base = platform::host_path(sheet.basedata);
        // Called for its check alone, before the table is opened; the joined path is not used.
        platform::join_checked(base, table + ".dbf");
        t_ = &areas().use(base, table, intake_alias, xbase::OpenMode::shared, "sfdbf5a1");
    }
    // A destructor that lets an exception out ends the program, so a failing close is swallowed.
    ~IntakeTable() {
        try {
            areas().close(intake_alias);
        } catch (...) {
        }
    }
    // A copy would close the shared alias a second time, under the feet of the other object.
    IntakeTable(const IntakeTable&) = delete;
    IntakeTable& operator=(const IntakeTable&) = delete;

    // The values of the row with this 20-byte name, when there is one.
    bool values(std::string_view name, const NutritionPanel& panel, Values& out) {
        // A found row stays current in the table, which rep273 relies on to write into it. When
        // there is no such row, `out` keeps its old contents.
        core::use_order(*t_, "sfdbf5a1");
        if (!t_->seek(xbase::pad_bytes(name, name_length))) return false;
        for (int n = 1; n <= kPanelNutrients; ++n) out[n - 1] = value(*t_, panel, n);
        return true;
    }
    Table& table() { return *t_; }

    // A column with no nutrient assigned, or a table lacking that field, counts as 0 instead of
    // failing.
    static double value(const Table& t, const NutritionPanel& panel, int n) {
        const std::string& f = panel.dcal_n(n);
        if (f.empty()) return 0;
        const int i = t.field_index(f);
        return i < 0 ? 0 : t.num(i);
    }

private:
    Table* t_ = nullptr;
};

Table& panel_rows() { return areas().get(panel_table); }

// Row numbers start at 1 and are record numbers, so the four rows must stay in the order new27
// appends them.
void go_row(Table& p, int row) {
    if (row < 1 || static_cast<std::uint32_t>(row) > p.record_count())
        throw std::out_of_range("nutrition panel row " + std::to_string(row));
    p.go(static_cast<std::uint32_t>(row));
}

// Cells hold text, so a value read back has the three decimals panel_cell wrote and not the full
// precision of the computation.
double cell_value(Table& p, int row, int n) {
    go_row(p, row);
    return xbase::parse_val(p.str(cell_field(n)));
}
void put_values(Table& p, int row, const Values& v) {
    go_row(p, row);
    for (int n = 1; n <= kPanelNutrients; ++n)
        core::put_text(p, cell_field(n), panel_cell(v[n - 1]));
}
void put_colour(Table& p, int row, std::uint32_t colour) {
    go_row(p, row);
    core::put_num(p, "color", static_cast<double>(colour));
}

// The day's group-9 counts of one work path (all of the day's rows when
// `path` is not given), weighted by the category intakes.
struct Weighted {
    double head = 0;
    Values sums{};
};
// Gives the average intake per head, weighted by category. With 30 persons at 600 and 10 at 800
// the sum is 26000, and divided by 40 it is 650. It moves the record of `counts`, so a caller must
// not be in the middle of its own walk of that table.
Weighted weigh(Table& counts, std::string_view day, const std::string* path, IntakeTable& intake,
               const NutritionPanel& panel) {
    Weighted w;
    core::use_order(counts, "sfdbf4a");
    counts.seek_near(day);
    std::vector<std::pair<double, std::string>> rows;  // signed count, category
    for (; !counts.eof() && core::day_key(counts) == day; counts.skip(1)) {
        if (path && path_part(counts.str("id2")) != *path) continue;
        // The sign decides how a row enters: 0 leaves it out, a negative one takes its count off
        // both the head count and the sums.
        const int sign = basedata::persons_fed_sign(counts.str("ssort"), counts.str("std1"));
        if (sign == 0) continue;
        rows.emplace_back(sign * counts.num("stock"), counts.str("foodstuffs"));
    }
    for (const auto& [count, category] : rows) {
        w.head += count;
        Values v{};
        // Such persons still stand in the divisor and so lower the average: 30 at 600 and 10
        // without an intake row give 18000 / 40 = 450.
        if (!intake.values(category, panel, v)) continue;  // counts, adds no intake
        for (int n = 0; n < kPanelNutrients; ++n) w.sums[n] += count * v[n];
    }
    // With a head count of 0 there is nothing to divide by, and the sums stay as they are.
    if (w.head != 0)
        for (double& s : w.sums) s /= w.head;
    return w;
}

// The edible part of a quantity times a nutrient per 100 g (or per tenth of
// the unit of a counted item), for every nutrient.
// The master's field numbers of the panel's nutrients and of the loss,
// looked up once for a computation over many items (-1: no such field).
struct MasterFields {
    int loss = -1;
    std::array<int, kPanelNutrients> nutrient{};
    MasterFields(const Table& f5, const NutritionPanel& panel) : loss(f5.field_index("loss")) {
        for (int n = 1; n <= kPanelNutrients; ++n) {
            const std::string& f = panel.dcal_n(n);
            nutrient[static_cast<std::size_t>(n - 1)] = f.empty() ? -1 : f5.field_index(f);
        }
    }
};

// `out` is zeroed before any test, so on false (blank name or item not in the master) the caller
// holds zeros and may write them straight away.
bool item_values(const MasterFields& fields, std::string_view key, double mass, Values& out) {
    out = {};
    if (blank_key_name(key)) return false;
    Table& f5 = areas().get("sfdbf5");
    core::use_order(f5, "sfdbf5");
    if (!f5.seek(xbase::pad_bytes(key, key_length))) return false;
    // A master without the field fails as a lookup by name does.
    const double loss = fields.loss >= 0 ? f5.num(fields.loss) : f5.num("loss");
    // Taking off the loss in percent divides by 100, and ten 100 g portions to the unit multiply
    // by 10, which leaves / 10. A mass of 0.2 with a loss of 10 gives 0.2 * 90 / 10 = 1.8
    // portions, so a nutrient of 150 per portion comes to 270.
    const double edible = mass * (100.0 - loss) / 10.0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        const int i = fields.nutrient[n];
        out[n] = edible * (i < 0 ? 0 : f5.num(i));
    }
    return true;
}

// Looks the field numbers up on each call, which suits a single item; loops build MasterFields
// once and use the other form.
bool item_values(const NutritionPanel& panel, std::string_view key, double mass, Values& out) {
    return item_values(MasterFields(areas().get("sfdbf5"), panel), key, mass, out);
}

// Clears the map first, so a column whose nutrient is no longer listed falls back to an empty
// field name and reads as 0. Should two entries share a number, the later one wins. The units go
// into row 1, which therefore has to exist already.
void read_nutrients(NutritionPanel& panel) {
    panel.dcal = {};
    panel.captions = {};
    std::array<std::string, kPanelNutrients> units{};
    for (const auto& nu : basedata::nutrient_list()) {
        if (!nu.main || nu.number < 1 || nu.number > kPanelNutrients) continue;
        const auto i = static_cast<std::size_t>(nu.number - 1);
        panel.dcal[i] = nu.field;
        panel.captions[i] = nu.label;
        units[i] = nu.unit;
    }
    Table& p = panel_rows();
    go_row(p, 1);
    for (int n = 1; n <= kPanelNutrients; ++n)
        core::put_text(p, cell_field(n), units[static_cast<std::size_t>(n - 1)]);
}

}  // namespace

bool combined_path(std::string_view code) { return code.size() >= 5 && code[4] == '@'; }

std::string panel_cell(double value) {
    std::string out(11, ' ');
    xbase::format_number(value, 11, 3, out.data());
    return out;
}

std::string count_text(double head_count) {
    std::string out(6, ' ');
    xbase::format_number(head_count, 6, 0, out.data());
    return out;
}

// The order of steps matters: the rows must exist before the units are written, the field map must
// be read before any value is looked up, and the head count must be set before new28 divides by
// it.
void new27(const PanelSheet& sheet, NutritionPanel& panel) {
    core::check_day_key(sheet.ymd1);
    IntakeTable intake(sheet);
    Table& p = panel_rows();
    p.zap();
    // Creates records 1 to 4, the numbers go_row uses from here on.
    for (std::uint32_t colour : {panel_grey, panel_white, panel_white, panel_white}) {
        p.append_blank();
        core::put_num(p, "color", static_cast<double>(colour));
    }
    read_nutrients(panel);
    panel.override_found = false;
    panel.nbld.clear();

    Table& counts = areas().get("sfdbf4a");
    Values recommended{};
    Values own{};
    if (!combined_path(sheet.id2)) {
        const Weighted w = weigh(counts, sheet.ymd1, nullptr, intake, panel);
        recommended = w.sums;
        panel.head_count = w.head;
        panel.text8 = count_text(w.head);
        new28(sheet, panel);
        // The override takes the place of the whole computed row, a 0 in one of its fields
        // included.
        if (intake.values(override_name(sheet.id2), panel, own)) {
            panel.override_found = true;
            recommended = own;
        }
    } else {
        // The contributing paths: the day counters of group B, each path once.
        std::vector<std::string> paths;
        // Gathered from all dated rows with a code, not just the day counters, and as a set, so
        // that each code's override is added once below.
        std::set<std::string> codes;  // every code among the day's rows
        // Paths and codes are collected completely before weighing starts, because weigh walks
        // this same table and would lose the place here.
        core::use_order(counts, "sfdbf4a");
        counts.seek_near(sheet.ymd1);
        for (; !counts.eof() && core::day_key(counts) == sheet.ymd1; counts.skip(1)) {
            const std::string id2 = counts.str("id2");
            if (!xbase::rtrim(id2).empty()) codes.insert(xbase::pad_bytes(id2, 5));
            const std::string std1 = counts.str("std1");
            if (std1.rfind("9#", 0) == 0 && xbase::rtrim(counts.str("ssort")) == "B" &&
                std::find(paths.begin(), paths.end(), path_part(id2)) == paths.end())
                paths.push_back(path_part(id2));
        }
        double total = 0;
        // Rows 2 and 3 are sums of per-head figures, one for each path. If one path plans 9000 for
        // 30 persons and another 4000 for 10, row 2 gets 300 + 400 = 700, not 13000 / 40.
        for (const std::string& path : paths) {
            const Weighted w = weigh(counts, sheet.ymd1, &path, intake, panel);
            // new28 picks its cost rows by `nbld` and divides by `head_count`, so both must
            // describe this path before the call.
            panel.nbld = path;
            panel.head_count = w.head;
            panel.text8 = count_text(w.head);
            new28(sheet, panel);
            for (int n = 0; n < kPanelNutrients; ++n) recommended[n] += w.sums[n];
            total += w.head;
        }
        // The loop leaves the last path's values behind. From here on the panel stands for all
        // paths, and new29 divides by the total.
        panel.nbld.clear();
        panel.head_count = total;
        panel.text8 = count_text(total);
        Values overrides{};
        for (const std::string& code : codes) {
            if (!intake.values(override_name(code), panel, own)) continue;
            panel.override_found = true;
            for (int n = 0; n < kPanelNutrients; ++n) overrides[n] += own[n];
        }
        // One override is enough to replace all the computed sums; codes without an override add
        // nothing to the row.
        if (panel.override_found) recommended = overrides;
    }
    if (panel.override_found) put_colour(p, 3, panel_override);
    put_values(p, 3, recommended);
    p.flush();
    p.go_top();
}

// Adds to row 2 instead of replacing it, so that new27 can call it once for each path. A second
// call for the same path without a fresh panel would count its food twice.
void new28(const PanelSheet& sheet, NutritionPanel& panel) {
    Values sums{};
    Values v{};
    if (!combined_path(sheet.id2)) {
        Table& list = areas().get("sfdbf24");
        // The place in the working list is put back after the walk, since new29 takes its item
        // from the current row.
        const std::uint32_t at = list.recno();
        std::vector<std::pair<std::string, double>> items;
        for (list.go_top(); !list.eof(); list.skip(1)) {
            if (xbase::rtrim(list.str("ssort")) == "m") continue;  // a dish header
            items.emplace_back(stored_key(list), list.num("mass"));
        }
        list.go(at);
        Table& f5 = areas().get("sfdbf5");
        // One look at the master for all of its seeks.
        const xbase::ReadHold hold(f5);
        // Built after `hold` and used for the whole loop, so field names are not searched again
        // for each item.
        const MasterFields fields(f5, panel);
        for (const auto& [key, mass] : items)
            if (item_values(fields, key, mass, v))
                for (int n = 0; n < kPanelNutrients; ++n) sums[n] += v[n];
    } else {
        // The combined form reads the day's stored cost rows of the path in `nbld`, not the
        // working list.
        Table& t22 = areas().get("sfdbf22");
        core::use_order(t22, "sfdbf22");
        std::vector<std::pair<std::string, double>> items;
        t22.seek_near(sheet.ymd1);
        for (; !t22.eof() && core::day_key(t22) == sheet.ymd1; t22.skip(1))
            if (path_part(t22.str("id2")) == panel.nbld)
                items.emplace_back(stored_key(t22), t22.num("mass"));
        Table& f5 = areas().get("sfdbf5");
        const xbase::ReadHold hold(f5);
        const MasterFields fields(f5, panel);
        for (const auto& [key, mass] : items)
            if (item_values(fields, key, mass, v))
                for (int n = 0; n < kPanelNutrients; ++n) sums[n] += v[n];
    }
    // Without a head count the totals go into the row undivided.
    if (panel.head_count != 0)
        for (double& s : sums) s /= panel.head_count;
    Table& p = panel_rows();
    // On a fresh panel the cells are still blank and add nothing; on a combined path they hold the
    // sum of the paths done so far.
    for (int n = 1; n <= kPanelNutrients; ++n) sums[n - 1] += cell_value(p, 2, n);
    put_values(p, 2, sums);
}

// Row 4 is written even when the item is blank or unknown, so the previous item's figures give way
// to zeros.
void new29(const NutritionPanel& panel, std::string_view key, double mass) {
    Values v{};
    if (item_values(panel, key, mass, v) && panel.head_count != 0)
        for (double& x : v) x /= panel.head_count;
    Table& p = panel_rows();
    put_values(p, 4, v);
}

void new29(const NutritionPanel& panel) {
    Table& list = areas().get("sfdbf24");
    // With no current row a mass of 0 is passed, which makes every figure 0.
    if (list.eof() || list.bof())
        new29(panel, {}, 0);
    else
        new29(panel, stored_key(list), list.num("mass"));
}

PanelRowStyle new271(int row) {
    Table& p = panel_rows();
    go_row(p, row);
    const auto c = static_cast<std::uint32_t>(p.num("color"));
    PanelRowStyle s;
    // The colour is packed with red in the lowest byte: 0xFF8040 gives red 64, green 128 and blue
    // 255.
    s.background = QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
    s.italic = row >= 3;
    return s;
}

// Stores one typed value, `n` counting columns from 1. It does nothing on a combined path, whose
// row 3 is a sum over several codes and has no single override row to write to. Row 3 is updated
// first, because a new override row is copied from it.
void rep273(const PanelSheet& sheet, NutritionPanel& panel, int n, std::string_view text) {
    if (combined_path(sheet.id2) || n < 1 || n > kPanelNutrients) return;
    const double value = xbase::parse_val(text);
    Table& p = panel_rows();
    go_row(p, 3);
    core::put_text(p, cell_field(n), panel_cell(value));
    put_colour(p, 3, panel_override);
    panel.override_found = true;

    IntakeTable intake(sheet);
    Table& t = intake.table();
    Values own{};
    // The call is made for its seek: on success the table stands on the override row, and the one
    // field changed is written there.
    if (intake.values(override_name(sheet.id2), panel, own)) {
        const std::string& f = panel.dcal_n(n);
        if (!f.empty()) core::put_num(t, f, value);
    } else {
        // An override later replaces the whole recommendation, so a new one needs all its
        // nutrients. They are taken from row 3, which already holds the typed value beside the
        // figures shown until now.
        Values row3{};
        for (int k = 1; k <= kPanelNutrients; ++k) row3[k - 1] = cell_value(p, 3, k);
        t.append_blank();
        core::put_text(t, "foodstuffs", override_name(sheet.id2));
        for (int k = 1; k <= kPanelNutrients; ++k) {
            const std::string& f = panel.dcal_n(k);
            if (!f.empty()) core::put_num(t, f, row3[k - 1]);
        }
    }
    t.flush();
}

// ---- The grid's model

std::string_view panel_row_label(int row) {
    switch (row) {
        case 2:
            return "작성영양";
        case 3:
            return "권장영양";
        case 4:
            return "식품영양";
        default:
            return "";  // the units speak for themselves
    }
}

NutritionModel::NutritionModel(PanelSheet sheet, NutritionPanel& panel, QObject* parent)
    : QAbstractTableModel(parent), sheet_(std::move(sheet)), panel_(panel) {}

int NutritionModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // find gives a null pointer when the panel table is not open, so a view asking early sees an
    // empty grid.
    const Table* p = areas().find(panel_table);
    return p ? static_cast<int>(std::min<std::uint32_t>(p->record_count(), kPanelRows)) : 0;
}

int NutritionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kPanelNutrients;
}

QVariant NutritionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The model counts rows from 0, the table from 1. Reading a cell or a style moves the table's
    // record, so other code must go to its row itself and not count on the current one.
    const int row = index.row() + 1;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            Table& p = panel_rows();
            go_row(p, row);
            return platform::to_qstring(xbase::trim(p.str(cell_field(index.column() + 1))));
        }
        case Qt::TextAlignmentRole:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            return new271(row).background;
        case Qt::FontRole: {
            QFont f;
            f.setItalic(new271(row).italic);
            return f;
        }
        default:
            return {};
    }
}

QVariant NutritionModel::headerData(int section, Qt::Orientation o, int role) const {
    // Answered ahead of the role test below, which turns away everything but the display text.
    if (o == Qt::Vertical && role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal && section >= 0 && section < kPanelNutrients)
        return platform::to_qstring(panel_.captions[static_cast<std::size_t>(section)]);
    if (o == Qt::Vertical && section >= 0 && section < kPanelRows)
        return QString::fromUtf8(panel_row_label(section + 1).data(),
                                 static_cast<int>(panel_row_label(section + 1).size()));
    return {};
}

Qt::ItemFlags NutritionModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Index 2 is record 3, the recommended row. The check on combined paths matches the one in
    // rep273, so a cell is not offered for an edit that would be dropped.
    if (index.row() == 2 && !combined_path(sheet_.id2)) f |= Qt::ItemIsEditable;
    return f;
}

bool NutritionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    rep273(sheet_, panel_, index.column() + 1, platform::from_qstring(value.toString()));
    // The whole row is announced, not just the edited cell, because the override colour changes
    // the background of all its columns.
    emit dataChanged(this->index(2, 0), this->index(2, kPanelNutrients - 1));
    return true;
}

// Moves no data. To be called after the panel has been rebuilt, it makes the views ask again for
// row count, captions, cells and colours.
void NutritionModel::refresh() {
    beginResetModel();
    endResetModel();
}

}  // namespace planning
