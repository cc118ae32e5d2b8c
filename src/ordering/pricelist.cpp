/*
 * Carries out the edits of a price survey across several open tables: categories, template items,
 * documents with their priced lines, and the unit prices of foodstuffs. Tables are reached by
 * alias through one global set of work areas, so open_survey_tables has to come first, and cursor
 * positions carry meaning: the row prclistl stands on is the current document. hold_document
 * copies that row's number into g_held, which the filter of prclist reads, so it must run again
 * after the current document changes. Bulk edits gather record numbers with rows_where, then visit
 * and write those rows one by one.
 */
#include "ordering/pricelist.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/globals.h"
#include "datastore/morva_ini.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace ordering {

namespace {

namespace fs = std::filesystem;
using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }
Table& t(std::string_view alias) { return areas().get(alias); }
std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }
std::string pad10(std::string_view s) { return xbase::pad_bytes(xbase::trim(s), 10); }

// The four fields joined as stored, without trimming: 20 + 10 + 10 + 4 = 44 bytes. The padding has
// to stay, since put_key cuts at fixed offsets and seeks compare the padded form.
std::string key_of(const Table& r) {
    return r.str("foodstuffs") + r.str("std1") + r.str("std2") + r.str("unit");
}
// The reverse of key_of, cutting at bytes 0, 20, 30 and 40. Padding to 44 first keeps each substr
// in range when the key is short.
void put_key(Table& r, std::string_view k) {
    const std::string key = xbase::pad_bytes(k, 44);
    r.replace("foodstuffs", key.substr(0, 20));
    r.replace("std1", key.substr(20, 10));
    r.replace("std2", key.substr(30, 10));
    r.replace("unit", key.substr(40, 4));
}

// The question comes in CP949 and is converted for the dialog, while the title is passed as it is.
// Any answer other than ok counts as a refusal.
bool ask(const std::string& cp949, const char* title) {
    return platform::message_box(xbase::from_cp949(cp949), title, platform::Buttons::ok_cancel,
                                 platform::Icon::question,
                                 platform::Answer::cancel) == platform::Answer::ok;
}
void duplicate() {
    platform::message_box("이미 동일 항목이 있습니다!", "Morva95", platform::Buttons::ok,
                          platform::Icon::stop);
}

// The record numbers of the rows a test accepts, in record order: rows whose
// key fields change are written after the scan, never while it runs.
std::vector<std::uint32_t> rows_where(Table& tab, const std::function<bool(const Table&)>& ok) {
    std::vector<std::uint32_t> out;
    const std::string order = tab.order();
    const std::uint32_t at = tab.recno();
    // With no order set the scan runs by record number, so a test on indexed fields cannot
    // influence the sequence. A filter on the table still applies: on prclist only lines of the
    // held document can be found.
    tab.set_order("");
    for (tab.go_top(); !tab.eof(); tab.skip(1))
        if (ok(tab)) out.push_back(tab.recno());
    tab.set_order(order);
    // Callers count on this: after a scan the table has its earlier order and row back, so a
    // current document or line survives the search.
    tab.go(at);
    return out;
}

Table& open_in(const fs::path& folder, const char* name, const char* alias, const char* tag) {
    return areas().use(folder, name, alias, xbase::OpenMode::shared, tag);
}

// The document the look-up view of lines is held to.
std::string g_held;

}  // namespace

// The filter reads g_held each time it is evaluated instead of keeping a copy, so a later
// assignment to g_held alone redirects the view; renumber_document uses this. With no current
// document the number becomes nine \x01 bytes, a value that document numbers built from a period
// prefix and two digits do not take.
void hold_document() {
    Table& docs = t("prclistl");
    g_held = docs.eof() ? std::string(9, '\x01') : docs.str("docno");
    t("prclist").set_filter([](const Table& r) { return r.str("docno") == g_held; });
}

// Compares stored bytes, so both names of c must be padded to 10, as category_of_path and
// append_category return them. An unpadded name matches nothing.
bool in_category(const Table& r, const Category& c) {
    if (r.str("sort1") != c.main) return false;
    return c.is_main() || r.str("sort2") == c.sub;
}

