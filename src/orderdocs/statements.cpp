/*
 * Prints or exports the rows that already stand in sfrep14; nothing is built here, so the chosen
 * document's builder must have run before. The heading texts go into the shared pdata cells first,
 * and the export reads its header line back from them. Both ways leave the table on its first row.
 */
#include "orderdocs/statements.h"

#include "core/globals.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace orderdocs {

bool prnrep5x(std::size_t document, PrintMode mode, const RowsPrint& w, const PrintRoute& route) {
    const Document& d = documents().at(document);
    auto& g = core::g();
    // Nothing an earlier document left in pdata reaches the statement.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 10; ++c) g.pdata(r, c) = std::string();
    g.pdata(1, 1) = title_value(xbase::K(d.title_key), w.header.id2,
                                xbase::K("물품(매입,수선,인쇄,임차)명세서"));
    g.pdata(1, 6) = w.range;
    g.pdata(1, 7) = supplier_line(w.header.boxes);
    g.pdata(1, 8) = w.header.date_box;
    auto P = [&](int r, int c) { return core::text_of(g.pdata(r, c)); };

    xbase::Table& doc = xbase::WorkAreas::global().get("sfrep14");
    if (mode != PrintMode::excel) {
        const bool ok =
            print_job("sfrep14",
                      doform(d.single, mode == PrintMode::preview ? "preview" : "prompt",
                             w.header.boxes.prices),
                      route);
        doc.go_top();
        return ok;
    }
    std::string text = xbase::K(d.export_tag) + "; " + g.ldata(1) + "; " + P(1, 6) + "; " +
                       P(1, 7) + "; " + P(1, 8) + "\r\n";
    const std::string saved = doc.order();
    // The export walks the rows in record order. The former order is restored before the last
    // go_top(), so the table ends on the first row of that order.
    doc.set_order("");
    static constexpr const char* fields[] = {"foodno", "foodstuffs", "std",   "unit",
                                             "mass",   "uprice",     "price", "note"};
    // Paired with `fields` by index, and the loop's 8 must match both lists. The last one is empty
    // because the line break follows the note.
    static constexpr const char* seps[] = {"; ", "; ", "; ", ";", ";", ";", ";", ""};
    for (doc.go_top(); !doc.eof(); doc.skip(1)) {
        if (doc.deleted()) continue;
        text += ' ';
        for (int f = 0; f < 8; ++f) text += doc.str(fields[f]) + seps[f];
        text += "\r\n";
    }
    doc.set_order(saved);
    doc.go_top();
    write_export(d.export_file, text);
    return true;
}

}  // namespace orderdocs
