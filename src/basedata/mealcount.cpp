/*
 * Turns the daily count rows of sfdbf4a and the template rows of sfdbf4a1 into the counters of
 * MealCounters, and writes the counters back. sfddate52 opens a day: it loads rows that exist, or
 * copies the template and carries running totals on from the nearest earlier day. type_counter and
 * resum change only the counters; save_counters stores them by record number, so it needs the
 * table they were bound to. When a day closes, sfddate54 starts from the counters and recalculates
 * the later days. The carries, armed and pi hold the state between these calls.
 */
#include "core/day_key.h"
#include "basedata/mealcount.h"


#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "datastore/catalogue.h"
#include "datastore/creation.h"
#include "datastore/setup_context.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table_replace.h"
#include "xbase/workareas.h"

namespace basedata {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// Group B follows its own rules throughout: its '@' can be typed, its '$' has no carry, and its
// '#' is a counter that goes up by one per day.
constexpr int kB = int(CountGroup::other);

// Field positions of a meal-count table, looked up once per operation.
struct Fields {
    int yyyy, mm, dd, foodstuffs, std1, std2, unit, stock, ssort, id2, input;
    // The positions belong to the table given here, which is why template_rows builds its own
    // Fields. A missing field throws before rows are written.
    explicit Fields(const Table& t)
        : yyyy(need(t, "yyyy")),
          mm(need(t, "mm")),
          dd(need(t, "dd")),
          foodstuffs(need(t, "foodstuffs")),
          std1(need(t, "std1")),
          std2(need(t, "std2")),
          unit(need(t, "unit")),
          stock(need(t, "stock")),
          ssort(need(t, "ssort")),
          id2(need(t, "id2")),
          input(need(t, "input")) {}
    // Being static, it lets save_counters and copy_day_to_template look up stock without requiring
    // the other ten fields.
    static int need(const Table& t, const char* name) {
        const int i = t.field_index(name);
        if (i < 0)
            throw xbase::Error(
                xbase::errc::field_not_found,
                std::string("Variable '") + name + "' is not found in " + t.path().string());
        return i;
    }
    // The three parts join to the form of a day key, so comparing the texts also compares the
    // dates.
    std::string date(const Table& t) const { return t.str(yyyy) + t.str(mm) + t.str(dd); }
};

// std1 packs two things: the first byte is the slot and the second the role. "3+" is slot 3 with
// role '+', while "x" gives slot -1 and role ' '. The record number lets a caller return to the
// row after the cursor has moved or the key fields have changed.
struct Row {
    std::uint32_t recno = 0;
    std::string foodstuffs, std1, std2, unit, ssort;
    double stock = 0;
    int group() const { return count_group(ssort); }
    char role() const { return std1.size() > 1 ? std1[1] : ' '; }
    int slot() const {
        return !std1.empty() && std1[0] >= '0' && std1[0] <= '9' ? std1[0] - '0' : -1;
    }
    // Rows of one category in one group pair up between a day and the template.
    std::string category() const { return ssort + foodstuffs; }
};

Row read_row(const Table& t, const Fields& f) {
    Row r;
    r.recno = t.recno();
    r.foodstuffs = t.str(f.foodstuffs);
    r.std1 = t.str(f.std1);
    r.std2 = t.str(f.std2);
    r.unit = t.str(f.unit);
    r.ssort = t.str(f.ssort);
    r.stock = t.num(f.stock);
    return r;
}



// Whole units of a value stored in thousands; three decimals hold them exactly.
double thousands_up(double stored) { return std::round(stored * 1000.0); }

// Returns copies in key order, so callers can rewrite or remove the rows, key fields included,
// without upsetting this walk. A day without rows gives an empty list. The table is left in the
// order sfdbf4a.
std::vector<Row> day_rows(Table& t, const Fields& f, std::string_view day) {
    core::use_order(t, "sfdbf4a");
    std::vector<Row> rows;
    if (!t.seek(day)) return rows;
    for (; !t.eof() && f.date(t) == day; t.skip()) rows.push_back(read_row(t, f));
    return rows;
}

std::vector<Row> template_rows(Table& t) {
    const Fields f(t);
    core::use_order(t, "sfdbf4a1");
    std::vector<Row> rows;
    for (t.go_top(); !t.eof(); t.skip()) rows.push_back(read_row(t, f));
    return rows;
}

// For each row of `to`, the index of the row of `from` of the same category
// (the n-th of a category with the n-th), or -1.
std::vector<int> pair_by_category(const std::vector<Row>& from, const std::vector<Row>& to) {
    // Each category keeps a queue of unused indexes. With categories X, X, Y in `from` and X, Y,
    // X, X in `to`, the pairs are 0, 2, 1 and -1: the third X finds its queue empty.
    std::map<std::string, std::deque<int>> waiting;
    for (int i = 0; i < int(from.size()); ++i)
        waiting[from[std::size_t(i)].category()].push_back(i);
    std::vector<int> pairs(to.size(), -1);
    for (std::size_t j = 0; j < to.size(); ++j) {
        auto it = waiting.find(to[j].category());
        if (it == waiting.end() || it->second.empty()) continue;
        pairs[j] = it->second.front();
        it->second.pop_front();
    }
    return pairs;
}

enum class Binding { templ, new_day, existing_day };

// Binds the counters to rows and works out what they show. T holds the
// group totals of a day, F9 the fixed counts of group 9 (persons fed).
struct Totals {
    double T[kGroups] = {0, 0, 0, 0};
    // Kept apart from T because '#' and '!' rows take no part in the '@' total; sfddate53 adds the
    // two to see whether anybody was fed.
    double F9 = 0;
};

// Works in two passes, because '@' and a new day's '$' need the group total, which is complete
// only after the last row. The carries are input as well as output: for templ they must be zero on
// entry, since '+' and '-' rows add to them directly, and for new_day they must hold the earlier
// day's figures.
Totals bind_counters(MealCounters& m, const std::vector<Row>& rows, Binding how) {
    m.unbind_all();
    Totals t;
    const bool day = how != Binding::templ;
    for (const Row& r : rows) {
        const int g = r.group(), s = r.slot();
        // Rows outside the four groups, or whose std1 does not begin with a digit, have no counter
        // and do not enter the totals.
        if (g < 0 || s < 0) continue;
        Counter& c = m.at(g, s);
        c = Counter{};
        c.bound = true;
        c.role = r.role();
        c.recno = r.recno;
        const bool counts = g != kB;  // groups 8, 9 and A
        switch (c.role) {
            case '+':
            case '-': {
                c.value = r.stock;
                const double signed_value = c.role == '+' ? r.stock : -r.stock;
                if (day)
                    t.T[g] += signed_value;
                else
                    m.carry(g) += signed_value;
                break;
            }
            case '@':
                break;  // shown last
            case '#':
            case '!':
                if (counts) {
                    c.value = r.stock;
                    if (g == int(CountGroup::served)) t.F9 += c.role == '#' ? r.stock : -r.stock;
                } else if (c.role == '#') {
                    // group B's day counter
                    if (how == Binding::existing_day) {
                        // Only an existing day takes its stored number. For a new day sum3 stays
                        // at the earlier day's number until the second pass adds one.
                        m.sum3 = r.stock;
                        c.value = r.stock;
                    }
                } else {
                    c.value = r.stock;
                }
                break;
            case '$':
                c.small_font = day;
                if (!counts) {
                    c.value = thousands_up(r.stock);
                } else if (how == Binding::existing_day) {
                    // The stored figure already includes this day's total, so nothing is added:
                    // 1.290 is shown as 1290. The carry then includes the day too, until resum
                    // sets it back to the figure before the day.
                    m.carry(g) = thousands_up(r.stock);
                    c.value = m.carry(g);
                }
                break;
            case ' ':
                // A slot without a value in the count groups; a plain count in group B.
                c.value = counts ? 0 : r.stock;
                break;
            default:
                c.value = r.stock;
                break;
        }
    }
    for (int g = 0; g < kGroups; ++g)
        for (int s = 0; s < kSlots; ++s) {
            Counter& c = m.at(g, s);
            if (!c.bound) continue;
            if (c.role == '@') c.value = day ? t.T[g] : m.carry(g);
            if (how != Binding::new_day) continue;
            if (g == kB && c.role == '#') {
                m.sum3 += 1;
                c.value = m.sum3;
            } else if (g != kB && c.role == '$') {
                // With 1250 carried from the earlier day and a day total of 40, the new day shows
                // 1290.
                m.carry(g) += t.T[g];
                c.value = m.carry(g);
            }
        }
    return t;
}

const Counter* find_role(const MealCounters& m, int group, char role) {
    for (int s = 0; s < kSlots; ++s) {
        const Counter& c = m.at(group, s);
        if (c.bound && c.role == role) return &c;
    }
    return nullptr;
}

// The nearest row before day D (in key order) that `pick` accepts, walking back.
template <class Pick>
std::optional<double> before_day(Table& t, const Fields& f, std::string_view day, Pick pick) {
    // seek_near stands on the first row at or after the day, so one step back is the last row
    // before it. At end of file every row is earlier and the walk starts from the bottom. The
    // cursor is not given back; callers that need their place save the record number first.
    t.seek_near(day);
    if (t.eof())
        t.go_bottom();
    else
        t.skip(-1);
    for (; !t.eof() && !t.bof(); t.skip(-1)) {
        if (f.date(t).compare(day) >= 0) continue;
        if (auto v = pick(t)) return v;
    }
    // skip(-1) past the first row leaves bof set on the first row: look at it too.
    if (!t.eof() && t.bof() && f.date(t).compare(day) < 0)
        if (auto v = pick(t)) return v;
    return std::nullopt;
}

// Splits "20240315" into "2024", "03" and "15". The callers have passed the day through
// check_day_key before they come here.
void write_day(Table& t, const Fields& f, std::string_view day) {
    t.replace(f.yyyy, day.substr(0, 4));
    t.replace(f.mm, day.substr(4, 2));
    t.replace(f.dd, day.substr(6, 2));
}

}  // namespace

