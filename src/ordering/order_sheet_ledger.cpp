// The table side of the order sheet editor: a committed day quantity into
// the list row, the day's order row and the stock ledger, where it is the
// supplier's receipt of the day; the foodstuff's later carried rows, the
// stock master and the stock summary follow at once.

#include <cmath>
#include <cstdio>

#include "core/day_key.h"
#include "core/put_field.h"
#include "ordering/order_sheet.h"
#include "ordering/period_rows.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "xbase/codepage.h"

namespace ordering {

namespace {

using planning::RowKind;
using planning::stored_key;
using xbase::Table;

// Quantities carry three decimals here, so anything below half of the last one counts as nothing:
// the residue of 0.1 + 0.2 - 0.3 is zero, 0.001 is not.
bool zero(double v) { return std::fabs(v) < 0.0005; }

// Keeps the record number and not a position in the tag, so that a caller can append and remove
// rows while it works through the list.
struct LedgerRow {
    std::uint32_t rec;
    std::string date;
    RowKind kind;
};

// True when the current row holds the foodstuff `key`. The name is read
// first, so that another foodstuff's row costs one field read, not four.
bool holds_key(const Table& t, int name_field, std::string_view key) {
    const std::string name = t.str(name_field);
    // The name is the leading part of the key, so a mismatch there settles the answer; a match
    // still needs the whole stored key compared.
    return key.substr(0, name.size()) == name && stored_key(t) == key;
}

// The ledger rows of a foodstuff dated after `day`, in date order. The
// ledger has only its date tag, so the walk passes every later row.
std::vector<LedgerRow> later_rows(Table& ledger, std::string_view key, std::string_view day) {
    core::use_order(ledger, planning::ledger_alias);
    const int name_field = ledger.field_index("foodstuffs");
    std::vector<LedgerRow> out;
    // Starting from the next calendar day leaves out the rows of `day` itself, which sforder68
    // sums separately.
    ledger.seek_near(day_after(day, 1));
    for (; !ledger.eof(); ledger.skip(1)) {
        if (ledger.deleted() || !holds_key(ledger, name_field, key)) continue;
        out.push_back(
            {ledger.recno(), core::day_key(ledger), planning::row_kind(ledger.str("smemo"))});
    }
    return out;
}

// Does not look for a carried row that is already there; the caller must know that the day has
// none for this foodstuff.
void add_carried(Table& ledger, std::string_view day, std::string_view key, double stock) {
    ledger.append_blank();
    planning::put_day_key(ledger, day);
    core::put_key(ledger, key);
    ledger.replace("stock", stock);
    ledger.replace("smemo", planning::kind_text(RowKind::carried));
    ledger.flush();
}

}  // namespace

// The price is read back from the text in row 2 of mdn1, so the amount follows the figure on
// display. With a column sum of 12.5 and a price of 2000 the list row gets 25000, while a day
// quantity of 2.5 is passed on with 5000. The order row is written for s.day, which must therefore
// already be the day of the edited cell.
void resum(OrderSheet& s, int column, double quantity, double column_sum) {
    Table& totals = scratch("mdn1", "");
    const std::string field = "name" + std::to_string(column);
    totals.go(1);
    totals.replace(field, total_figure(column_sum, 3));
    totals.go(2);
    const double price = std::atof(totals.str(field).c_str());
    const double amount = column_sum * price;
    totals.go(3);
    totals.replace(field, total_figure(amount, 0));
    totals.flush();
    Table& list = table(s.lcty);
    // The column must hold a foodstuff: 0 in s.columns stands for none and is no record to go to.
    list.go(s.columns[column - 1]);
    const std::string key = stored_key(list);
    const std::string code = list.str("ctcode4");
    list.replace("order", column_sum);
    list.replace("total", amount);
    list.flush();
    sforder66(s, key, s.day, code, quantity, quantity * price);
}

void sforder66(OrderSheet& s, std::string_view key, std::string_view day, std::string_view code,
               double quantity, double price) {
    Table& orders = table("ctdfood");
    std::vector<std::uint32_t> rows;
    for (std::uint32_t rec : core::rows_of_date(orders, "ctdfy", day)) {
        // Matching rows are gathered before anything is written, because more than one row may
        // hold the same foodstuff and supplier on a day.
        orders.go(rec);
        if (stored_key(orders) != key || orders.str("ctcode4") != xbase::pad_bytes(code, 7))
            continue;
        // In a month, a row of the same day filed under another order month is left alone.
        if (s.p.monthly() && orders.str("ym") != s.p.term) continue;
        rows.push_back(rec);
    }
    if (rows.empty()) {
        sforder63(s, key, day, code, quantity, price);
    } else {
        orders.go(rows.front());
        const double had = orders.num("order");
        // The row keeps its own unit price: 10 for 25000 gives 2500, so a new quantity of 4 costs
        // 10000. The price passed in counts only when the row had no quantity to divide by, and
        // two zero quantities give a price of 0.
        const double u =
            !zero(had) ? orders.num("price") / had : (!zero(quantity) ? price / quantity : 0.0);
        orders.replace("order", quantity);
        orders.replace("price", quantity * u);
        orders.flush();
        // The cell showed their sum: one row now holds the day's quantity.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            orders.go(rows[i]);
            orders.remove();
        }
        orders.flush();
    }
    core::use_order(orders, "ctdfy");
    // Runs after either branch, so the stock follows whether the order row was changed or added.
    sforder68(s, key, day, code, quantity);
}