void apply_scope(SurveyMode mode, bool all, const Category& c, bool by_name) {
    Table& view = t(mode == SurveyMode::categories ? "sprclista" : "sprclist");
    view.set_order(by_name ? "fssu" : "sort");
    const bool document = mode != SurveyMode::categories;
    Table& docs = t("prclistl");
    const std::string docno = docs.eof() ? std::string(9, '\x01') : docs.str("docno");
    // Unlike the filter of prclist, this one keeps its own copies of docno, the category and the
    // flags. After a change of document or category apply_scope has to be called again, or the
    // view goes on showing the old selection. The items of categories mode have no document, hence
    // the `document` flag.
    view.set_filter([=](const Table& r) {
        if (document && r.str("docno") != docno) return false;
        return all || in_category(r, c);
    });
    view.go_top();
}

// ---------------------------------------------------------------- opening

void open_survey_tables(std::string_view base, std::string_view survey, const SurveyPeriod& p) {
    const fs::path program = platform::host_path("");
    const fs::path webmail = platform::join_checked(program, "webmail");
    fs::create_directories(platform::join_checked(webmail, "recieved"));
    fs::create_directories(platform::join_checked(webmail, "sending"));
    const fs::path b = platform::host_path(base);
    const fs::path s = platform::host_path(survey);
    open_in(b, "asort", "asort", "asort");
    // prclista and prclist are each opened twice under different aliases, so that seeks in the
    // look-up cursor do not move the row shown in the browsing cursor.
    open_in(b, "prclista", "sprclista", "sort");
    open_in(b, "prclista", "prclista", "fssu");
    open_in(s, "prclistl", "prclistl", "prclistl");
    open_in(s, "prclist", "sprclist", "sort");
    open_in(s, "prclist", "prclist", "fssu");
    // The alias may already be open for another part of the program; then that cursor is shared,
    // and only its order is set here.
    if (!areas().used("sfdbf5")) open_in(b, "sfdbf5", "sfdbf5", "sfdbf5");
    t("sfdbf5").set_order("sfdbf5");
    // The orders of the survey folder through a cursor of the survey's own:
    // the range restriction must not hide orders from the launcher and the
    // order screens, which share the alias "ctdfood".
    const std::string first = p.first(), last = p.last();
    Table& orders = open_in(s, "ctdfood", "sctdfood", "ctdfy");
    // Dates are compared as yyyymmdd text, where byte order equals date order: "20030517" lies
    // between "20030512" and "20030518". If the period text is too short, last() is empty and no
    // order passes, because a non-empty date is greater than an empty string.
    orders.set_filter([first, last](const Table& r) {
        const std::string d = r.str("yyyy") + r.str("mm") + r.str("dd");
        return d >= first && d <= last;
    });
    // The first document has to be current before hold_document reads its number.
    t("prclistl").go_top();
    hold_document();
}

// Closes just the two browsing cursors and the survey's own order cursor; the other aliases stay
// open. The used() test allows a call when some of them were not opened.
void close_survey_tables() {
    for (const char* a : {"sprclista", "sprclist", "sctdfood"})
        if (areas().used(a)) areas().close(a);
}

// ---------------------------------------------------------------- categories

bool Category::is_main() const { return xbase::trim(sub).empty(); }

std::string Category::path() const {
    std::string p = trimmed(main);
    if (!is_main()) p += "/" + trimmed(sub);
    return p;
}

// Only the first "/" separates, so "a/b/c" gives main "a" and sub "b/c". Without a slash the sub
// name is ten blanks, which is what is_main tests for.
Category category_of_path(std::string_view path) {
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {pad10(path), pad10("")};
    return {pad10(path.substr(0, slash)), pad10(path.substr(slash + 1))};
}

