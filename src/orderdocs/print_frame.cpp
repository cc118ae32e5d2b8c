/*
 * Turns a filled document table into print jobs, one per page, or into the text of a spreadsheet
 * export. paged_rows lists the live records and fills the last page with blank ones, page_model
 * cuts that list into pages, and print_pages walks them, copying a page's rows to the page table
 * when needed. For each printed page doform gathers the header from the global pdata slots and
 * print_job hands it over with the rows. The slots are shared state, so header_values has to run
 * before print_pages, which itself sets only pdata(1, 10). Tables are reached by alias through the
 * global work areas and must already be open.
 */
#include "orderdocs/print_frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "datastore/morva_ini.h"
#include "datastore/spreadsheet.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Brings a code to exactly four bytes, so that the prefix test on id2 in resolution_value compares
// a full field width and a short code cannot match a longer one by accident.
std::string code4_of(std::string_view code) {
    return xbase::pad_bytes(code.substr(0, std::min<std::size_t>(4, code.size())), 4);
}

std::string joined(char family, std::string_view device, std::string_view code,
                   std::string_view fallback) {
    // The fallback counts only when no record is found at all. A record whose two fields are blank
    // still wins, and its value is then the two fields with the comma between them.
    const datastore::ScannedValue v = datastore::scan_config(family, device, code);
    if (v.found == datastore::FoundIn::nowhere) return std::string(fallback);
    return v.model + "," + v.modelid;
}

std::string cell(int row, int col) { return core::text_of(core::g().pdata(row, col)); }

}  // namespace

// ---- Dates

namespace {
// Reads the first eight bytes and ignores the rest. The digit test comes before the conversion, so
// std::stoi cannot throw here, and ok() then turns away dates that do not exist, such as 20230229.
std::optional<std::chrono::sys_days> day_of(std::string_view key) {
    if (key.size() < 8) return std::nullopt;
    for (char c : key.substr(0, 8))
        if (c < '0' || c > '9') return std::nullopt;
    auto num = [&](std::size_t at, std::size_t n) {
        return std::stoi(std::string(key.substr(at, n)));
    };
    const std::chrono::year_month_day ymd{std::chrono::year(num(0, 4)),
                                          std::chrono::month(static_cast<unsigned>(num(4, 2))),
                                          std::chrono::day(static_cast<unsigned>(num(6, 2)))};
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days(ymd);
}
}  // namespace

