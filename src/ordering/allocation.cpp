/*
 * Moves foodstuffs of an order period between ctym1, the list without a supplier, and ctym2, the
 * list of the selected supplier, and changes the period itself. A move works on the list's current
 * row: it rewrites the supplier in the order rows, the ledger, the default supplier file and the
 * full list ctym3, and only then shifts the row from one list to the other. The period steps
 * change the caller's OrderPeriod and finish with init2. A step that returns false has stored
 * nothing.
 */
#include "ordering/allocation.h"

#include <cstdint>
#include <vector>

#include "basedata/lbase21.h"
#include "core/day_key.h"
#include "core/globals.h"
#include "core/olist.h"
#include "core/put_field.h"
#include "core/screens.h"
#include "ordering/period_rows.h"
#include "planning/ledger.h"
#include "planning/row_keys.h"
#include "platform/dialogs.h"
#include "xbase/codepage.h"

namespace ordering {

namespace {

using planning::stored_key;
using xbase::K;
using xbase::Table;

constexpr std::size_t code_width = 7;
// Codes are compared at full width, so "no supplier" is seven blanks and not an empty string; the
// comparisons and seek keys below depend on that.
const std::string no_supplier(code_width, ' ');

std::string selected_supplier() { return xbase::pad_bytes(core::g().dctcode4, code_width); }

bool current_has_name(const Table& list) {
    return !list.eof() && !list.deleted() && !xbase::trim(list.str("foodstuffs")).empty();
}

// The period's order rows of a key with the given supplier.
void recode_orders(const OrderPeriod& p, std::string_view key, std::string_view from,
                   std::string_view to) {
    Table& orders = table("ctdfood");
    for (std::uint32_t rec : period_rows(orders, p.ymd1, p.ymd7)) {
        orders.go(rec);
        if (stored_key(orders) == key && orders.str("ctcode4") == from)
            core::put_text(orders, "ctcode4", to);
    }
    orders.flush();
}

// The ledger's rows of the period of a key with the given `smemo`.
void recode_receipts(const OrderPeriod& p, std::string_view key, std::string_view from,
                     std::string_view to) {
    Table& ledger = table(planning::ledger_alias);
    core::use_order(ledger, planning::ledger_alias);
    // Row numbers are collected first and the rows changed afterwards, so that rewriting smemo
    // cannot disturb the walk. The ledger's order must run by date, since the walk starts near
    // ymd1 and stops at the first day after ymd7.
    std::vector<std::uint32_t> hits;
    const std::string smemo = xbase::pad_bytes(from, 7);
    ledger.seek_near(p.ymd1);
    for (; !ledger.eof() && core::day_key(ledger) <= p.ymd7; ledger.skip(1))
        if (stored_key(ledger) == key && ledger.str("smemo") == smemo)
            hits.push_back(ledger.recno());
    for (std::uint32_t rec : hits) {
        ledger.go(rec);
        core::put_text(ledger, "smemo", to);
    }
    ledger.flush();
}

// ctfood is searched by the foodstuff key alone, so the new default is not limited to the period.
// A key without a row there is passed over.
void default_supplier(std::string_view key, std::string_view code) {
    Table& of = table("ctfood");
    core::use_order(of, "ctf");
    if (of.seek(key)) core::put_text(of, "ctcode4", code);
    of.flush();
}

// ctym3's row of a key moves from one supplier to another; when the other
// already has a row of the key, the figures join it, as a load of the
// period would show them.
void recode_list(std::string_view key, std::string_view from, std::string_view to) {
    Table& all = scratch("ctym3", "cty3");
    if (!all.seek(std::string(key) + std::string(from))) return;
    // Row number and figures are kept because the next seek moves the current row.
    const std::uint32_t moved = all.recno();
    const double order = all.num("order"), total = all.num("total");
    if (all.seek(std::string(key) + std::string(to))) {
        core::put_num(all, "order", all.num("order") + order);
        core::put_num(all, "total", all.num("total") + total);
        // For example, 10 for 5000 joined to 30 for 21000 gives 40 for 26000, a unit price of 650.
        // When the joined order is 0 the old unit price stays, as there is nothing to divide by.
        if (all.num("order") != 0)
            core::put_num(all, "unitprice", all.num("total") / all.num("order"));
        all.go(moved);
        all.remove();
    } else {
        all.go(moved);
        core::put_text(all, "ctcode4", to);
    }
    all.flush();
}

void copy_figures(const Table& from, Table& to) {
    core::put_text(to, "namen", from.str("namen"));
    core::put_num(to, "unitprice", from.num("unitprice"));
    core::put_num(to, "order", from.num("order"));
    core::put_num(to, "total", from.num("total"));
}

}  // namespace

// Gives the current row of ctym1 to the selected supplier; needs a supplier code that is not blank
// and a named row that is not deleted.
bool sforder32w(const OrderPeriod& p) {
    const std::string s = selected_supplier();
    Table& open = scratch("ctym1", "cty1");
    if (xbase::trim(s).empty() || !current_has_name(open)) return false;
    const std::uint32_t row = open.recno();
    const std::string key = stored_key(open);
    recode_orders(p, key, no_supplier, s);
    recode_receipts(p, key, no_supplier, s);
    default_supplier(key, s);
    recode_list(key, no_supplier, s);
    Table& chosen = scratch("ctym2", "cty2");
    open.go(row);
    if (!chosen.seek(key + s)) {
        chosen.append_blank();
        core::put_key(chosen, key);
        core::put_text(chosen, "ym", open.str("ym"));
        core::put_text(chosen, "ctcode4", s);
        copy_figures(open, chosen);
        chosen.flush();
    }
    // Removed last, because the new row of ctym2 takes its ym and figures from this one.
    open.go(row);
    open.remove();
    open.flush();
    return true;
}

// The reverse of sforder32w: the current row of ctym2 goes back to having no supplier, and the
// foodstuff's default supplier in ctfood is blanked too.
bool sforder33w(const OrderPeriod& p) {
    const std::string s = selected_supplier();
    Table& chosen = scratch("ctym2", "cty2");
    if (xbase::trim(s).empty() || !current_has_name(chosen)) return false;
    const std::uint32_t row = chosen.recno();
    const std::string key = stored_key(chosen);
    recode_orders(p, key, s, no_supplier);
    recode_receipts(p, key, s, no_supplier);
    default_supplier(key, no_supplier);
    recode_list(key, s, no_supplier);
    Table& open = scratch("ctym1", "cty1");
    chosen.go(row);
    // The appended row gets no ctcode4, since a blank row already holds the seven blanks this seek
    // looks for.
    if (!open.seek(key + no_supplier)) {
        open.append_blank();
        core::put_key(open, key);
        core::put_text(open, "ym", chosen.str("ym"));
    }
    copy_figures(chosen, open);
    open.flush();
    chosen.go(row);
    chosen.remove();
    chosen.flush();
    return true;
}

// Drops the foodstuff from the period's orders instead of moving it. Order rows already given to a
// supplier stay, and the ledger and ctfood are not touched.
bool sforder34w(const OrderPeriod& p) {
    Table& open = scratch("ctym1", "cty1");
    if (!current_has_name(open)) return false;
    const std::uint32_t row = open.recno();
    const std::string key = stored_key(open);
    Table& orders = table("ctdfood");
    for (std::uint32_t rec : period_rows(orders, p.ymd1, p.ymd7)) {
        orders.go(rec);
        if (stored_key(orders) == key && orders.str("ctcode4") == no_supplier) orders.remove();
    }
    orders.flush();
    // add_picked can append a second row without a supplier for the same key, so rows are removed
    // until seek finds none. This relies on seek passing over removed rows.
    Table& all = scratch("ctym3", "cty3");
    while (all.seek(key + no_supplier)) all.remove();
    all.flush();
    open.go(row);
    open.remove();
    open.flush();
    return true;
}

// `picked` is 44 bytes of key followed by the text for namen: 50 bytes give six of it, while
// anything shorter than 44 is padded with blanks and gives none.
bool add_picked(const OrderPeriod&, std::string_view picked) {
    if (xbase::trim(picked).empty()) return false;
    const std::string key =
        xbase::pad_bytes(picked.substr(0, std::min<std::size_t>(44, picked.size())), 44);
    const std::string namen =
        xbase::cut_bytes(xbase::rtrim(picked.size() > 44 ? picked.substr(44) : ""), 12);
    Table& all = scratch("ctym3", "cty3");
    // The keys of cty3 carry the supplier code after the foodstuff key, so the nearest row tells
    // whether the foodstuff is listed under any supplier.
    all.seek_near(key);
    if (!all.eof() && stored_key(all) == key) {
        std::string text = K("이미 자료가 있습니다.");
        const std::string code = all.str("ctcode4");
        if (!xbase::trim(code).empty()) {
            Table& companies = table("huncstmr");
            const std::string saved = companies.order();
            core::use_order(companies, "ctc4");
            const std::string name =
                companies.seek(code) ? std::string(xbase::trim(companies.str("ctname1"))) : "";
            companies.set_order(saved);
            text += "\n-" + name + "-";
        }
        if (platform::message_box(text, "morva95", platform::Buttons::ok_cancel,
                                  platform::Icon::question,
                                  platform::Answer::cancel) != platform::Answer::ok)
            return false;
    }
    // Entered in both lists with zero figures, so that a later sforder32w finds the row in ctym3
    // as well as in ctym1.
    for (Table* list : {&all, &scratch("ctym1", "cty1")}) {
        list->append_blank();
        core::put_key(*list, key);
        core::put_text(*list, "namen", namen);
        for (const char* f : {"unitprice", "order", "total"}) core::put_num(*list, f, 0);
        list->flush();
    }
    order_file_row(key, namen);
    table("ctfood").flush();
    return true;
}

// pr6 holds the other period as ymd1 in 8 bytes, ymd7 in 8, then pr3. The current period is packed
// the same way before it is overwritten, so a second call with the former kind swaps back.
bool swap_period(OrderPeriod& p, int kind) {
    if (kind == p.pr2) return false;
    // At least 16 bytes, so the substr calls below stay in range when pr6 is short or empty.
    const std::string alt = xbase::pad_bytes(p.pr6, std::max<std::size_t>(p.pr6.size(), 16));
    if (xbase::trim(alt.substr(0, 4)).empty() || xbase::trim(alt.substr(8, 4)).empty())
        return false;
    const std::string saved = p.ymd1 + p.ymd7 + p.pr3;
    p.ymd1 = alt.substr(0, 8);
    p.ymd7 = alt.substr(8, 8);
    p.pr3 = std::string(xbase::rtrim(alt.substr(16)));
    p.pr2 = kind;
    p.pr6 = saved;
    init2(p);
    return true;
}

bool move_day(OrderPeriod& p, bool first_day, int days) {
    if (!p.monthly()) return false;
    std::string& day = first_day ? p.ymd1 : p.ymd7;
    day = day_after(day, days);
    init2(p);
    return true;
}

// Takes the range from ymda and ymdb, which open_range_chooser presets with the current period; a
// blank ymda changes nothing.
bool apply_range(OrderPeriod& p) {
    auto& g = core::g();
    const std::string first = g.ymda;
    if (xbase::trim(first).empty()) return false;
    p.ymd1 = first;
    p.ymd7 = g.ymdb;
    init2(p);
    return true;
}

bool open_range_chooser(const OrderPeriod& p) {
    if (!p.monthly() || !core::screen_registered(core::screen::llist)) return false;
    auto& g = core::g();
    g.tdata(1) = 2.0;
    g.tdata(2) = p.pr3;
    g.tdata(3) = K("범위선택--발주서편집--") + (p.caption.size() > 9 ? p.caption.substr(9) : "");
    g.tdata(7) = g.ldata(7);
    g.ymda = p.ymd1;
    g.ymdb = p.ymd7;
    g.ymd(1) = p.ymd1.substr(0, 4);
    g.ymd(2) = p.ymd1.substr(4, 2);
    g.ymd(3) = p.ymd1.substr(6, 2);
    core::open_screen(core::screen::llist);
    return true;
}

bool open_order_editor(const OrderPeriod& p) {
    if (!core::screen_registered(core::screen::menu211)) return false;
    auto& g = core::g();
    g.tdata(7) = p.id2;
    g.tdir(1) = p.basedata;
    g.tdir(2) = p.workdata;
    g.tdir(3) = p.recipe;
    g.tdir(4) = p.comndata;
    // An editor marked as open is closed first, so the one opened below starts with this period's
    // arguments.
    if (core::olist_state("m211") == 1) core::close_open_screen("m211");
    core::olist_mark("m211", 1);
    core::open_screen(core::screen::menu211,
                      {p.caption, static_cast<double>(p.pr2), p.pr3, p.ymd1, p.ymd7, p.pr6});
    return true;
}

// Only asks; the caller does the rebuilding. Cancel is the preset answer, and anything but OK
// counts as no.
bool confirm_rebuild() {
    return platform::message_box(K("기간내 발주하기 자료를 지우고,") + "\n" +
                                     K(" 경비계산 자료를 사용하여 다시 작성합니다."),
                                 "morva95", platform::Buttons::ok_cancel, platform::Icon::question,
                                 platform::Answer::cancel) == platform::Answer::ok;
}

bool confirm_reprice() {
    return platform::message_box(K("사용중인 단가를 최근 물가정보로 변경합니다."), "morva95",
                                 platform::Buttons::ok_cancel, platform::Icon::question,
                                 platform::Answer::cancel) == platform::Answer::ok;
}

}  // namespace ordering
