#pragma once

// The frame every order document prints and exports in: the table of
// documents, the page model (a first page of F rows, further pages of R
// rows, single, first, middle and last layouts), the header values that go
// with every page (pdata rows 1 and 2, looked up in `lconfig`), the hand-off
// header of the general order-sheet reader and of "sford411", one print job
// per page through the print hand-off, and the spreadsheet export (the
// excel folder, the earlier exports removed, the program started).
//
// Reads `lconfig` (alias "lconfig", tag lc), the current row of "huncstmr1"
// for the supplier line, and the global state: ldata(1) the institution.
// Texts are CP949 bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "orderdocs/order_lines.h"
#include "printrunner/handoff.h"

namespace xbase {
class Table;
}

namespace orderdocs {

namespace fs = std::filesystem;

// ---- Dates: eight-digit keys

// The key n days later (earlier for a negative n); "" for a key that is no date.
std::string add_days(std::string_view key, int n);
// 1 Sunday .. 7 Saturday; 0 for a key that is no date.
int weekday_of(std::string_view key);

// ---- The table of documents

// One document of the order print screen. Documents whose builder is not
// written yet are listed, and `built` says whether they can be chosen.
struct Document {
    const char* item;        // the document box's text (UTF-8)
    const char* table;       // the document table the builder fills
    const char* page_table;  // the table a page is copied into ("" for none)
    const char* single;      // layouts: single page; first, middle, last
    const char* first;
    const char* middle;
    const char* last;
    std::size_t first_rows;  // rows of the first page and of every further one
    std::size_t further_rows;
    const char* export_file;  // in excel\ ("" for none)
    const char* export_tag;   // UTF-8
    const char* title_key;    // the lconfig device of its title (UTF-8)
    const char* title_default;
    bool built;
};

// The thirteen documents, in the document box's order.
const std::vector<Document>& documents();
// The document of an item text (CP949); nullptr when there is none.
const Document* find_document(std::string_view item);
inline constexpr std::size_t weekly_sheet = 0;
// The item text of document n (CP949).
std::string item_text(std::size_t n);

// ---- The page model

struct Page {
    int number = 1, count = 1;
    std::size_t first = 0, end = 0;  // row positions [first, end) of the document
    std::string layout;
    std::string mode;  // "prompt", "printer" or "preview"
};

enum class PrintMode { print, preview, excel };

// The pages of a document of `rows` rows: F on the first, R on every further
// one. Positions past `rows` are the blank rows that fill the page.
std::vector<Page> page_model(std::size_t rows, const Document& d, PrintMode mode);
// The live rows of a document table in record order (the order is cleared),
// with blank rows appended to fill the single page or the last one, and its
// pages.
struct PagedRows {
    std::vector<std::uint32_t> recs;
    std::vector<Page> pages;
};
PagedRows paged_rows(xbase::Table& doc, const Document& d, PrintMode mode);
// The page text "[k/n]".
std::string page_text(int page, int count);

// ---- Header values

// What the header look-ups read of the screen.
struct HeaderInputs {
    std::string id2;       // work-path code
    std::string date_box;  // the screen's date box, unchanged
    OrderPrint boxes;      // the four boxes
};

// pdata(1, 1) and the slots shared by every general header: title (the
// document's key and default, the general record appended when missing),
// approvals, execution mark, account items, supplier line, date, subject,
// user. Row 1 and 2 are emptied first (columns 1 to 10).
void header_values(const Document& d, const HeaderInputs& in);
// The single look-ups, for the tests and the other documents.
std::string title_value(std::string_view key, std::string_view code, std::string_view fallback);
std::string approval_value(std::string_view code);
std::string resolution_value(std::string_view code);  // "1" or "0"; may append "o@"
std::string account_value(std::string_view code);
std::string subject_value();  // untrimmed, 40 bytes when the record exists
std::string user_value();
std::string supplier_line(const OrderPrint& boxes);
// The range text of two boxes ("2003.05.04.일" style texts).
std::string range_text(std::string_view start_box, std::string_view end_box);

// The hand-off header of one page from pdata and ldata(1): the general
// order-sheet fields, or those of "sford411". The subject's trailing blanks
// are cut in the file so that the page text stays inside the 199 bytes the
// runner reads.
printrunner::JobHeader doform(std::string_view layout, std::string_view mode, bool prices);

// ---- Print jobs

// Where jobs go: the hand-off's wait window and the runner beside the
// program unless a caller (a test) names others.
struct PrintRoute {
    printrunner::WaitObserver* observer = nullptr;
    fs::path runner_folder{};
};

// One job: waits for a free hand-off, copies the rows of the open table
// `alias` (record order, deleted rows left out) into doprint.dbf, writes the
// header and starts the runner. False when the user left the wait.
bool print_job(std::string_view alias, const printrunner::JobHeader& header,
               const PrintRoute& route);

// ---- Paged documents

// How a paged document hands its rows over: the copy of one row of its
// table (Document::table, open under that alias) into the page table
// (Document::page_table) that a page of a longer document is printed from,
// and the export's opening and row lines.
struct PagedDocument {
    explicit PagedDocument(const Document& doc) : d(doc) {}
    const Document& d;
    std::function<void(const xbase::Table& doc, xbase::Table& page)> copy;
    std::string opening;  // the export's first lines, each with its CR LF
    std::function<std::string(const xbase::Table& doc)> line;  // without CR LF
    bool prices = false;
    // A single page printed from the page table too, not the document table.
    bool single_page_copied = false;
};

// The document's pages (paged_rows), pdata(1, 10) set to each page text:
// one print job per page, a single page from the document table itself; or
// in PrintMode::excel the export file, a page-text line before each page's
// rows. False when the user left a wait: the later pages are not sent.
bool print_pages(const PagedDocument& p, PrintMode mode, const PrintRoute& route);
// The same over rows and pages the document worked out itself.
bool print_pages(const PagedDocument& p, const PagedRows& rows, PrintMode mode,
                 const PrintRoute& route);

// ---- Spreadsheet export

// Steps before a printer writes its export: the excel folder made, the
// earlier export files of every document removed.
void prepare_export();
// The export file of a name in excel\ (host path).
fs::path export_path(std::string_view name);
// Writes the export text (CP949 bytes, CR LF lines) to excel\<name>.
void write_export(std::string_view name, const std::string& bytes);
// Starts the spreadsheet program of morva.ini with one argument: the
// workbook excel\order when it exists, else the file just written. When it
// cannot start, the program dialog opens; false then.
bool open_export(std::string_view written);

}  // namespace orderdocs