void sforder63(OrderSheet& s, std::string_view key, std::string_view day, std::string_view code,
               double quantity, double price) {
    Table& orders = table("ctdfood");
    // The calendar month is the fallback outside a monthly period. It gives way to the order month
    // of the next order row when that row is of the same day, or when that month's rows span the
    // day. Say the day is 20240330 and the next row belongs to 202404, whose rows run from
    // 20240328 to 20240427: the new row is filed under 202404.
    std::string ym = std::string(day.substr(0, 6));
    if (s.p.monthly()) {
        ym = s.p.term;
    } else {
        core::use_order(orders, "ctdfy");
        orders.seek_near(day);
        while (!orders.eof() && orders.deleted()) orders.skip(1);
        if (!orders.eof()) {
            const std::string theirs = orders.str("ym");
            if (core::day_key(orders) == day) {
                ym = theirs;
            } else {
                // Only when the day lies within the dates that month's rows hold.
                std::string first, last;
                // Changes the order of the same table, which is why the month of the row found was
                // copied to `theirs` first. In this order a month's rows are expected by date, so
                // the first and last ones met give its span.
                core::use_order(orders, "ctdf");
                for (bool hit = orders.seek(theirs);
                     hit && !orders.eof() && orders.str("ym") == theirs; orders.skip(1)) {
                    if (orders.deleted()) continue;
                    const std::string d = core::day_key(orders);
                    if (first.empty()) first = d;
                    last = d;
                }
                if (!first.empty() && first <= day && day <= last) ym = theirs;
            }
        }
    }
    orders.append_blank();
    orders.replace("ym", ym);
    planning::put_day_key(orders, day);
    core::put_key(orders, key);
    orders.replace("ctcode4", code);
    orders.replace("order", quantity);
    orders.replace("price", price);
    orders.replace("id2", s.p.id2);
    orders.flush();
    core::use_order(orders, "ctdfy");
}