// One pass over asort in tag order, where rows of one main name are adjacent, so comparing with
// the previous row is enough to detect a new group. Keys count roots and subs together: a main
// with two subs gets "1_", "2_" and "3_", and the next main "4_".
SurveyTree build_tree(std::string_view remembered) {
    SurveyTree tree;
    Table& a = t("asort");
    a.set_order("asort");
    int counter = 0;
    int root = -1;
    std::string prev1, prev2;
    bool first = true;
    for (a.go_top(); !a.eof(); a.skip(1)) {
        const std::string s1 = a.str("sort1"), s2 = a.str("sort2");
        // A root is made at the first row of each main name, even if that row already has a sub
        // name; such a row then yields two nodes, root and child.
        if ((first || s1 != prev1) && !xbase::trim(s1).empty()) {
            ++counter;
            tree.nodes.push_back({std::to_string(counter) + "_", trimmed(s1), -1, {s1, pad10("")}});
            root = static_cast<int>(tree.nodes.size()) - 1;
        }
        // A row that repeats the previous main and sub adds no second node, and a sub without any
        // root before it is left out.
        if (!xbase::trim(s2).empty() && !(!first && s1 == prev1 && s2 == prev2) && root >= 0) {
            ++counter;
            tree.nodes.push_back({std::to_string(counter) + "_", trimmed(s2), root, {s1, s2}});
        }
        const std::string path = Category{s1, s2}.path();
        // The match must end at a whole name: with "meat/beef" remembered, the rows "meat" and
        // "meat/beef" match, but "meat/bee" does not, as the next byte is "f" and not "/". Later
        // matches overwrite earlier ones, so the sub wins over its main.
        if (!path.empty() && !tree.nodes.empty() && remembered.size() >= path.size() &&
            remembered.substr(0, path.size()) == path &&
            (remembered.size() == path.size() || remembered[path.size()] == '/'))
            tree.selected = static_cast<int>(tree.nodes.size()) - 1;
        prev1 = s1;
        prev2 = s2;
        first = false;
    }
    tree.cnextkey = std::to_string(counter) + "_";
    if (tree.selected < 0 && !tree.nodes.empty()) tree.selected = 0;
    a.go_top();
    return tree;
}

// atoi stops at the underscore: "12_" is read as 12, and "13_" is both stored and returned. An
// empty string counts as 0 and gives "1_".
std::string newkey(std::string& cnextkey) {
    const int n = std::atoi(cnextkey.c_str()) + 1;
    cnextkey = std::to_string(n) + "_";
    return cnextkey;
}

bool position_category(const Category& c) {
    Table& a = t("asort");
    a.set_order("asort");
    return a.seek(c.key());
}

namespace {
// The names are returned padded, ready for byte comparison with the stored fields, whether the
// caller passed them trimmed or not. asort is left on the new row.
Category append_category(const std::string& main, const std::string& sub) {
    Table& a = t("asort");
    a.append_blank();
    const std::uint32_t at = a.recno();
    a.replace("sort1", main);
    a.replace("sort2", sub);
    a.flush();
    a.go(at);
    return {pad10(main), pad10(sub)};
}
}  // namespace

// With the key "13_" the new name is "type13_"; as node keys are counted up, successive new names
// differ.
Category add_main_category(std::string_view node_key) {
    return append_category("type" + std::string(node_key), "");
}

Category add_sub_category(std::string_view main, std::string_view node_key) {
    return append_category(std::string(main), "Item" + std::string(node_key));
}

void delete_category(const Category& c) {
    Table& a = t("asort");
    const bool main = c.is_main();
    // For a main category the sub test is skipped, so its own row and all rows of its subs go
    // together.
    for (std::uint32_t rec : rows_where(a, [&](const Table& r) {
             return r.str("sort1") == c.main && (main || r.str("sort2") == c.sub);
         })) {
        a.go(rec);
        a.remove();
    }
    a.flush();
    a.go_top();
}

bool rename_category(const Category& c, std::string_view name) {
    const std::string to = pad10(name);
    if (xbase::trim(to).empty()) {
        duplicate();
        return false;
    }
    Table& a = t("asort");
    const bool main = c.is_main();
    // A main name has to be unique among mains, a sub name only within its main. Excluding the
    // present name lets a category be renamed to itself without being reported as a duplicate.
    const auto taken = rows_where(a, [&](const Table& r) {
        if (main) return r.str("sort1") == to && r.str("sort1") != c.main;
        return r.str("sort1") == c.main && r.str("sort2") == to && r.str("sort2") != c.sub;
    });
    if (!taken.empty()) {
        duplicate();
        return false;
    }
    auto rename_in = [&](Table& tab) {
        for (std::uint32_t rec : rows_where(tab, [&](const Table& r) {
                 return r.str("sort1") == c.main && (main || r.str("sort2") == c.sub);
             })) {
            tab.go(rec);
            tab.replace(main ? "sort1" : "sort2", to);
            tab.flush();
        }
    };
    // Runs only after both checks have passed, so a refused name leaves both tables as they were.
    // The items go along with asort because they refer to their category by name; otherwise they
    // would drop out of the in_category test.
    rename_in(t("prclista"));
    rename_in(a);
    position_category(main ? Category{to, c.sub} : Category{c.main, to});
    return true;
}

// ---------------------------------------------------------------- prices

double lowest_price(double a, double b, double c) {
    // 0 serves both as "none found yet" and as the result when no price counts. For 0, 1200, 950
    // the first is skipped, 1200 is taken, then 950 replaces it. Negative values are ignored like
    // 0.
    double low = 0;
    for (double v : {a, b, c})
        if (v > 0 && (low == 0 || v < low)) low = v;
    return low;
}

