/*
 * Fills an OrderPeriod from two shared work areas and the week shown, then builds the strings
 * handed to the order allocation and the survey. `lconfig` supplies and stores the format;
 * `ctdfood` is searched by year and month for the boxes and the flags. The calls move the record
 * pointer of those tables and may change their order. Boxes are written by box_date or dotted and
 * read back by box_key, so these must agree on byte positions.
 */
#include "launcher/order_period.h"

#include <charconv>
#include <chrono>
#include <vector>

#include "core/day_key.h"
#include "core/lymdc.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace launcher {

using xbase::K;

namespace {

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// 0 stands for an unreadable number: "05" gives 5, while "5a", a blank text and a value too large
// for int give 0.
int number(std::string_view s) {
    s = trim(s);
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string format_device() { return K("발주서양식"); }
std::string format_name(OrderFormat f) {
    return K(f == OrderFormat::monthly ? "월간양식" : "주간양식");
}

xbase::Table& lconfig_lc() {
    xbase::Table& lc = xbase::WorkAreas::global().get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    return lc;
}

bool is_format_record(const xbase::Table& t) {
    return t.str("id1").starts_with("o") && xbase::rtrim(t.str("device")) == format_device();
}

// "2003.05.04": a date key with points, no weekday name.
std::string dotted(std::string_view key) {
    if (key.size() < 8) return std::string("    .  .  ");
    return std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2)) + "." +
           std::string(key.substr(6, 2));
}


}  // namespace

// The year is padded so that the key stays six bytes wide: year 0 and month 0 give "000000".
std::string OrderPeriod::ym() const {
    std::string y = std::to_string(year);
    if (y.size() < 4) y = std::string(4 - y.size(), '0') + y;
    return y + two(month);
}

std::string OrderPeriod::label3() const { return K(existing ? "기존작성기간" : "신규작성기간"); }

std::string box_date(std::string_view key) {
    // A short or blank key gives a box of blanks and points. Without its outer blanks that is 7
    // bytes, so reset_short_boxes counts it as short, while period_defaults does not count it as
    // empty.
    if (key.size() < 8 || trim(key).size() < 8) return dotted({}) + ".";
    const int y = number(key.substr(0, 4)), m = number(key.substr(4, 2)),
              d = number(key.substr(6, 2));
    const auto w = core::week_of(y, m, d);
    const int weekday = w && w->digits.size() > 1 ? w->digits[1] - '0' : 0;
    return dotted(key) + "." + std::string(xbase::rtrim(core::ymdc().lymdc3(weekday)));
}

// For "2003.05.02" the parts at 0, 5 and 8 give "20030502". A box without digits gives eight
// blanks, or an empty string when cut. The bounds test keeps substr from throwing on a short box.
std::string box_key(std::string_view box, bool cut) {
    auto part = [&](std::size_t at, std::size_t n) {
        const std::string_view p = at < box.size() ? box.substr(at, n) : std::string_view();
        return std::string(cut ? trim(p) : p);
    };
    return part(0, 4) + part(5, 2) + part(8, 2);
}

OrderFormat order_format_start(std::string_view id2) {
    xbase::Table& lc = lconfig_lc();
    const std::string code4 = xbase::pad_bytes(id2, 5).substr(0, 4);
    std::string own, global;
    bool has_own = false, has_global = false;
    // The flags, not the texts, record a find: the path's own record wins even when its model is
    // blank. The first match of each kind counts.
    lc.scan([&](xbase::Table& t) {
        if (!is_format_record(t)) return true;
        if (!has_own && t.str("id2").starts_with(code4)) {
            own = std::string(xbase::rtrim(t.str("model")));
            has_own = true;
        }
        if (!has_global && t.str("id1") == "o@") {
            global = std::string(xbase::rtrim(t.str("model")));
            has_global = true;
        }
        return true;
    });
    const std::string& model = has_own ? own : global;
    return model == format_name(OrderFormat::monthly) ? OrderFormat::monthly : OrderFormat::weekly;
}

bool store_order_format(OrderFormat format) {
    xbase::Table& lc = lconfig_lc();
    std::vector<std::uint32_t> records;
    std::uint32_t chosen = 0;
    lc.scan([&](xbase::Table& t) {
        if (!is_format_record(t)) return true;
        records.push_back(t.recno());
        if (chosen == 0 && xbase::rtrim(t.str("model")) == format_name(format)) chosen = t.recno();
        return true;
    });
    // Without a record of that format nothing is stored: the installation
    // keeps the format it has rather than none.
    if (chosen == 0) return false;
    // Rewritten only after the scan, so that changing id1 cannot disturb it. Both values begin
    // with "o" and still pass is_format_record next time.
    for (std::uint32_t r : records) {
        lc.go(r);
        lc.replace("id1", r == chosen ? "o@" : "o ");
    }
    lc.flush();
    return true;
}