// The summary is changed by the difference between the new and the old quantity, the ledger by the
// new quantity itself. The old one must therefore be read and used in step 3 before step 4
// overwrites it. Steps 5 and 6 then carry the new balance forward.
void sforder68(OrderSheet& s, std::string_view key, std::string_view day, std::string_view code,
               double quantity) {
    Table& ledger = table(planning::ledger_alias);
    Table& master = table(planning::master_alias);
    const std::string id3 = xbase::pad_bytes(s.p.id2, 5).substr(0, 3);
    const std::string smemo = xbase::pad_bytes(code, 7);

    // 1. The day's opening row.
    auto carried_of_day = [&] {
        std::vector<std::uint32_t> out;
        for (std::uint32_t rec : core::rows_of_date(ledger, planning::ledger_alias, day)) {
            ledger.go(rec);
            if (stored_key(ledger) == key &&
                planning::row_kind(ledger.str("smemo")) == RowKind::carried)
                out.push_back(rec);
        }
        return out;
    };
    std::vector<std::uint32_t> opening = carried_of_day();
    if (opening.empty()) {
        // Without a carried row on the day, the stock of the next later one serves as the opening.
        // Only when there is no later one does the stock master supply it, and then a row is added
        // even for 0; a later one of zero adds no row and `o` stays 0.
        std::optional<double> next;
        for (const LedgerRow& r : later_rows(ledger, key, day))
            if (r.kind == RowKind::carried) {
                ledger.go(r.rec);
                next = ledger.num("stock");
                break;
            }
        if (!next) {
            core::use_order(master, planning::master_alias);
            const double held = master.seek(key) ? master.num("stock") : 0.0;
            add_carried(ledger, day, key, held);
        } else if (!zero(*next)) {
            add_carried(ledger, day, key, *next);
        }
        // Searched again to get the record number of the row just added.
        opening = carried_of_day();
    }
    double o = 0;
    if (!opening.empty()) {
        ledger.go(opening.front());
        o = ledger.num("stock");
    }

    // 2. The receipt row of this path and supplier.
    std::optional<std::uint32_t> receipt;
    for (std::uint32_t rec : core::rows_of_date(ledger, planning::ledger_alias, day)) {
        ledger.go(rec);
        if (stored_key(ledger) != key || ledger.str("smemo") != smemo) continue;
        if (planning::row_kind(smemo) != RowKind::receipt) continue;
        if (xbase::pad_bytes(ledger.str("id2"), 5).substr(0, 3) != id3) continue;
        receipt = rec;
        break;
    }
    // A new row has no input yet, so q0 below is 0 and the whole quantity counts as the change.
    if (!receipt) {
        ledger.append_blank();
        planning::put_day_key(ledger, day);
        core::put_key(ledger, key);
        ledger.replace("id2", id3);
        ledger.replace("smemo", smemo);
        ledger.flush();
        receipt = ledger.recno();
    }
    ledger.go(*receipt);
    const double q0 = ledger.num("input");

    // 3. The stock summary of the period.
    Table& summary = scratch(planning::summary_table, "sfdbf43y");
    core::use_order(summary, "sfdbf43y");
    const std::string here = std::string(day) + std::string(key);
    if (!summary.seek(here)) {
        summary.append_blank();
        planning::put_day_key(summary, day);
        core::put_key(summary, key);
        summary.replace("stock", o);
    }
    // With 30 received in all, 10 of it from this row, a new quantity of 25 gives 30 + 25 - 10 =
    // 45.
    summary.replace("input", summary.num("input") + quantity - q0);
    // The closing balance of the day becomes the opening stock of the foodstuff's next summary
    // row, and so on down the period: with b at 45, a later row with 5 in and 20 out gets stock 45
    // and hands on 30.
    double b = summary.num("stock") + summary.num("input") - summary.num("output");
    summary.flush();
    std::vector<std::uint32_t> later;
    const int name_field = summary.field_index("foodstuffs");
    for (summary.skip(1); !summary.eof(); summary.skip(1))
        if (holds_key(summary, name_field, key)) later.push_back(summary.recno());
    for (std::uint32_t rec : later) {
        summary.go(rec);
        summary.replace("stock", b);
        b += summary.num("input") - summary.num("output");
    }
    summary.flush();

    // 4. The receipt takes the quantity.
    ledger.go(*receipt);
    ledger.replace("input", quantity);
    ledger.flush();

    // 5. The later dates of the foodstuff.
    o = 0;
    // From here `o` is the stock of the last carried row and `n` the net movement since it, so o +
    // n is the balance reached. An opening of 10 with 25 in and 5 out makes 30, which the next
    // carried row takes.
    double n = 0;
    for (std::uint32_t rec : core::rows_of_date(ledger, planning::ledger_alias, day)) {
        ledger.go(rec);
        if (stored_key(ledger) != key) continue;
        if (planning::row_kind(ledger.str("smemo")) == RowKind::carried)
            o = ledger.num("stock");
        else
            n += ledger.num("input") - ledger.num("output");
    }
    std::string last_date(day), filled_from(day);
    // The list is complete before the loop starts, so the carried rows added or removed inside it
    // are not visited.
    for (const LedgerRow& r : later_rows(ledger, key, day)) {
        ledger.go(r.rec);
        last_date = r.date;
        if (r.kind != RowKind::carried) {
            n += ledger.num("input") - ledger.num("output");
            continue;
        }
        // A zero balance is not carried: the row goes and the days before it are not filled.
        if (zero(o + n)) {
            ledger.remove();
            ledger.flush();
        } else {
            // Each day between two carried rows gets its own: after 20240305, a next one on
            // 20240308 adds rows for the 6th and the 7th.
            for (std::string d = day_after(filled_from, 1); d < r.date; d = day_after(d, 1))
                add_carried(ledger, d, key, o + n);
            // add_carried has moved the ledger to the rows it appended, so the row must be made
            // current again.
            ledger.go(r.rec);
            ledger.replace("stock", o + n);
            ledger.flush();
        }
        // Done for a removed row too; the movements are now part of `o` and must not count again
        // in the next balance.
        o += n;
        n = 0;
        filled_from = r.date;
    }

    // 6. The stock master: the balance after all of the foodstuff's rows.
    core::use_order(master, planning::master_alias);
    if (!master.seek(key)) {
        master.append_blank();
        core::put_key(master, key);
    }
    // Dated like the foodstuff's last ledger row, or the edited day when nothing follows it.
    planning::put_day_key(master, last_date);
    master.replace("stock", o + n);
    master.flush();
    core::use_order(ledger, planning::ledger_alias);
}