int count_group(std::string_view ssort) {
    if (ssort.empty()) return -1;
    switch (ssort[0]) {
        case '8':
            return int(CountGroup::enrolment);
        case '9':
            return int(CountGroup::served);
        case 'A':
            return int(CountGroup::milk);
        case 'B':
            return int(CountGroup::other);
        default:
            return -1;
    }
}

// An index other than 0 to 2 yields sum3, so a group of -1 must be filtered out before the call.
double& MealCounters::carry(int group) {
    switch (group) {
        case 0:
            return sum;
        case 1:
            return sum1;
        case 2:
            return sum2;
        default:
            return sum3;
    }
}

void MealCounters::unbind_all() { counters.fill(Counter{}); }

// index runs through the slots of one group after another, so index / kSlots is the group. The '@'
// of a count group is worked out by resum and cannot be typed.
bool typeable(const MealCounters& m, int index) {
    if (index < 0 || index >= kCounters) return false;
    const Counter& c = m.counters[std::size_t(index)];
    return c.bound && !(c.role == '@' && index / kSlots != kB);
}

// Uses the same signs as bind_counters for group 9. Rows of 30 '+', 2 '-' and 5 '#' give 33; '@'
// and '$' give 0 because they are totals of persons already counted.
int persons_fed_sign(std::string_view ssort, std::string_view std1) {
    if (count_group(ssort) != int(CountGroup::served) || std1.size() < 2) return 0;
    switch (std1[1]) {
        case '+':
        case '#':
            return 1;
        case '-':
        case '!':
            return -1;
        default:
            return 0;
    }
}