namespace {

// The item of a line's key, appended from the line when missing; prclista
// stands on it.
Table& item_of_line(const Table& line, int skip_market) {
    // Looks the item up by foodstuff key alone, without category, so an item filed under another
    // category is used and not duplicated.
    Table& items = t("prclista");
    items.set_order("fssu");
    const std::string k = key_of(line);
    if (!items.seek(k)) {
        items.append_blank();
        const std::uint32_t at = items.recno();
        put_key(items, k);
        items.replace("sort1", line.str("sort1"));
        items.replace("sort2", line.str("sort2"));
        items.replace("fss", line.str("fss"));
        // The market being edited is left out because line_edited writes it right afterwards; with
        // skip_market 0 all three prices are copied.
        for (int m = 1; m <= 3; ++m)
            if (m != skip_market) {
                const std::string f = "market" + std::to_string(m);
                items.replace(f, line.num(f));
            }
        items.flush();
        items.go(at);
    }
    return items;
}

// The foodstuff of a key in sfdbf5, appended with the key (and name) when missing.
Table& foodstuff(std::string_view k, std::string_view fss = {}) {
    Table& m = t("sfdbf5");
    m.set_order("sfdbf5");
    // An existing row keeps its name; fss is written only into a new row and only when the caller
    // gave one. apply_to_base gives none.
    if (!m.seek(k)) {
        m.append_blank();
        const std::uint32_t at = m.recno();
        put_key(m, k);
        if (!fss.empty()) m.replace("fss", fss);
        m.flush();
        m.go(at);
    }
    return m;
}

}  // namespace

void line_edited(int market) {
    Table& line = t("sprclist");
    if (line.eof()) return;
    line.flush();
    // A changed name goes to the item alone; sfdbf5 is not touched.
    if (market == 0) {
        Table& items = item_of_line(line, 0);
        items.replace("fss", line.str("fss"));
        items.flush();
        return;
    }
    const std::string f = "market" + std::to_string(market);
    Table& items = item_of_line(line, market);
    items.replace(f, line.num(f));
    items.flush();
    Table& m = foodstuff(key_of(line), line.str("fss"));
    const double low = lowest_price(line.num("market1"), line.num("market2"), line.num("market3"));
    // With no price above 0 the earlier uprice stays, so clearing a cell does not wipe it.
    // apply_to_base differs here: it writes the 0.
    if (low > 0) {
        m.replace("uprice", low);
        m.flush();
    }
}

bool apply_to_base(std::string_view docno) {
    if (!ask(K("기초자료(식품영양표)의 단가자료를,") + "\n" +
                 K(" 작업중인 자료를 사용하여 다시 작성합니다."),
             "morva95"))
        return false;
    // prclist shows only the held document, so docno has to be that of the current one for its
    // lines to be found. When two lines share a key, the one with the higher record number sets
    // the price.
    Table& lines = t("prclist");
    const std::uint32_t at = lines.recno();
    const std::string doc = xbase::pad_bytes(docno, 9);
    for (std::uint32_t rec :
         rows_where(lines, [&](const Table& r) { return r.str("docno") == doc; })) {
        lines.go(rec);
        const double low =
            lowest_price(lines.num("market1"), lines.num("market2"), lines.num("market3"));
        Table& m = foodstuff(key_of(lines));
        m.replace("uprice", low);
        m.flush();
    }
    lines.go(at);
    return true;
}

bool delete_grid_row(std::string_view view) {
    Table& v = t(view);
    if (v.eof()) return false;
    const std::uint32_t at = v.recno();
    if (!ask("(" + std::string(xbase::rtrim(v.str("fss"))) + ") " + K("항목을 삭제할까요?"),
             "Morva95"))
        return false;
    // Goes back to the row noted before the question, so that the deletion hits the row named in
    // it even if the cursor moved while the dialog was open.
    v.go(at);
    v.remove();
    v.flush();
    v.go_top();
    return true;
}

// ---------------------------------------------------------------- documents

std::optional<std::string> next_free_number(std::string_view prefix) {
    Table& docs = t("prclistl");
    const std::uint32_t at = docs.recno();
    docs.set_order("prclistl");
    std::optional<std::string> out;
    // Prefix "2003054" gives "200305401", then "200305402", up to "200305499". The lowest unused
    // number is taken, so gaps are filled first.
    for (int n = 1; n <= 99 && !out; ++n) {
        const std::string number =
            xbase::pad_bytes(prefix, 7) + (n < 10 ? "0" : "") + std::to_string(n);
        if (!docs.seek(number)) out = number;
    }
    docs.go(at);
    return out;
}

