/*
 * Remembers in `lconfig` which list order the cost sheet uses and runs the planning steps that
 * rebuild the sheet in that order. Opening the sheet and picking an order both end in
 * change_list_order, one after reading the setting, the other after writing it. Between changes,
 * sheet.id3 tells which list is being left, and so how it is kept before the new one is built.
 */
#include "planning/costsheet_order.h"

#include "core/day_key.h"
#include "core/put_field.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/cursor_guards.h"
#include "xbase/workareas.h"

namespace planning {

namespace {

using xbase::KeepPlace;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

constexpr int default_order = 2;

// Stands `lconfig` on the setting row; false (at end of file) when missing.
bool find_setting(Table& lc) {
    core::use_order(lc, "lc");
    const std::string prefix = core::lconfig_key("l ", xbase::K("식품재료정렬순서"));
    const std::string& model = xbase::K("경비계산");
    // Rows of other models can share this id1 and device, so the walk goes on until that pair
    // changes.
    for (bool hit = lc.seek(prefix); hit && !lc.eof(); lc.skip(1)) {
        if (lc.str("id1") + lc.str("device") != prefix) break;
        if (xbase::trim(lc.str("model")) == model) return true;
    }
    return false;
}

void write_setting(Table& lc, int order) {
    if (!find_setting(lc)) {
        lc.append_blank();
        core::put_text(lc, "id1", "l ");
        core::put_text(lc, "device", xbase::K("식품재료정렬순서"));
        core::put_text(lc, "model", xbase::K("경비계산"));
    }
    // The cursor stands on the setting row either way, found or just appended.
    core::put_text(lc, "modelid", std::to_string(order));
}

bool totals_empty() {
    Table& t23 = areas().get(totals_alias);
    t23.go_top();
    return t23.eof();
}

}  // namespace

std::string_view list_order_caption(int order) {
    switch (order) {
        case 1:
            return "가나다순";
        case 2:
            return "식품재료순";
        case 3:
            return "입력순서순";
        case 4:
            return "식단순";
        default:
            return {};
    }
}

// The orders run from 1 without gaps, so this count is also the highest valid order;
// list_order_setting applies the same limit.
int list_orders_offered(const CostSheet& sheet) { return sheet.combined() ? 3 : 4; }

int list_order_setting(bool combined) {
    Table& lc = areas().get("lconfig");
    KeepPlace keep(lc);
    const int highest = combined ? 3 : 4;
    if (find_setting(lc)) {
        // `digit` is a view into this string, which therefore has to outlive it.
        const std::string stored = lc.str("modelid");
        const std::string_view digit = xbase::trim(stored);
        // The size test comes first, so an empty value is never indexed and "12" is refused. On a
        // combined path a stored "4" fails against '3', and 2 is written over it for the work
        // paths too.
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '0' + highest)
            return digit[0] - '0';
    }
    write_setting(lc, default_order);
    return default_order;
}

void store_list_order(int order) {
    Table& lc = areas().get("lconfig");
    KeepPlace keep(lc);
    write_setting(lc, order);
}

PanelSheet panel_sheet(const CostSheet& sheet) { return {sheet.ymd1, sheet.id2, sheet.basedata}; }

MealUseSheet meal_use_sheet(const CostSheet& sheet) {
    return {sheet.ymd1, sheet.id2, sheet.basedata, sheet.workdata, sheet.caption};
}

void change_list_order(CostSheet& sheet, NutritionPanel& panel, int order,
                       const SheetViews& views) {
    // A value outside 11 to 14 means no list is put back.
    const int previous = sheet.id3;
    sheet.list_order = order;
    if (!sheet.combined()) {
        // The list being left goes back into the day cost list first.
        if (previous == 14)
            new22(sheet, sheet.ymd1);
        else if (previous >= 11 && previous <= 13)
            save22(sheet, sheet.ymd1);
        new23(sheet);
    } else if (totals_empty()) {
        new23(sheet);
    } else {
        new233(sheet);
    }
    new24(sheet);
    if (views.grid != nullptr) new25(*views.grid);
    new27(panel_sheet(sheet), panel);
    if (views.nutrients != nullptr) views.nutrients->refresh();
    new42(meal_use_sheet(sheet));
    // Set last, for the next change to read: going from order 4 to 2 finds 14, runs new22, and
    // leaves 12 here.
    sheet.id3 = 10 + order;
}

void open_list_order(CostSheet& sheet, NutritionPanel& panel, const SheetViews& views) {
    change_list_order(sheet, panel, list_order_setting(sheet.combined()), views);
}

void choose_list_order(CostSheet& sheet, NutritionPanel& panel, int order,
                       const SheetViews& views) {
    // The order is stored unchecked, so callers pass 1 to list_orders_offered.
    store_list_order(order);
    change_list_order(sheet, panel, order, views);
}

void rebuild_sheet(CostSheet& sheet, NutritionPanel& panel, const SheetViews& views) {
    // A combined path keeps its working list as it stands and starts at new24.
    if (!sheet.combined()) {
        new2(sheet);
        if (sheet.list_order != 4) new22(sheet, sheet.ymd1);
        new23(sheet);
    }
    new24(sheet);
    if (views.grid != nullptr) new25(*views.grid);
    new27(panel_sheet(sheet), panel);
    if (!sheet.combined()) new42(meal_use_sheet(sheet));
    if (views.nutrients != nullptr) views.nutrients->refresh();
}

}  // namespace planning