double persons_fed(Table& sfdbf4a, std::string_view day) {
    core::check_day_key(day);
    const Fields f(sfdbf4a);
    double fed = 0;
    for (const Row& r : day_rows(sfdbf4a, f, day))
        fed += persons_fed_sign(r.ssort, r.std1) * r.stock;
    return fed;
}

// A day that has rows is left alone and gives false. Stock is copied as the template holds it, '$'
// rows included; the carried figures are worked out by sfddate53 and reach the table only through
// save_counters. True is returned even when an empty template added no row.
bool append_bare_day(Table& sfdbf4a, Table& sfdbf4a1, std::string_view day) {
    core::check_day_key(day);
    const Fields f(sfdbf4a);
    core::use_order(sfdbf4a, "sfdbf4a");
    if (sfdbf4a.seek(day)) return false;
    for (const Row& r : template_rows(sfdbf4a1)) {
        sfdbf4a.append_blank();
        write_day(sfdbf4a, f, day);
        sfdbf4a.replace(f.foodstuffs, r.foodstuffs);
        sfdbf4a.replace(f.std1, r.std1);
        sfdbf4a.replace(f.std2, r.std2);
        sfdbf4a.replace(f.unit, r.unit);
        sfdbf4a.replace(f.stock, r.stock);
        sfdbf4a.replace(f.ssort, r.ssort);
        sfdbf4a.replace(f.input, 0.0);
    }
    return true;
}