namespace {

// Only number and date are written; the callers fill in the rest of the header. prclistl is left
// on the new row, and its record number is returned so that callers can come back to it.
std::uint32_t append_document(const std::string& number, const std::string& ymd) {
    Table& docs = t("prclistl");
    docs.append_blank();
    const std::uint32_t at = docs.recno();
    docs.replace("docno", number);
    docs.replace("ymd", ymd);
    docs.flush();
    docs.go(at);
    return at;
}

// A line of `docno` with the category, name, key and prices of `from`,
// read before the row is appended (from may be a cursor of the same file).
void append_line(const std::string& docno, const Table& from) {
    // Everything is copied out first because append_blank moves the cursor of prclist, which
    // `from` may be.
    const std::string k = key_of(from);
    std::vector<std::string> texts;
    for (const char* f : {"sort1", "sort2", "fss"}) texts.push_back(from.str(f));
    const double prices[3] = {from.num("market1"), from.num("market2"), from.num("market3")};
    Table& lines = t("prclist");
    lines.append_blank();
    const std::uint32_t at = lines.recno();
    lines.replace("docno", docno);
    put_key(lines, k);
    lines.replace("sort1", texts[0]);
    lines.replace("sort2", texts[1]);
    lines.replace("fss", texts[2]);
    for (int m = 0; m < 3; ++m) lines.replace("market" + std::to_string(m + 1), prices[m]);
    lines.flush();
    lines.go(at);
}

std::string note_from_ini(std::string_view stored) {
    // Undoes the form written by store_header_default: "A^B" becomes A and B on two lines.
    std::string out;
    for (char c : stored) {
        if (c == '^')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool newprcl(const SurveyPeriod& p, bool with_items) {
    const auto number = next_free_number(p.prefix());
    // The number is settled before anything is appended, so a period with all 99 numbers taken
    // leaves no half-made document.
    if (!number) return false;
    const std::uint32_t at = append_document(*number, p.survey_date());
    Table& docs = t("prclistl");
    for (const char* f : {"Market1", "Market2", "Market3", "Note1", "Note2"}) {
        // The ini keys differ from the field names only in case, hence the lowering. A missing or
        // empty default leaves the field as appended.
        const std::string v = datastore::morva_ini_get("PriceList", f);
        if (!v.empty()) docs.replace(xbase::ascii_lower(f), v);
    }
    const std::string note = datastore::morva_ini_get("PriceList", "Note3");
    if (!note.empty()) docs.replace("note3", note_from_ini(note));
    docs.flush();
    if (with_items) {
        Table& items = t("prclista");
        const std::uint32_t item_at = items.recno();
        for (std::uint32_t rec : rows_where(items, [](const Table&) { return true; })) {
            items.go(rec);
            append_line(*number, items);
        }
        items.go(item_at);
    }
    docs.set_order("prclistl");
    docs.go(at);
    // Has to come after the go above, as it takes the number from the row prclistl stands on.
    hold_document();
    return true;
}

bool copy_document(const SurveyPeriod& p) {
    Table& docs = t("prclistl");
    if (docs.eof()) return false;
    const auto number = next_free_number(p.prefix());
    if (!number) return false;
    const std::uint32_t from = docs.recno();
    const std::string source = docs.str("docno");
    // Read before append_document, which moves prclistl off the source row.
    std::vector<std::pair<const char*, std::string>> header;
    for (const char* f : {"market1", "market2", "market3", "note1", "note2", "note3"})
        header.emplace_back(f, docs.str(f));
    const std::uint32_t at = append_document(*number, p.survey_date());
    for (const auto& [f, v] : header) docs.replace(f, v);
    docs.flush();
    Table& lines = t("prclist");
    // The view must still hold the source document while its lines are gathered; hold_document
    // moves it to the copy only at the end.
    for (std::uint32_t rec :
         rows_where(lines, [&](const Table& r) { return r.str("docno") == source; })) {
        lines.go(rec);
        append_line(*number, lines);
    }
    (void)from;
    docs.go(at);
    hold_document();
    return true;
}

bool delete_document() {
    Table& docs = t("prclistl");
    if (docs.eof()) return false;
    const std::uint32_t at = docs.recno();
    const std::string number = docs.str("docno");
    if (!ask("(" + std::string(xbase::rtrim(number)) + ") " + K("항목을 삭제할까요?"), "Morva95"))
        return false;
    Table& lines = t("prclist");
    // Lines go first, while the view still holds this document and its number is known; once the
    // header is gone nothing else would lead to them.
    for (std::uint32_t rec :
         rows_where(lines, [&](const Table& r) { return r.str("docno") == number; })) {
        lines.go(rec);
        lines.remove();
    }
    lines.flush();
    docs.go(at);
    docs.remove();
    docs.flush();
    docs.go_top();
    // go_top has made another document current, or none; the view has to follow, or it would keep
    // the deleted number.
    hold_document();
    return true;
}

// Expects the new number to be in the current row of prclistl already, while the lines still carry
// the old one. It then either moves the lines over or puts the old number back.
bool renumber_document(std::string_view old_number) {
    Table& docs = t("prclistl");
    if (docs.eof()) return false;
    const std::uint32_t at = docs.recno();
    const std::string now = docs.str("docno");
    const std::string old = xbase::pad_bytes(old_number, 9);
    if (now == old) return true;
    // The record's own row has to be excluded, since it already carries the number being searched
    // for.
    const auto taken =
        rows_where(docs, [&](const Table& r) { return r.str("docno") == now && r.recno() != at; });
    if (!taken.empty()) {
        docs.go(at);
        docs.replace("docno", old);
        docs.flush();
        docs.go(at);
        duplicate();
        return false;
    }
    // The lines still have the old number, so the view is pointed at it for the scan. With g_held
    // at the new number, rows_where would find none of them.
    g_held = old;
    Table& lines = t("prclist");
    for (std::uint32_t rec :
         rows_where(lines, [&](const Table& r) { return r.str("docno") == old; })) {
        lines.go(rec);
        lines.replace("docno", now);
        lines.flush();
    }
    docs.go(at);
    hold_document();
    return true;
}

void store_header_default(std::string_view field, std::string_view value) {
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"market1", "Market1"}, {"market2", "Market2"}, {"market3", "Market3"},
        {"note1", "Note1"},     {"note2", "Note2"},     {"note3", "Note3"}};
    // A field outside the table above writes nothing.
    for (const auto& [f, key] : keys) {
        if (f != field) continue;
        std::string v = trimmed(value);
        if (f == "note3") {
            std::string out;
            for (std::size_t i = 0; i < v.size(); ++i) {
                // An ini value is a single line, so each CR LF pair turns into one "^"; a CR or LF
                // standing alone is kept. newprcl reverses this through note_from_ini.
                if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') {
                    out += '^';
                    ++i;
                } else {
                    out += v[i];
                }
            }
            v = out;
        }
        datastore::morva_ini_set("PriceList", key, v);
    }
}

