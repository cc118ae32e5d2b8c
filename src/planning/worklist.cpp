/*
 * Builds the day's foodstuff list in the chosen order, lays it out as a two-column sheet and shows
 * that in a grid. Data runs one way: new23 fills the working list, new24 turns it into sheet rows
 * and the total text, and new25 makes the model read the sheet again, so they must be called in
 * that order after open_worklist_tables. In dish order the list comes from the plan and its lines;
 * in the other orders the cost rows are first summed by key into the totals table. The scratch
 * tables are emptied and refilled on a rebuild, so an entry is identified by its position number
 * and not by its record. The display-order table is different: it outlives the rebuilds and hands
 * out a lasting number per key.
 */
#include "planning/worklist.h"

#include <QColor>
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "basedata/foodstuff.h"
#include "core/day_key.h"
#include "core/put_field.h"
#include "platform/qtext.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using core::put_key;
using core::rows_of_date;
using xbase::Table;

constexpr std::size_t key_length = 44;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// One row of the totals or the working list.
struct Item {
    std::string key;  // 44 bytes
    std::string fss;
    // A dish heading carries its servings here instead of a quantity.
    double mass = 0;
    double uprice = 0;
    double price = 0;
    std::string ssort;
    std::string id2;  // totals: the display-order number
};

// Leaves id2 empty; new233, which sorts by it, reads it separately.
Item read_item(const Table& t) {
    Item it;
    it.key = basedata::key_of(t);
    if (t.field_index("fss") >= 0) it.fss = t.str("fss");  // the lines have none
    it.mass = t.num("mass");
    it.uprice = t.num("uprice");
    it.price = t.num("price");
    it.ssort = t.str("ssort");
    return it;
}

// Appends the item to the totals or the working list.
void append_item(Table& t, const Item& it) {
    // The id2 is not written here. new231 adds it afterwards, relying on the new record still
    // being the current one.
    t.append_blank();
    put_key(t, it.key);
    core::put_text(t, "fss", it.fss);
    core::put_num(t, "mass", it.mass);
    core::put_num(t, "uprice", it.uprice);
    core::put_num(t, "price", it.price);
    core::put_text(t, "ssort", it.ssort);
}

// The working list made anew from the items, numbered from 1.
void fill_worklist(const std::vector<Item>& items) {
    Table& work = areas().get(worklist_alias);
    // After the zap the records are appended in list order, so right after a fill the record
    // number and the position number are equal.
    work.zap();
    int no = 0;
    for (const Item& it : items) {
        if (xbase::trim(it.key).empty())
            work.append_blank();  // the blank row stays blank, as the entry row is
        else
            append_item(work, it);
        core::put_text(work, "no", position_text(++no));
    }
    // Written out before its tag is walked: the index of an exclusive table
    // misses its own page splits until then.
    work.flush();
}

// The visible rows of a table in record order, whatever its order.
template <typename Body>
void each_record(Table& t, Body body) {
    // Goes by record number and not through an index, so the body may change fields without
    // disturbing the walk. The count is taken once, and records appended by the body are not
    // visited.
    const std::uint32_t n = t.record_count();
    for (std::uint32_t rec = 1; rec <= n; ++rec) {
        t.go(rec);
        if (t.deleted() && xbase::deleted_hidden()) continue;
        body(t);
    }
}

// Right-aligned in five places so that comparing the texts gives numeric order: "    9" sorts
// before "   10". new233 sorts on exactly this.
std::string number_text(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", n);
    return buf;
}

// Stands the display order on the key's row (appending it at the end of the
// order when missing) and gives its number.
int locate_display(Table& order, std::string_view key) {
    core::use_order(order, display_order_alias);
    const std::string k = xbase::pad_bytes(key, key_length);
    // A new row takes its own record number as its place: appended as record 121, it gets 121. The
    // table is left on the row found or made, which new51 depends on.
    if (!order.seek(k)) {
        order.append_blank();
        put_key(order, k);
        order.replace("id2", number_text(static_cast<int>(order.recno())));
    }
    return static_cast<int>(order.num("id2"));
}

// A blank number reads as 0, which new24 treats as an unnumbered row.
int position_of(const Table& work) {
    const std::string no = work.str("no");
    return xbase::trim(no).empty() ? 0 : static_cast<int>(xbase::parse_val(no));
}

}  // namespace