void sfdbase52(MealCounters& m, Table& sfdbf4a1) {
    // Binding the template adds to the carries, so figures left from a former call would be
    // counted again.
    m.sum = m.sum1 = m.sum2 = m.sum3 = 0;
    bind_counters(m, template_rows(sfdbf4a1), Binding::templ);
}

// True means a newly made day with nobody counted as fed; a day that already had rows gives false,
// whatever its counts.
bool sfddate52(MealCounters& m, Table& sfdbf4a, Table& sfdbf4a1, std::string_view day) {
    core::check_day_key(day);
    m.ymd1 = std::string(day);
    if (!append_bare_day(sfdbf4a, sfdbf4a1, day)) {
        sfddate55(m, sfdbf4a, day);
        return false;
    }
    return sfddate53(m, sfdbf4a, day);
}

bool sfddate53(MealCounters& m, Table& sfdbf4a, std::string_view day) {
    core::check_day_key(day);
    const Fields f(sfdbf4a);
    core::use_order(sfdbf4a, "sfdbf4a");
    // The nearest earlier day with rows: the rows just before D's in key order.
    sfdbf4a.seek_near(day);
    if (sfdbf4a.eof())
        sfdbf4a.go_bottom();
    else
        sfdbf4a.skip(-1);
    // Standing at bof on a date not before D means that D begins the table. There is then no
    // earlier day, and the carries stay as they came in.
    if (!sfdbf4a.eof() && !(sfdbf4a.bof() && f.date(sfdbf4a).compare(day) >= 0)) {
        const std::string earlier = f.date(sfdbf4a);
        // Walks backwards through the rows of that one day. A step back from the first row stays
        // on it with bof set, so the break below is what ends the loop there.
        for (; !sfdbf4a.eof() && f.date(sfdbf4a) == earlier; sfdbf4a.skip(-1)) {
            const Row r = read_row(sfdbf4a, f);
            const int g = r.group();
            if (g >= 0 && g != kB && r.role() == '$') m.carry(g) = thousands_up(r.stock);
            if (g == kB && r.role() == '#') m.sum3 = r.stock;
            if (sfdbf4a.bof()) break;
        }
    }
    // Binding must follow the walk above, because it adds this day to the carries just read. Only
    // the counters change; the rows keep their stock until save_counters.
    const Totals t = bind_counters(m, day_rows(sfdbf4a, f, day), Binding::new_day);
    // A net sum of zero counts as nobody fed, and arms copy_day_to_template. armed is not cleared
    // here when persons were fed.
    if (t.T[int(CountGroup::served)] + t.F9 == 0) {
        m.armed = true;
        return true;
    }
    return false;
}

void sfddate55(MealCounters& m, Table& sfdbf4a, std::string_view day) {
    core::check_day_key(day);
    const Fields f(sfdbf4a);
    bind_counters(m, day_rows(sfdbf4a, f, day), Binding::existing_day);
}

void resum(MealCounters& m, int group) {
    if (group < 0 || group >= kGroups) return;
    double v = 0;
    for (int s = 0; s < kSlots; ++s) {
        const Counter& c = m.at(group, s);
        if (!c.bound) continue;
        if (c.role == '+') v += c.value;
        if (c.role == '-') v -= c.value;
    }
    Counter* total = nullptr;
    Counter* running = nullptr;
    for (int s = 0; s < kSlots; ++s) {
        Counter& c = m.at(group, s);
        if (c.bound && c.role == '@' && !total) total = &c;
        if (c.bound && c.role == '$' && !running) running = &c;
    }
    // Group B's '$' does not follow its total, so only '@' is renewed.
    if (group == kB) {
        if (total) total->value = v;
        return;
    }
    // The running total moves by the change of the group total, whichever
    // slot comes first: the carry is the running total before this day.
    if (running) {
        // With a running total of 1290 and an old group total of 40, the carry is 1250; a new
        // total of 45 then makes the running total 1295. This has to come before the total is
        // overwritten below, or the old 40 would be lost.
        m.carry(group) = running->value - (total ? total->value : 0);
        running->value = m.carry(group) + v;
    }
    if (total) total->value = v;
}