// Starts from an empty table and folds the ledger rows of one day and foodstuff into one: a
// carried 10, a receipt of 25 and an issue of 5 become a single row of stock 10, input 25, output
// 5.
void new42(const OrderSheet& s) {
    Table& summary = scratch(planning::summary_table, "sfdbf43y");
    summary.zap();
    core::use_order(summary, "sfdbf43y");
    Table& ledger = table(planning::ledger_alias);
    core::use_order(ledger, planning::ledger_alias);
    for (ledger.seek_near(s.p.ymd1); !ledger.eof() && core::day_key(ledger) <= s.p.ymd7;
         ledger.skip(1)) {
        // Rows without a foodstuff name have no key to be summed under.
        if (ledger.deleted() || planning::blank_key_name(stored_key(ledger))) continue;
        const std::string date = core::day_key(ledger), key = stored_key(ledger);
        const double stock = ledger.num("stock"), in = ledger.num("input"),
                     out = ledger.num("output");
        const auto at = ledger.recno();
        if (!summary.seek(date + key)) {
            summary.append_blank();
            planning::put_day_key(summary, date);
            core::put_key(summary, key);
        }
        summary.replace("stock", summary.num("stock") + stock);
        summary.replace("input", summary.num("input") + in);
        summary.replace("output", summary.num("output") + out);
        ledger.go(at);
    }
    summary.flush();
}

// Reads the summary as new42 built it and sforder68 keeps it. The figures are cleared first, so no
// selected day or no row for it shows zeros and not the previous selection; the other members of
// `d` stay untouched.
void new4c(const OrderSheet& s, std::string_view key, Detail& d) {
    Table& summary = scratch(planning::summary_table, "sfdbf43y");
    core::use_order(summary, "sfdbf43y");
    d.opening = d.received = d.issued = d.balance = 0;
    if (s.day.empty() || !summary.seek(s.day + std::string(key))) return;
    d.opening = summary.num("stock");
    d.received = summary.num("input");
    d.issued = summary.num("output");
    d.balance = d.opening + d.received - d.issued;
}

}  // namespace ordering