void open_worklist_tables(const std::filesystem::path& tempx, const std::filesystem::path& base) {
    const auto ex = xbase::OpenMode::exclusive;
    struct Scratch {
        std::string_view alias, order;
    };
    // The sheet has no order of its own; it is read by record number.
    for (const Scratch& s : {Scratch{totals_alias, "sfdbf23"}, Scratch{worklist_alias, "sfdbf24"},
                             Scratch{sheet_alias, ""}}) {
        // A table that is already open is kept and emptied, so calling this again starts from
        // clean scratch tables without reopening them.
        Table* t = areas().find(s.alias);
        if (t == nullptr) t = &areas().use(tempx, s.alias, s.alias, ex, s.order);
        t->set_scratch();  // made again from the day's tables on every use
        t->zap();
        if (!s.order.empty()) core::use_order(*t, s.order);
    }
    // Opened shared from the base directory and never emptied here, because its numbers must last
    // beyond this list.
    if (!areas().used(display_order_alias))
        areas().use(base, display_order_alias, display_order_alias, xbase::OpenMode::shared,
                    display_order_alias);
}

// Four places, right-aligned, is the form stored in `no` and sought in its index. Up to 9999 the
// index order is therefore the numeric one; a seek with any other padding would miss.
std::string position_text(int no) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", no);
    return buf;
}

// Sets the list's order as a side effect and, when the number is found, leaves the table on that
// row.
bool seek_position(Table& work, int no) {
    core::use_order(work, "sfdbf24");
    return work.seek(position_text(no));
}

// The first byte alone decides, and an empty class falls through to '*'. The 'm' of a dish heading
// is kept as it is, and the grid picks its grey background by it.
char class_mark(std::string_view ssort) {
    const std::string_view c = ssort.substr(0, std::min<std::size_t>(ssort.size(), 1));
    if (c == "1") return '+';
    if (c == "5") return '-';
    if (c == "m") return 'm';
    return '*';
}

// Not a pure lookup: a key without a number is appended to the display-order table.
int display_number(std::string_view key) {
    return locate_display(areas().get(display_order_alias), key);
}

// Moves b to stand directly before a. With a at 2 and b at 5, the entries 2 to 4 become 3 to 5 and
// b gets 2. With a at 5 and b at 2, the entries 3 and 4 become 2 and 3 and b gets 4, while a keeps
// 5.
void new51(std::string_view key_a, std::string_view key_b) {
    Table& order = areas().get(display_order_alias);
    const int a = locate_display(order, key_a);
    // The second lookup must be b's, since the record number taken next is the one the table was
    // left on.
    const int b = locate_display(order, key_b);
    const std::uint32_t row_b = order.recno();
    if (a == b) return;
    // The entries between the two shift by one towards b's old place.
    const int from = a < b ? a : b + 1;
    const int to = a < b ? b - 1 : a - 1;
    const int step = a < b ? 1 : -1;
    const int id2 = order.field_index("id2");
    each_record(order, [&](Table& t) {
        if (t.recno() == row_b) return;
        const int n = static_cast<int>(t.num(id2));
        if (n >= from && n <= to) t.replace(id2, number_text(n + step));
    });
    // The walk has moved the table, so b's record is gone to again before its number is written.
    order.go(row_b);
    order.replace(id2, number_text(a < b ? a : a - 1));
}

// Makes one total per key from the day's cost rows. The first row with a key supplies the name and
// the class; later ones add to quantity and amount.
void new231(const CostSheet& sheet) {
    Table& t22 = areas().get("sfdbf22");
    std::vector<Item> totals;  // in order of first use
    std::map<std::string, std::size_t> index;
    for (std::uint32_t rec : rows_of_date(t22, "sfdbf22", sheet.ymd1)) {
        t22.go(rec);
        Item row = read_item(t22);
        // emplace copies the key before the row is moved away. For a key already known it adds
        // nothing and returns the place of its total.
        auto [it, added] = index.emplace(row.key, totals.size());
        if (added) {
            totals.push_back(std::move(row));
            continue;
        }
        Item& total = totals[it->second];
        total.mass += row.mass;
        total.price += row.price;
        // The unit price becomes the weighted average: 2 at 1000 and 3 at 1500 make 5 for 6500, so
        // 1300. When the quantity rounds to zero the last unit price is kept, which avoids
        // dividing by zero.
        if (stored_value(total.mass, 3) != 0) total.uprice = total.price / total.mass;
    }
    Table& order = areas().get(display_order_alias);
    // Keys new to the display order are numbered in order of first use, because the totals are
    // walked in that order.
    for (Item& total : totals) total.id2 = number_text(locate_display(order, total.key));

    Table& t23 = areas().get(totals_alias);
    t23.zap();
    for (const Item& total : totals) {
        append_item(t23, total);
        core::put_text(t23, "id2", total.id2);
    }
    t23.flush();
}

