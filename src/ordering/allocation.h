#pragma once

// The commands of the order allocation screen on its period: giving a
// foodstuff to the selected supplier (`dctcode4`) and taking it back,
// deleting an unallocated foodstuff, adding one picked from the foodstuff
// master, switching between the week and its month, moving the days of a
// month, and the hand-offs to the range chooser and the order sheet editor.
// Each works on the open period tables (ordering/period.h) and the current
// rows of the lists; a command whose preconditions fail does nothing and
// says nothing (false).

#include <string>
#include <string_view>

#include "ordering/period.h"

namespace ordering {

// ">>": the current row of ctym1 given to the selected supplier: the
// period's order rows of its key without supplier, the ledger's receipts
// of the period without supplier, the order file (the default supplier),
// ctym3 and ctym2; the ctym1 row is deleted.
bool sforder32w(const OrderPeriod& p);
// "<<": the current row of ctym2 taken back from the selected supplier, in
// the same places; the foodstuff returns to ctym1 with the row's figures.
bool sforder33w(const OrderPeriod& p);
// "삭제": the current row of ctym1 deleted with the period's order rows of
// its key without supplier and its ctym3 rows without supplier.
bool sforder34w(const OrderPeriod& p);

// "추가", once the picker has answered: `picked` is tdir(5) (the 44-byte
// key, then the short name; blank when cancelled). A key that ctym3 holds
// asks first; Cancel adds nothing. The key joins ctym3, ctym1 and the
// order file without supplier and quantities.
bool add_picked(const OrderPeriod& p, std::string_view picked);

// The week/month option: to the alternative period pr6 when `kind` differs
// from pr2 and pr6 has a year in its first and its last day; the current
// period becomes the alternative; the period is loaded again.
bool swap_period(OrderPeriod& p, int kind);
// The arrows of a month: the first (or last) day moved by `days`; the
// period is loaded again, so that rows falling out are refiled.
bool move_day(OrderPeriod& p, bool first_day, int days);
// The range chooser's answer (ymda, ymdb): an empty ymda changes nothing.
bool apply_range(OrderPeriod& p);
// Opens the range chooser for a month (the hand-off values first); false
// for a week or when the chooser does not exist.
bool open_range_chooser(const OrderPeriod& p);
// Opens the order sheet editor with the period: "m211" registered open
// (an open one closed first) and menu211 with caption, pr2, pr3, ymd1,
// ymd7 and pr6. False when the editor does not exist.
bool open_order_editor(const OrderPeriod& p);

// The questions of "새로작성" and "최근물가": true on OK.
bool confirm_rebuild();
bool confirm_reprice();

}  // namespace ordering