// A typed value also renews what depends on it. A '@' typed in group B lasts until a '+' or '-' of
// that group is typed, since resum then works it out again.
bool type_counter(MealCounters& m, int index, double value) {
    if (!typeable(m, index)) return false;
    Counter& c = m.counters[std::size_t(index)];
    const int g = index / kSlots;
    c.value = value;
    if (c.role == '+' || c.role == '-')
        resum(m, g);
    else if (c.role == '$' && g != kB)
        m.carry(g) = value;
    else if (c.role == '#' && g == kB)
        m.sum3 = value;
    return true;
}

void save_counters(const MealCounters& m, Table& table) {
    // delete_day sets pi to -1; the counters are still bound then, and storing them would write
    // into removed rows.
    if (m.pi == -1) return;
    const int stock = Fields::need(table, "stock");
    for (const Counter& c : m.counters) {
        if (!c.bound || c.recno < 1 || c.recno > table.record_count()) continue;
        table.go(c.recno);
        if (table.eof() || table.deleted()) continue;
        // Reverses thousands_up for running totals: 1290 goes back as 1.29. Other roles are stored
        // as shown.
        table.replace(stock, c.role == '$' ? c.value / 1000.0 : c.value);
    }
}

void copy_day_to_template(MealCounters& m, Table& sfdbf4a, Table& sfdbf4a1, std::string_view day) {
    if (!m.armed) return;
    // Cleared at once, so the day is copied at most once for each time it is armed.
    m.armed = false;
    core::check_day_key(day);
    const Fields f(sfdbf4a);
    const std::vector<Row> rows = day_rows(sfdbf4a, f, day);
    const std::vector<Row> templ = template_rows(sfdbf4a1);
    // The day's rows look for their template rows, so pairs[i] is an index into templ. Day rows
    // without a partner are passed over, and only stock is changed in the template.
    const std::vector<int> pairs = pair_by_category(templ, rows);
    const int stock = Fields::need(sfdbf4a1, "stock");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (pairs[i] < 0) continue;
        sfdbf4a1.go(templ[std::size_t(pairs[i])].recno);
        sfdbf4a1.replace(stock, rows[i].stock);
    }
}