void month_change(OrderPeriod& p) {
    const std::string ym = p.ym();
    std::string first, last;
    if (xbase::Table* t = xbase::WorkAreas::global().find("ctdfood")) {
        if (t->order() != "ctdf") t->set_order("ctdf");
        if (t->seek(ym)) {
            first = core::day_key(*t);
            // The walk overwrites `last` until `ym` changes, so the month's records must lie
            // together in this order. Without orders both keys stay empty and the boxes become
            // blank dates.
            for (; !t->eof() && t->str("ym") == ym; t->skip()) last = core::day_key(*t);
        }
    }
    p.from = box_date(first);
    p.until = box_date(last);
    option21(p);
}

void option21(OrderPeriod& p) {
    bool found = false;
    if (xbase::Table* t = xbase::WorkAreas::global().find("ctdfood")) {
        if (t->order() != "ctdf") t->set_order("ctdf");
        found = t->seek(p.ym());
    }
    p.existing = found;
    // edit_clicked clears this flag but not `existing`, so label3 keeps its text while the other
    // choices are offered.
    p.edit_only = found;
}

void edit_clicked(OrderPeriod& p) {
    p.edit_only = false;
    p.box = PeriodBox::edit;
}

void write_selected_day(OrderPeriod& p, const WeekShown& week) {
    if (p.edit_only || p.box == PeriodBox::edit) return;
    (p.box == PeriodBox::from ? p.from : p.until) = box_date(week.selected_key());
}

void period_defaults(OrderPeriod& p, const WeekShown& week) {
    if (!trim(p.from).empty() && !trim(p.until).empty() && p.year >= 1900 && p.month > 0) return;
    // Saturday decides for a week that spans two months: 27 April to 3 May 2003 gives 2003 and 5.
    const std::string& saturday = week.key(7);
    if (saturday.size() < 8) return;
    p.year = number(saturday.substr(0, 4));
    p.month = number(saturday.substr(4, 2));
    month_change(p);
}

void reset_to_week(OrderPeriod& p, const WeekShown& week) {
    p.from = dotted(week.key(1));
    p.until = dotted(week.key(7));
}

bool reset_short_boxes(OrderPeriod& p, const WeekShown& week) {
    if (trim(p.from).size() >= 8 && trim(p.until).size() >= 8) return false;
    reset_to_week(p, week);
    return true;
}

AllocationArgs allocation_args(const OrderPeriod& p, const WeekShown& week) {
    AllocationArgs a;
    const std::string label = week_label(week);
    // Each format hands over the other one's period as `alternative`: the weekly one both boxes
    // and the year-month, the monthly one the week's two keys and its label.
    if (p.format == OrderFormat::weekly) {
        a.format = 1;
        a.label = label;
        a.first = week.key(1);
        a.last = week.key(7);
        a.alternative = box_key(p.from) + box_key(p.until) + p.ym();
    } else {
        a.format = 2;
        a.label = p.ym();
        a.first = box_key(p.from, true);
        a.last = box_key(p.until, true);
        a.alternative = week.key(1) + week.key(7) + label;
    }
    return a;
}

std::string survey_comment(const OrderPeriod& p, const WeekShown& week) {
    const std::string& sunday = week.key(1);
    // Ten bytes like a formatted date, so the later fields keep their places: 6 + 1 + 10 + 8 + 8.
    std::string before = "    .  .  ";
    if (sunday.size() == 8) {
        using namespace std::chrono;
        const year_month_day ymd{year{number(sunday.substr(0, 4))},
                                 month{static_cast<unsigned>(number(sunday.substr(4, 2)))},
                                 day{static_cast<unsigned>(number(sunday.substr(6, 2)))}};
        if (ymd.ok()) {
            // Going through sys_days carries over month and year ends: Sunday 1 June 2003 gives 31
            // May.
            const year_month_day prev{sys_days{ymd} - days{1}};
            before = core::format_working_date(static_cast<int>(prev.year()),
                                               static_cast<int>(unsigned(prev.month())),
                                               static_cast<int>(unsigned(prev.day())));
        }
    }
    return week.key(7).substr(0, 6) + std::string(1, week.week_digit()) + before + box_key(p.from) +
           box_key(p.until);
}

}  // namespace launcher