std::string add_days(std::string_view key, int n) {
    const auto d = day_of(key);
    if (!d) return {};
    // The sum is taken on a count of days, so month and year ends carry over by themselves:
    // 20240228 plus 2 gives 20240301, the leap day included.
    const std::chrono::year_month_day ymd(*d + std::chrono::days(n));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

int weekday_of(std::string_view key) {
    const auto d = day_of(key);
    // c_encoding() counts from 0 for Sunday; adding 1 keeps 0 free as the answer for a key that is
    // no date.
    return d ? static_cast<int>(std::chrono::weekday(*d).c_encoding()) + 1 : 0;
}

// ---- The table of documents

const std::vector<Document>& documents() {
    // The position in this list is the document's number, which the screen stores and compares, so
    // the order matters. The list is built once and never changed, which keeps pointers from
    // find_document valid and lets a caller subtract data() to get the number. Entries with 0 for
    // both row counts must stay out of page_model, which divides by further_rows.
    static const std::vector<Document> list = {
        {"주간양식(종,날짜)", "sfrep11", "sfrep111", "sford211w", "sford211w1", "sford211w2",
         "sford211w3", 45, 54, "order11.txt", "매입품의주간날짜별종방향", "보고서명11",
         "     물품(매입,수선,인쇄,임차)품의서", true},
        {"월간양식(종,날짜)", "mdn2", "mdn21", "sford411", "sford411", "sford411", "sford411", 41,
         41, "order21.txt", "매입품의월간날짜별종방향", "보고서명12",
         "         물품 매입계획및 검수서", true},
        {"입찰양식(횡,종합)", "sfrep13", "sfrep131", "sford111", "sford1111", "sford1112",
         "sford1113", 33, 37, "order31.txt", "매입품의입찰종합횡방향", "보고서명13",
         "물품(매입,수선,인쇄,임차)품의서", true},
        {"입찰양식(종,종합)", "sfrep14", "sfrep141", "sford311", "sford3111", "sford3112",
         "sford3113", 45, 54, "order41.txt", "매입품의입찰종합종방향", "보고서명14",
         "물품(매입,수선,인쇄,임차)품의서", true},
        {"구입지출명세서(종)", "sfrep14", "", "sford5113", "", "", "", 0, 0, "order51.txt",
         "구입지출명세종합종방향", "보고서명15", "물품(매입,수선,인쇄,임차)명세서", true},
        {"구입지출명세서(횡)", "sfrep14", "", "sford5213", "", "", "", 0, 0, "order52.txt",
         "구입지출명세종합횡방향", "보고서명15", "물품(매입,수선,인쇄,임차)명세서", true},
        {"시장물가조사서", "sfrep16", "sfrep161", "sford6111", "sford6111", "sford6112",
         "sford6112", 48, 53, "order61.txt", "물가조사", "보고서명16", "시장 물가 조사서", true},
        {"검수서", "sfrep14", "sfrep141", "sford711", "sford7111", "sford7112", "sford7113", 45, 54,
         "order711.txt", "검수서", "보고서명171", "물품(매입,수선,인쇄,임차)검수서", true},
        {"검수서(HACCP)", "sfrep14", "sfrep141", "sford712", "sford7121", "sford7122", "sford7123",
         45, 54, "order712.txt", "검수서(HACCP)", "보고서명171", "물품(매입,수선,인쇄,임차)검수서",
         true},
        {"구입및사용일지", "sfrep172", "sfrep173", "sford7211", "sford7211", "sford7212",
         "sford7212", 48, 53, "order721.txt", "검수일지", "보고서명172", "식품구입및 사용일지", true},
        {"검수(HACCP)일지", "sfrep172", "sfrep173", "sford7221", "sford7221", "sford7222",
         "sford7222", 41, 44, "order722.txt", "검수(HACCP)일지", "보고서명172", "식품구입및 사용일지",
         true},
        {"결산서", "sfrep18", "", "sford8113", "", "", "", 0, 0, "order81.txt", "", "보고서명181",
         "업체별 결산서", true},
        {"WebMail_Data", "sfrep14", "", "", "", "", "", 0, 0, "", "", "", "", true},
    };
    return list;
}

std::string item_text(std::size_t n) { return K(documents().at(n).item); }

const Document* find_document(std::string_view item) {
    // Only trailing blanks are cut, since the text may come from a fixed-width field; leading
    // blanks and spelling have to match exactly.
    const std::string wanted(xbase::rtrim(item));
    for (const Document& d : documents())
        if (K(d.item) == wanted) return &d;
    return nullptr;
}

// ---- The page model

PagedRows paged_rows(xbase::Table& doc, const Document& d, PrintMode mode) {
    // Works on the document table itself: the blank rows are really appended there. With the
    // weekly sheet's 45 and 54 rows, 60 live rows make two pages ending at position 99, so 39
    // blanks are added. A second call would find 99 live rows, the same two pages, and add
    // nothing.
    PagedRows out;
    doc.set_order("");
    for (doc.go_top(); !doc.eof(); doc.skip(1))
        if (!doc.deleted()) out.recs.push_back(doc.recno());
    out.pages = page_model(out.recs.size(), d, mode);
    while (out.recs.size() < out.pages.back().end) {
        doc.append_blank();
        out.recs.push_back(doc.recno());
    }
    doc.flush();
    return out;
}

std::string page_text(int page, int count) {
    return "[" + std::to_string(page) + "/" + std::to_string(count) + "]";
}

std::vector<Page> page_model(std::size_t rows, const Document& d, PrintMode mode) {
    const std::size_t f = d.first_rows, r = d.further_rows;
    // Rounds up the rows left after the first page. With 45 and 54, 45 rows stay on one page, 46
    // rows give 1 + (1 + 53) / 54 = 2, and 100 rows give 1 + (55 + 53) / 54 = 3. An empty document
    // still gets one page.
    const int count = rows <= f ? 1 : 1 + static_cast<int>((rows - f + r - 1) / r);
    std::vector<Page> out;
    for (int k = 1; k <= count; ++k) {
        Page p;
        p.number = k;
        p.count = count;
        // Page 2 starts where the first page ends and later ones follow at steps of r: with 45 and
        // 54, page 3 covers positions 99 to 152.
        p.first = k == 1 ? 0 : f + r * static_cast<std::size_t>(k - 2);
        p.end = k == 1 ? f : p.first + r;
        // The order of the tests matters: a lone page takes the single layout although it is both
        // first and last. Two pages use first and last, and middle appears from three pages on.
        p.layout = count == 1 ? d.single : k == 1 ? d.first : k == count ? d.last : d.middle;
        // Only page 1 of a printed document has the mode "prompt"; the pages after it go as
        // "printer". A preview has the same mode on every page.
        p.mode = mode == PrintMode::preview ? "preview" : k == 1 ? "prompt" : "printer";
        out.push_back(std::move(p));
    }
    return out;
}

// ---- Header values

std::string title_value(std::string_view key, std::string_view code, std::string_view fallback) {
    return datastore::report_title(key, code, fallback, true);
}

std::string approval_value(std::string_view code) {
    return joined('l', K("결재항목1"), code, K(" 담당 , 실장 , 교감 , 교장 "));
}

std::string resolution_value(std::string_view code) {
    Table* t = areas().find("lconfig");
    // Without the table the mark counts as set, the same answer as the default record written
    // below.
    if (!t) return "1";
    const std::string device = xbase::pad_bytes(K("발주서인쇄"), 20);
    const std::string model = xbase::pad_bytes(K("시행결의"), 20);
    const std::string code4 = code4_of(code);
    const auto at = t->recno();
    std::optional<std::string> found;
    // One walk over the records whose id1 begins with 'o'. It stops at the first other id1, so it
    // relies on the table being in an order that keeps them together. The device and model are
    // compared at full field width, hence the padding above.
    auto look = [&](bool general) {
        if (!t->seek("o")) return;
        for (; !t->eof() && t->str("id1")[0] == 'o'; t->skip(1)) {
            if (t->str("device") != device || t->str("model") != model) continue;
            const bool marked = t->str("id1")[1] == '@';
            // The special walk takes an unmarked record whose id2 begins with the four-byte code;
            // the general walk takes only records marked '@'.
            if (general ? marked : !marked && t->str("id2").starts_with(code4)) {
                found = t->str("modelid");
                return;
            }
        }
    };
    // A record of the work path's own code goes before the general one, wherever the two stand in
    // the table.
    look(false);
    if (!found) look(true);
    // Writes the missing general record, so that the next look-up finds it and a user has a row to
    // change.
    if (!found) {
        t->append_blank();
        t->replace("id1", "o@");
        t->replace("device", K("발주서인쇄"));
        t->replace("model", K("시행결의"));
        t->replace("modelid", ".T.");
        t->flush();
        found = ".T.";
    }
    // The walks and the append moved the table; callers get it back on the record they left it on.
    t->go(at);
    std::string v(xbase::trim(*found));
    // Upper case first, so ".t." counts as set too. Everything other than ".T." gives "0", a blank
    // field included.
    for (char& c : v)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return v == ".T." ? "1" : "0";
}

std::string account_value(std::string_view code) {
    return joined('z', K("관항목명"), code, K("      ,운영비,      ,      ,      "));
}

std::string subject_value() { return datastore::general_value("l@", K("건명"), K("급식재료구입")); }

std::string user_value() { return datastore::general_value("z@", K("사용자"), ""); }

std::string supplier_line(const OrderPrint& boxes) {
    // The line names one supplier, so it stays empty when the name box is off or the sheet is for
    // all suppliers. Otherwise the current row of the supplier list decides, and a row with a
    // blank ctcode4 counts as no choice.
    if (!boxes.supplier_name || boxes.all_suppliers) return {};
    Table* scope = areas().find("huncstmr1");
    if (!scope || scope->eof() || xbase::trim(scope->str("ctcode4")).empty()) return {};
    return std::string(xbase::trim(scope->str("ctname1"))) + K(" ☏ ") +
           std::string(xbase::trim(scope->str("cttel1"))) + ") " + scope->str("cttel2");
}

// Leaves out of the second date what it shares with the first, by fixed byte positions:
// "2003.05.04." and "2003.05.10." give "[2003.05.04.~10.]", while an end of "2003.06.10." gives
// "[2003.05.04.~06.10.]". Another year shows both in full, and equal texts show one.
std::string range_text(std::string_view s, std::string_view e) {
    const std::string st(xbase::trim(s));
    auto part = [&](std::size_t at, std::size_t n) {
        return at < e.size() ? std::string(e.substr(at, n)) : std::string();
    };
    if (s == e) return "[" + st + "]";
    if (s.substr(0, 8) == e.substr(0, 8)) return "[" + st + "~" + part(8, 7) + "]";
    if (s.substr(0, 5) == e.substr(0, 5)) return "[" + st + "~" + part(5, 10) + "]";
    return "[" + st + "~" + std::string(xbase::trim(e)) + "]";
}

void header_values(const Document& d, const HeaderInputs& in) {
    auto& g = core::g();
    // Clears what an earlier document left, because unset slots are still sent by doform. A
    // caller's own slots in these two rows must therefore be filled after this call.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 10; ++c) g.pdata(r, c) = std::string();
    g.pdata(1, 1) = title_value(K(d.title_key), in.id2, K(d.title_default));
    g.pdata(1, 2) = approval_value(in.id2);
    g.pdata(1, 3) = resolution_value(in.id2);
    g.pdata(1, 5) = account_value(in.id2);
    g.pdata(1, 7) = supplier_line(in.boxes);
    g.pdata(1, 8) = in.date_box;
    g.pdata(1, 9) = subject_value();
    g.pdata(2, 10) = user_value();
}

printrunner::JobHeader doform(std::string_view layout, std::string_view mode, bool prices) {
    auto& g = core::g();
    printrunner::JobHeader h;
    h.report = std::string(layout);
    h.mode = std::string(mode);
    h.title = {cell(1, 1), cell(1, 2)};
    const std::string digit = prices ? "1" : "0";
    if (layout == "sford411") {
        h.line(1) = {g.ldata(1), cell(1, 6), cell(1, 7), cell(1, 8), digit, cell(1, 10)};
        for (int row = 2; row <= 3; ++row) {
            auto& l = h.line(row);
            for (int c = 1; c <= 9; ++c) l.push_back(cell(row, c));
        }
        for (int row = 4; row <= 6; ++row) {
            auto& l = h.line(row);
            for (int c = 1; c <= 9; ++c) {
                const core::Value& v = g.pdata(row, c);
                // A slot that holds no number prints as zero rather than failing. The text is
                // right-aligned to twelve places, so 12.5 becomes six blanks and "12.500".
                const double n = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
                char buf[32];
                std::snprintf(buf, sizeof buf, "%12.3f", n);
                l.push_back(buf);
            }
        }
        return h;
    }
    // The fields are read by position, so an empty slot keeps its place and none may be dropped or
    // moved.
    h.line(1) = {g.ldata(1),
                 cell(1, 3),
                 cell(1, 5),
                 cell(1, 6),
                 cell(1, 7),
                 cell(1, 8),
                 std::string(xbase::rtrim(cell(1, 9))),
                 cell(1, 10)};
    auto& l2 = h.line(2);
    // Columns 8 and 9 of the row are not sent; the price digit takes the eighth place and the user
    // from column 10 the ninth.
    for (int c = 1; c <= 7; ++c) l2.push_back(cell(2, c));
    l2.push_back(digit);
    l2.push_back(cell(2, 10));
    return h;
}

// ---- Print jobs

bool print_job(std::string_view alias, const printrunner::JobHeader& header,
               const PrintRoute& route) {
    Table& from = areas().get(alias);
    // Holds the wait window made here until hand_over has returned; an observer given by the
    // caller stays the caller's.
    std::unique_ptr<printrunner::WaitObserver> own;
    if (!route.observer) own = printrunner::make_wait_window();
    printrunner::WaitObserver& observer = route.observer ? *route.observer : *own;
    return printrunner::hand_over(
        header,
        [&from](const fs::path& dbf) {
            from.flush();
            // The order is cleared for the copy so that rows go out in record order, which is the
            // page order, and is put back afterwards for the screen.
            const std::string saved = from.order();
            from.set_order("");
            from.copy_to(dbf);
            from.set_order(saved);
        },
        platform::program_folder(), observer, route.runner_folder);
}

// ---- Paged documents

bool print_pages(const PagedDocument& p, PrintMode mode, const PrintRoute& route) {
    return print_pages(p, paged_rows(areas().get(p.d.table), p.d, mode), mode, route);
}

bool print_pages(const PagedDocument& p, const PagedRows& paged, PrintMode mode,
                 const PrintRoute& route) {
    auto& g = core::g();
    Table& doc = areas().get(p.d.table);
    const auto& [recs, pages] = paged;
    std::string text = p.opening;
    bool handed = true;
    for (const Page& page : pages) {
        // Must come before doform, which reads this slot for the page's header.
        g.pdata(1, 10) = page_text(page.number, page.count);
        if (mode == PrintMode::excel) {
            text += " " + page_text(page.number, page.count) + "\r\n";
            for (std::size_t i = page.first; i < page.end; ++i) {
                doc.go(recs[i]);
                text += p.line(doc) + "\r\n";
            }
            continue;
        }
        std::string alias = p.d.table;
        // A single page can go straight from the document table, since paged_rows has already
        // filled it with blank rows. Longer documents need each page's rows alone in a table.
        if (page.count > 1 || p.single_page_copied) {
            Table& rows = areas().get(p.d.page_table);
            const std::string saved = rows.order();
            rows.set_order("");
            // The page table holds one page at a time. It can be emptied for the next page because
            // print_job has by then handed over a copy of its rows.
            rows.zap();
            for (std::size_t i = page.first; i < page.end; ++i) {
                doc.go(recs[i]);
                rows.append_blank();
                p.copy(doc, rows);
            }
            rows.flush();
            rows.set_order(saved);
            alias = p.d.page_table;
        }
        // Pages already handed over stay sent; the loop just stops before the next one.
        if (!print_job(alias, doform(page.layout, page.mode, p.prices), route)) {
            handed = false;
            break;
        }
    }
    if (mode == PrintMode::excel) write_export(p.d.export_file, text);
    doc.go_top();
    return handed;
}

// ---- Spreadsheet export

fs::path export_path(std::string_view name) { return datastore::excel_file(name); }

void prepare_export() {
    for (const Document& d : documents()) {
        // An empty name stands for no export, and there is no file to remove.
        if (d.export_file[0] == '\0') continue;
        const fs::path file = export_path(d.export_file);
        std::error_code ec;
        // A file that exists but cannot be deleted, for instance because another program holds it
        // open, stops the export here instead of leaving an old workbook to be taken for the new
        // one. Files earlier in the list are gone by then.
        if (fs::exists(file, ec) && !fs::remove(file, ec))
            throw xbase::Error(xbase::errc::file_io, "cannot delete " + file.string());
    }
}

void write_export(std::string_view name, const std::string& bytes) {
    datastore::write_excel_file(name, bytes);
}

bool open_export(std::string_view written) { return datastore::open_workbook("order", written); }

}  // namespace orderdocs