// Makes the day's rows follow the template while reusing its records where possible: a row of the
// same category first, then a spare one, then an appended one. Both lists are read before the
// first write and rows are reached by record number, so rewriting key fields does not disturb the
// loop.
bool rebuild_day(MealCounters& m, Table& sfdbf4a, Table& sfdbf4a1, std::string_view day) {
    core::check_day_key(day);
    // sfddate53 overwrites a carry only when the earlier day has a row for it, so the others must
    // start from zero.
    m.sum = m.sum1 = m.sum2 = m.sum3 = 0;
    const Fields f(sfdbf4a);
    const std::vector<Row> rows = day_rows(sfdbf4a, f, day);
    const std::vector<Row> templ = template_rows(sfdbf4a1);
    const std::vector<int> pairs = pair_by_category(rows, templ);
    std::vector<bool> used(rows.size(), false);
    for (int p : pairs)
        if (p >= 0) used[std::size_t(p)] = true;
    // Rows of categories the template no longer has take the new ones first.
    std::deque<std::size_t> spare;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!used[i]) spare.push_back(i);
    const std::string& total_cost = xbase::K("총액");
    for (std::size_t j = 0; j < templ.size(); ++j) {
        const Row& t = templ[j];
        const Row* paired = pairs[j] >= 0 ? &rows[std::size_t(pairs[j])] : nullptr;
        if (paired) {
            sfdbf4a.go(paired->recno);
        } else if (!spare.empty()) {
            sfdbf4a.go(rows[spare.front()].recno);
            spare.pop_front();
        } else {
            sfdbf4a.append_blank();
            sfdbf4a.replace(f.input, 0.0);
        }
        // The day's total cost comes from the cost sheet, not the template.
        const bool keeps =
            t.role() == '$' && t.std2.size() >= 5 && t.std2.compare(1, 4, total_cost) == 0;
        write_day(sfdbf4a, f, day);
        sfdbf4a.replace(f.foodstuffs, t.foodstuffs);
        sfdbf4a.replace(f.std1, t.std1);
        sfdbf4a.replace(f.std2, t.std2);
        sfdbf4a.replace(f.unit, t.unit);
        sfdbf4a.replace(f.ssort, t.ssort);
        // The total-cost row is known by role '$' and the four bytes from the second byte of std2.
        // It keeps the stock of its paired row, or gets 0 when the day had none; a spare row's old
        // stock is not taken over.
        sfdbf4a.replace(f.stock, keeps ? (paired ? paired->stock : 0.0) : t.stock);
    }
    // What is left in spare are day rows beyond the template's number, and these are removed.
    for (std::size_t i : spare) {
        sfdbf4a.go(rows[i].recno);
        sfdbf4a.remove();
    }
    // Reads the day back from the table, so it must come after the rows are rewritten and the
    // surplus removed.
    const bool none_fed = sfddate53(m, sfdbf4a, day);
    // Armed whatever sfddate53 found, so a rebuilt day can be copied to the template even when
    // persons were fed.
    m.armed = true;
    return none_fed;
}

void delete_day(MealCounters& m, Table& sfdbf4a, std::string_view day) {
    core::check_day_key(day);
    const Fields f(sfdbf4a);
    for (const Row& r : day_rows(sfdbf4a, f, day)) {
        sfdbf4a.go(r.recno);
        sfdbf4a.remove();
    }
    // Tells save_counters to store nothing and sfddate54 to take this day out of the later totals.
    m.pi = -1;
}

// Rewrites the '$' and '#' rows of the days after D. The counters must still be bound and hold
// their final values, since they give the starting figures; after delete_day they still do, as it
// leaves them alone.
void sfddate54(const MealCounters& m, Table& sfdbf4a, std::string_view day) {
    core::check_day_key(day);
    const bool deleted = m.pi == -1;
    const Fields f(sfdbf4a);
    core::use_order(sfdbf4a, "sfdbf4a");

    // Starting values from what the counters show at closing.
    std::optional<double> running[3];
    // The loop and the arrays of three rely on the count groups being 0 to 2. For a deleted day
    // its own total is taken off: 1290 with a total of 40 starts the later days from 1250.
    for (int g = 0; g < 3; ++g) {
        const Counter* r = find_role(m, g, '$');
        if (!r) continue;
        const Counter* t = find_role(m, g, '@');
        running[g] = r->value - (deleted && t ? t->value : 0);
    }
    std::optional<double> counter;
    // If a deleted day showed 18, counting starts from 17 and the next day's counter row becomes
    // 18.
    if (const Counter* c = find_role(m, kB, '#')) counter = c->value - (deleted ? 1 : 0);

    if (deleted) {
        // The deleted day may have no row to find, so a near seek is enough. A day that stays but
        // has no rows ends the work with nothing written.
        sfdbf4a.seek_near(day);
    } else if (!sfdbf4a.seek(day)) {
        return;
    }
    while (!sfdbf4a.eof() && f.date(sfdbf4a) == day) sfdbf4a.skip();

    // A group without a running total on D starts from the nearest earlier
    // one, with D's own total when D stays; a day without a counter row is
    // not counted, as the walk below counts only counter rows.
    auto start_running = [&](int g) {
        // before_day moves the cursor, so the place of the outer walk is kept and restored;
        // otherwise the walk would go on from an earlier day.
        const std::uint32_t at = sfdbf4a.recno();
        const auto earlier =
            before_day(sfdbf4a, f, day, [&](const Table& t) -> std::optional<double> {
                if (count_group(t.str(f.ssort)) == g && t.str(f.std1).size() > 1 &&
                    t.str(f.std1)[1] == '$')
                    return thousands_up(t.num(f.stock));
                return std::nullopt;
            });
        sfdbf4a.go(at);
        const Counter* t = find_role(m, g, '@');
        return earlier.value_or(0) + (!deleted && t ? t->value : 0);
    };
    auto start_counter = [&] {
        const std::uint32_t at = sfdbf4a.recno();
        const auto earlier =
            before_day(sfdbf4a, f, day, [&](const Table& t) -> std::optional<double> {
                if (count_group(t.str(f.ssort)) == kB && t.str(f.std1).size() > 1 &&
                    t.str(f.std1)[1] == '#')
                    return t.num(f.stock);
                return std::nullopt;
            });
        sfdbf4a.go(at);
        return earlier.value_or(0);
    };

    // The later days' totals, added up as the walk meets them.
    double added[3] = {0, 0, 0};
    for (; !sfdbf4a.eof(); sfdbf4a.skip()) {
        const std::string ssort = sfdbf4a.str(f.ssort);
        const int g = count_group(ssort);
        if (g < 0) continue;
        const std::string std1 = sfdbf4a.str(f.std1);
        const char role = std1.size() > 1 ? std1[1] : ' ';
        if (g != kB && role == '@') {
            // A day's '@' must come before its '$' in key order to be part of that day's running
            // total. The total of a day without a '$' row is still included in the next one
            // written.
            added[g] += sfdbf4a.num(f.stock);
        } else if (g != kB && role == '$') {
            if (!running[g]) running[g] = start_running(g);
            // Starting from 1250, a later day with a total of 30 gets 1.28, and the next with 20
            // gets 1.3. The start is looked up only once per group, at the first '$' row that
            // needs it.
            sfdbf4a.replace(f.stock, (*running[g] + added[g]) / 1000.0);
        } else if (g == kB && role == '#') {
            if (!counter) counter = start_counter();
            *counter += 1;
            sfdbf4a.replace(f.stock, *counter);
        }
    }
}