// Lists each planned dish as a heading followed by its foodstuffs. Lines of a dish that is not in
// the plan do not appear.
void new232(const CostSheet& sheet) {
    Table& plan = areas().get("sfdbf1");
    Table& lines = areas().get("sfdbf2");
    Table& t5 = areas().get(basedata::foodstuff_alias);

    struct Line {
        std::string menu;
        Item item;
    };
    // The day's lines are read into memory once and matched to the dishes there, instead of
    // walking the table again for each dish.
    std::vector<Line> day;
    core::walk_rows_of_date(lines, "sfdbf2", sheet.ymd1,
                            [&](Table& t) { day.push_back({t.str("menu"), read_item(t)}); });
    std::map<std::string, std::string> short_names;  // one master seek per key
    const xbase::ReadHold hold(t5);                   // and one look at the master for all
    auto short_name = [&](const std::string& key) -> const std::string& {
        // A key the master does not know keeps an empty name in the map, so a failed seek is not
        // repeated either.
        auto [it, added] = short_names.emplace(key, std::string());
        if (added && basedata::find_foodstuff(t5, key)) it->second = t5.str("fss");
        return it->second;
    };

    std::vector<Item> rows;
    const std::string servings_unit = xbase::K("인분");
    struct Dish {
        std::uint32_t rec;
        std::string menu;
        double servings;
    };
    // Copied out first because the loop below moves the plan table, which would upset a walk still
    // in progress.
    std::vector<Dish> dishes;  // in plan order
    core::walk_rows_of_date(plan, "sfdbf1", sheet.ymd1, [&](Table& t) {
        dishes.push_back({t.recno(), t.str("menu"), t.num("man")});
    });
    for (const auto& [rec, dish, servings] : dishes) {
        Item header;
        // Builds a full 44-byte key from 20 bytes of dish, 20 blanks and a 4-byte unit. The unit
        // must begin at byte 40, where new24 cuts it out for the sheet.
        header.key =
            xbase::pad_bytes(dish, 20) + std::string(20, ' ') + xbase::pad_bytes(servings_unit, 4);
        header.fss = dish;
        header.mass = servings;
        // Class "m" marks the row as a heading. Its price stays 0, so headings add nothing to the
        // total.
        header.ssort = "m";
        rows.push_back(header);
        bool any = false;
        for (Line& line : day) {
            if (line.menu != dish) continue;
            any = true;
            line.item.fss = short_name(line.item.key);
            rows.push_back(line.item);
        }
        if (!any) {
            // Built now, listed from the next rebuild on (from the plan row).
            plan.go(rec);
            LineSlots fresh;
            new21(sheet, fresh);
        }
    }
    // The plan left on the day's last dish, as a walk going to each leaves it.
    if (!dishes.empty()) plan.go(dishes.back().rec);
    // A day without planned dishes still gets one blank row, which fill_worklist numbers 1.
    if (rows.empty()) rows.emplace_back();

    // Dish order keeps no totals: emptied once, then left as it is.
    if (Table& totals = areas().get(totals_alias); totals.record_count() != 0) totals.zap();
    fill_worklist(rows);
}

void new233(const CostSheet& sheet) {
    Table& t23 = areas().get(totals_alias);
    std::vector<Item> totals;  // as stored
    each_record(t23, [&](Table& t) {
        Item it = read_item(t);
        it.id2 = t.str("id2");
        totals.push_back(std::move(it));
    });
    // Without totals, one blank row is put both in the table and in memory, so the working list is
    // not left empty.
    if (totals.empty()) {
        t23.append_blank();
        t23.flush();
        totals.emplace_back();
    }
    // Order 1 sorts by key and order 2 by the display number's text; any other value keeps the
    // order of first use from new231.
    if (sheet.list_order == 1)
        std::stable_sort(totals.begin(), totals.end(),
                         [](const Item& a, const Item& b) { return a.key < b.key; });
    else if (sheet.list_order == 2)
        std::stable_sort(totals.begin(), totals.end(),
                         [](const Item& a, const Item& b) { return a.id2 < b.id2; });
    // Runs after the sort and is stable, so class "1" comes first and each group keeps its sorted
    // order: a(5), b(1), c(5), d(1) becomes b, d, a, c.
    std::stable_partition(totals.begin(), totals.end(),
                          [](const Item& it) { return it.ssort == "1"; });
    fill_worklist(totals);
}

