/*
 * Sends the foodstuff rows already in sfrep14 to the paged printer as an inspection sheet, or to
 * its export file. prnrep71 fills the shared pdata slots with header, period range and
 * signatories, then gives a PagedDocument two callbacks: one turns a row into an export line, the
 * other copies it to the page table. sfrep14 is not built here, so newrep41 has to run first.
 */
#include "orderdocs/inspection.h"

#include <cstdint>
#include <vector>

#include "core/day_key.h"
#include "core/globals.h"
#include "core/put_field.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

namespace {

using xbase::K;
using xbase::Table;

}  // namespace

std::string signatory(std::string_view role, std::size_t label_at, std::string_view after,
                      std::string_view fallback) {
    // Blank or filled, the person takes 40 bytes, so the label starts at the same column.
    std::string person(40, ' ');
    std::string label(fallback);
    if (Table* c = xbase::WorkAreas::global().find("lconfig")) {
        const auto at = c->recno();
        // The record's device begins with the role; its own label follows.
        const std::string saved = c->order();
        core::use_order(*c, "lc");
        if (c->seek("z@" + std::string(role))) {
            person =
                xbase::pad_bytes(c->str("model"), 20) + xbase::pad_bytes(c->str("modelid"), 20);
            const std::string device = xbase::pad_bytes(c->str("device"), 20);
            // Padding device to 20 bytes keeps this substr in range for offsets 11 and 7, however
            // short the stored text.
            const std::string own = device.substr(label_at);
            if (!xbase::trim(own).empty()) label = own + std::string(after);
        }
        // lconfig is a shared work area, so its order and record go back to what they were.
        c->set_order(saved);
        c->go(at);
    }
    return person + label;
}

bool prnrep71(std::size_t document, PrintMode mode, const RowsPrint& w, const PrintRoute& route) {
    const Document& d = documents().at(document);
    auto& g = core::g();
    header_values(d, w.header);
    // Cleared after header_values, so that nothing left in this slot is printed.
    g.pdata(1, 3) = std::string();
    g.pdata(1, 6) = w.range;
    g.pdata(2, 1) = signatory(K("물품출납원"), 11, " ", K("물품출납원"));
    g.pdata(2, 2) = signatory(K("검수자"), 7, "", K("검수자") + std::string(7, ' '));
    g.pdata(2, 3) = signatory(K("입회자"), 7, "", K("입회자") + std::string(7, ' '));
    auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };

    PagedDocument paged(d);
    paged.prices = w.header.boxes.prices;
    if (mode == PrintMode::excel)
        paged.opening = K(d.export_tag) + "; " + g.ldata(1) + "; " + P(1, 6) + "; " + P(1, 7) +
                        "; " + P(1, 8) + "\r\n";
    paged.line = [](const Table& doc) {
        // The outer trim drops the joining blank when std or note is empty.
        const std::string standard(xbase::trim(std::string(xbase::trim(doc.str("std"))) + " " +
                                               std::string(xbase::trim(doc.str("note")))));
        return " " + doc.str("foodno") + "; " + doc.str("foodstuffs") + "; " + standard + "; " +
               doc.str("unit") + ";" + doc.str("mass") + ";" + doc.str("uprice") + ";" +
               doc.str("price") + ";" + doc.str("ctname1");
    };
    paged.copy = [](const Table& doc, Table& page) {
        for (const char* f :
             {"foodno", "foodstuffs", "unit", "mass", "uprice", "price", "note", "ctname1"})
            core::put_text(page, f, doc.str(f));
        core::put_text(page, "std2", doc.str("std"));
    };
    return print_pages(paged, mode, route);
}

}  // namespace orderdocs