void replace_template(const fs::path& base_folder, const fs::path& work_folder,
                      std::string_view standard) {
    // The blanks around the standard are dropped, so "dbf " names sfdbf4a. The source is checked
    // before the template is closed, so a missing one leaves the open template as it was.
    const std::string source_name = "sf" + std::string(xbase::trim(standard)) + "4a";
    const fs::path source = datastore::table_path(base_folder, source_name);
    if (!datastore::table_exists(base_folder, source_name))
        throw xbase::Error(xbase::errc::file_missing,
                           "File '" + source.string() + "' does not exist.");
    const fs::path target = datastore::table_path(work_folder, "sfdbf4a1");
    auto& areas = xbase::WorkAreas::global();
    auto reopen = [&] {
        areas.use(work_folder, "sfdbf4a1", "sfdbf4a1", xbase::OpenMode::shared, "sfdbf4a1");
    };
    // Our own shared cursor has to go first, or the exclusive open below would be refused because
    // of it.
    areas.close("sfdbf4a1");
    if (datastore::table_exists(work_folder, "sfdbf4a1")) {
        // Nobody else may hold the old file: a holder would go on writing
        // into a file that is no longer the template.
        try {
            // Opened only as a test; the result is not kept, so the file is free again for the
            // copy.
            Table::open(xbase::find_nocase(work_folder, "sfdbf4a1.dbf"),
                        xbase::OpenMode::exclusive);
        } catch (...) {
            // A second failure while reopening is swallowed, so that the caller gets the error
            // that stopped the replacement.
            try {
                reopen();
            } catch (...) {
            }
            throw;
        }
    }
    try {
        xbase::copy_table_pair(xbase::find_nocase(base_folder, source_name + ".dbf"), target);
    } catch (...) {
        try {
            reopen();
        } catch (...) {
        }
        throw;
    }
    // The index is built anew with the tags the catalogue lists for sfdbf4a1, since the copy comes
    // from a table of another name. This must precede reopen, which selects the tag sfdbf4a1.
    datastore::rebuild_table(xbase::find_nocase(work_folder, "sfdbf4a1.dbf"),
                             datastore::table_def(datastore::Folder::work, "sfdbf4a1").tags);
    reopen();
}

}  // namespace basedata