void new23(const CostSheet& sheet) {
    if (sheet.list_order == 4) {
        new232(sheet);
        return;
    }
    new231(sheet);
    new233(sheet);
}

// Whole units in a fixed width of 11 characters, taken by length and not up to a terminator.
std::string total_text(double amount) {
    char buf[16];
    xbase::format_number(amount, 11, 0, buf);
    return std::string(buf, 11);
}

double worklist_amount(Table& work) {
    // Callers may be standing on the current item, so the table's place is restored when this
    // returns.
    xbase::KeepPlace keep(work);
    double sum = 0;
    for (std::uint32_t rec = 1; rec <= work.record_count(); ++rec) {
        work.go(rec);
        if (!work.deleted()) sum += work.num("price");
    }
    return sum;
}

// Works on a copy of the list in position order, adds the entry row where one is due, then writes
// the sheet from scratch.
void new24(CostSheet& sheet) {
    Table& work = areas().get(worklist_alias);
    core::use_order(work, "sfdbf24");
    struct Listed {
        int no = 0;
        bool named = false;
        Item item;
    };
    std::vector<Listed> list;
    for (work.go_top(); !work.eof(); work.skip(1))
        list.push_back(
            {position_of(work), !xbase::trim(work.str("foodstuffs")).empty(), read_item(work)});
    const bool add_blank = list.empty();
    // The entry row follows the last named row, numbered one higher: after 12 comes 13. A list
    // already ending in a blank row gets no second one, and dish order gets none. The test for an
    // empty list comes first, as back() needs an element.
    const bool add_entry = !add_blank && list.back().named && sheet.list_order != 4;
    if (add_blank || add_entry) {
        const int no = add_blank ? 1 : list.back().no + 1;
        work.append_blank();
        core::put_text(work, "no", position_text(no));
        work.flush();
        list.push_back({no, false, Item{}});
    }

    // `list` must not grow from here on, because `halves` keeps pointers into it.
    const std::size_t total_rows = list.size();
    // A short list uses the fixed sheet height and fills the left half first. A longer one takes
    // half its rows plus one, so the left half is one row longer than the right for an odd count
    // and two for an even one.
    const std::size_t r = total_rows <= static_cast<std::size_t>(max_short_list)
                              ? static_cast<std::size_t>(sheet_rows)
                              : total_rows / 2 + 1;
    // Each walked row goes to sheet row k (left) or k - r (right).
    std::vector<std::pair<const Listed*, const Listed*>> halves;
    double sum = 0;
    std::size_t k = 0;
    bool leading = true;
    for (const Listed& row : list) {
        // Unnumbered rows are skipped only while they lead the list; once a numbered row has been
        // seen, they take a place like the others.
        if (leading && row.no == 0) continue;
        leading = false;
        ++k;
        // With r = 30, row 30 ends the left half and row 31 goes to index 0 on the right, beside
        // row 1.
        if (k <= r)
            halves.push_back({&row, nullptr});
        else if (k - r - 1 < halves.size())
            halves[k - r - 1].second = &row;
        sum += row.item.price;
    }
    while (halves.size() < r) halves.push_back({nullptr, nullptr});

    Table& t25 = areas().get(sheet_alias);
    t25.zap();
    // An empty half is stored with number 0, the mark by which read_half and the grid know it.
    auto put_half = [&](const Listed* row, const char* suffix) {
        auto name = [&](const char* field) { return std::string(field) + suffix; };
        core::put_num(t25, name("no"), row ? row->no : 0);
        if (row == nullptr) return;
        core::put_text(t25, name("ssort"), std::string(1, class_mark(row->item.ssort)));
        core::put_text(t25, name("fss"), row->item.fss);
        core::put_num(t25, name("mass"), row->item.mass);
        // The last four bytes of the key are the unit. Padding to the full width first keeps the
        // cut at byte 40 within the string.
        core::put_text(t25, name("unit"), xbase::pad_bytes(row->item.key, key_length).substr(40));
        core::put_num(t25, name("uprice"), row->item.uprice);
        core::put_num(t25, name("price"), row->item.price);
    };
    for (const auto& [left, right] : halves) {
        t25.append_blank();
        put_half(left, "1");
        put_half(right, "2");
    }
    t25.flush();
    sheet.text3 = total_text(sum);
}