namespace {
// 2 + 20 + 5 bytes, matching the fields id1, device and id2 that store_survey_position fills. Both
// functions have to build the key here, or a stored position would not be found again.
std::string position_key() {
    return xbase::pad_bytes("y", 2) + xbase::pad_bytes(core::g().cuser, 20) + "oprcl";
}
}  // namespace

std::optional<SurveyPosition> survey_position() {
    // A missing table and a missing record both give nothing, so the caller needs one fallback
    // only.
    Table* lc = areas().find("lconfig");
    if (lc == nullptr) return std::nullopt;
    lc->set_order("lc");
    if (!lc->seek(position_key())) return std::nullopt;
    return SurveyPosition{static_cast<int>(lc->num("model")), static_cast<int>(lc->num("modelid"))};
}

void store_survey_position(SurveyPosition p) {
    Table* lc = areas().find("lconfig");
    if (lc == nullptr) return;
    lc->set_order("lc");
    // The record is created on first use; later calls overwrite the same one, so each user has a
    // single position.
    if (!lc->seek(position_key())) {
        lc->append_blank();
        const std::uint32_t at = lc->recno();
        lc->replace("id1", "y");
        lc->replace("device", core::g().cuser);
        lc->replace("id2", "oprcl");
        lc->flush();
        lc->go(at);
    }
    // Right-aligns to four characters: 37 becomes "  37" and -5 becomes "  -5". Longer numbers are
    // not cut here.
    auto four = [](int v) {
        std::string s = std::to_string(v);
        return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
    };
    lc->replace("model", four(p.left));
    lc->replace("modelid", four(p.top));
    lc->flush();
}

}  // namespace ordering
