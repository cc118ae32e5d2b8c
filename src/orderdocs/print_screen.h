#pragma once

// The logic of the order print screen `menu213`: one period's orders turned
// into the document chosen in the document box, for the supplier and the
// four boxes chosen, printed, previewed or exported. The form
// (orderdocs/ui/menu213.h) shows these values and calls these steps.
//
// The opening reads the hand-off values tymd(1), tymd(7), tdata(2),
// tdata(3), tdata(7) and tdir(2); it finds the base, order and stock
// folders itself from `lconfig`, opens the tables of the screen (the order
// lines of order_lines.h and the scratch tables of every document,
// exclusively) and keeps its choices in `lconfig`: the document in
// "o@발주서선택" at once, the four boxes ("발주서인쇄" rows) and the position
// when it closes. Texts are CP949; dates are eight-digit keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orderdocs/order_lines.h"
#include "orderdocs/print_frame.h"

namespace orderdocs {

struct SettlementPrint;
struct UseLogPrint;
struct MonthlyPrint;

class PrintScreen {
public:
    // ---- The screen values
    std::string caption;
    std::string ymd1, ymd7;  // the period
    std::string pr6;         // alternative period: first, last, label
    std::string id2;
    std::string basedata, workdata, comndata;
    int id1 = 0;  // chooser return pending: 1 the log's day, 2 a period, 3 a range
    std::size_t document = weekly_sheet;
    OrderPrint boxes;  // pr2, pr3, the period, the week/month option and the boxes
    int option = 1;    // the week/month option
    bool by_group_shown = true;
    std::string start_box, end_box, label;  // the period controls' texts
    std::string date_box, delivery_box;
    std::string repdbf;  // the table the grid shows
    // The monthly sheet: the page shown, the page count, the headers of grid
    // columns 2 to 10.
    int page1 = 1, page2 = 0;
    std::vector<std::string> page_headers;

    // Opening, up to the first build. False, with nothing opened, when
    // another order print screen holds the scratch tables (sfrep11 open):
    // the new screen closes at once.
    bool open(std::string_view caption_text);

    // The document box chose document n (an index of documents()). A
    // document that is not built yet is refused (false, nothing changed).
    bool choose_document(std::size_t n);
    // Builds the chosen document (the controls set for it, the period
    // reloaded when the boxes no longer show it).
    void regrid1();
    // init2 over the screen's period, its texts into the period controls.
    void load_period();

    // The week/month option changed.
    void set_option(int value);
    // The arrows: the start or the end one day back (-1) or forward (+1).
    // Kept within the week for the weekly sheet.
    void move_day(bool start, int delta);
    // A double click on a period box: the chooser's inputs set; false when
    // no chooser is registered.
    bool request_chooser(bool start);
    // The clicked box has the focus back: the chooser's answer, if any, is
    // taken.
    void chooser_returned();

    // The page buttons of the monthly sheet: 0 first, 1 previous, 2 next,
    // 3 last; the page is filled again. Nothing for another document.
    void move_page(int button);

    // The settlement's range: its orders loaded, the boxes set, rebuilt.
    void load_settlement(std::string_view first, std::string_view last);

    // The boxes (the form has set them into `boxes`): rebuilds as the
    // screen does; by-group shown while all suppliers is on.
    void boxes_changed(bool rebuild);
    // The supplier box chose the huncstmr1 row `recno`.
    void choose_supplier(std::uint32_t recno);

    // The print and preview buttons; the export button. False when
    // nothing was printed (a wait left, or a document without a printer).
    bool print(PrintMode mode, const PrintRoute& route = {});
    bool export_sheet();
    // The export button of the e-mail data kind: the export folder made and
    // the earlier exports removed, pdata(1, 6) the range text, tdata(4) and
    // tdata(5) the prices and all-suppliers boxes; the form then opens the
    // composer. False for any other document.
    bool prepare_webmail();
    // tdata(4) and tdata(5) from the boxes while the e-mail data kind is chosen.
    void hand_boxes() const;

    // A grid cell of the shown table changed: an item number or note column
    // stores into the master's branch1 / branch2 (column from 1, its
    // header as shown). Whether something was stored.
    bool store_cell(int column, std::string_view header, std::string_view text);

    // The closing steps after the form's own: the scratch tables closed,
    // the boxes written, the toolbar shown, olist marked closed.
    void close();

    const Document& chosen() const { return documents()[document]; }
    bool weekly() const { return document == weekly_sheet; }

private:
    void exchange_periods();
    void read_boxes();
    void write_boxes();
    void open_tables();
    HeaderInputs header_inputs() const;
    SettlementPrint settlement_print() const;
    UseLogPrint use_log_print() const;
    MonthlyPrint monthly_print() const;
    // The printers of the documents built on sfrep14.
    bool has_rows_printer() const;
    bool print_rows(PrintMode mode, const PrintRoute& route);
    bool opened_ = false;
};

// The localised grid header of a field name ("std1" -> "규격1"), screen
// "common"; other names come back as they are.
std::string grid_header(std::string_view field);

}  // namespace orderdocs