// ---- The grid

namespace {

constexpr int half_columns = 6;
constexpr int divider_column = 6;  // column 7, counted from 0
// Six columns for each half and the divider between them.
constexpr int grid_columns = 13;

SheetHalf read_half(const Table& t, const char* suffix) {
    auto name = [&](const char* field) { return std::string(field) + suffix; };
    SheetHalf h;
    h.no = static_cast<int>(t.num(name("no")));
    // Number 0 means an empty half, and the defaults are returned without reading its other
    // fields.
    if (h.no == 0) return h;
    const std::string mark = t.str(name("ssort"));
    h.mark = mark.empty() ? ' ' : mark[0];
    h.fss = t.str(name("fss"));
    // Numbers are taken as the field's own text, so the grid shows the decimals the field stores
    // without formatting them again.
    h.mass = std::string(xbase::trim(t.str(name("mass"))));
    h.unit = t.str(name("unit"));
    h.uprice = std::string(xbase::trim(t.str(name("uprice"))));
    h.price = std::string(xbase::trim(t.str(name("price"))));
    return h;
}

}  // namespace

int WorklistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WorklistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_columns;
}

QVariant WorklistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() == divider_column)
        return {};
    const SheetRow& row = rows_[static_cast<std::size_t>(index.row())];
    const bool left = index.column() < divider_column;
    const SheetHalf& h = left ? row.left : row.right;
    // Maps the right half onto the same six columns: grid column 7 becomes 0 and column 12 becomes
    // 5.
    const int column = left ? index.column() : index.column() - divider_column - 1;
    switch (role) {
        case Qt::BackgroundRole:
            return h.no != 0 && h.mark == 'm' ? QColor(192, 192, 192) : QColor(255, 255, 255);
        case Qt::TextAlignmentRole:
            // The quantity, unit price and amount columns are set to the right, the others to the
            // left.
            return column == 2 || column >= 4 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::DisplayRole:
            if (h.no == 0) return QString();
            switch (column) {
                case 0:
                    return QString(QChar::fromLatin1(h.mark));
                case 1:
                    return platform::field_text(h.fss);
                case 2:
                    return QString::fromStdString(h.mass);
                case 3:
                    return platform::field_text(h.unit);
                case 4:
                    return QString::fromStdString(h.uprice);
                default:
                    return QString::fromStdString(h.price);
            }
        default:
            return {};
    }
}

QVariant WorklistModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= grid_columns)
        return QAbstractTableModel::headerData(section, o, role);
    // The divider between the two halves has no caption (the default would
    // be its number, cut off in the narrow column).
    if (section == divider_column) return QString();
    static const char* const headers[half_columns] = {"",     "       식품 재료명", "   사용량",
                                                      "단위", "     단가",          "     금액"};
    // The remainder by 7 gives both halves the same captions: section 8 uses the caption of
    // section 1. Section 6 would run past the array, but it has already been answered above.
    return QString::fromUtf8(headers[section % (divider_column + 1)]);
}

// Reads the visible sheet records in record order, so model row i is the i-th visible record.
// sheet_record_at goes the other way by the same rule.
void WorklistModel::reload() {
    Table& t25 = areas().get(sheet_alias);
    beginResetModel();
    rows_.clear();
    each_record(t25, [&](Table& t) { rows_.push_back({read_half(t, "1"), read_half(t, "2")}); });
    endResetModel();
}

// Gives the number that seek_position takes. An empty half yields 0, as the divider and an invalid
// index do, so callers have one value to test for "no item here".
int WorklistModel::position_at(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() == divider_column) return 0;
    const SheetRow& row = rows_[static_cast<std::size_t>(index.row())];
    return index.column() < divider_column ? row.left.no : row.right.no;
}

void new25(WorklistModel& model) { model.reload(); }

// Finds the record behind a grid row by counting visible records, since hidden deleted ones make
// the two differ. Returns 0 when there is no such row; otherwise the sheet table is left on the
// record.
std::uint32_t sheet_record_at(int row) {
    if (row < 0) return 0;
    Table& t25 = areas().get(sheet_alias);
    int shown = -1;
    for (std::uint32_t rec = 1; rec <= t25.record_count(); ++rec) {
        t25.go(rec);
        if (t25.deleted() && xbase::deleted_hidden()) continue;
        if (++shown == row) return rec;
    }
    return 0;
}

}  // namespace planning
