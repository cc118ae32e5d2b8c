/*
 * Adds items to the hygiene pages and renames them from the list. Renaming takes three calls in
 * order: name_typed raises the flag, show_name puts the text into the list row, and name_left
 * copies it from there to the tied hygiene row.
 */
#include "haccp/page_hygiene.h"

#include "haccp/items.h"
#include "haccp/pages.h"
#include "haccp/screen.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccp {
namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

bool hygiene_page(int page) {
    return is_record_page(page) && item_kind(page) == ItemKind::hygiene;
}

}  // namespace

std::uint32_t add_hygiene_item(int page) {
    if (!hygiene_page(page)) return 0;
    const PageDef& d = page_def(page);
    const std::string name = new_item_text();
    append_hygiene_row(static_cast<Kind>(d.letter), true, name);
    // Read while hygiene still stands on the row just appended; this number ties the list row to
    // it.
    const std::uint32_t item = areas().get(hygiene_alias).recno();
    append_hygiene_list_row(name, true, item);
    xbase::Table& list = areas().get(list_alias);
    list.flush();
    return list.recno();
}

void name_typed(Screen& screen) { screen.id3 = 3; }

void show_name(std::uint32_t recno, std::string_view text) {
    xbase::Table* list = areas().find(list_alias);
    if (!list || recno == 0 || recno > list->record_count()) return;
    list->go(recno);
    list->replace("fss", xbase::cut_bytes(text, hygiene_name_bytes));
    list->commit();
    list->flush();
}

bool name_left(Screen& screen, int page, std::uint32_t recno) {
    if (screen.id3 != 3) return false;
    // Cleared before the checks, so a refused edit is not tried again on the next move.
    screen.id3 = 0;
    if (!hygiene_page(page) || !link_item(page, recno)) return false;
    // link_item has put both the list and hygiene on the right records.
    const std::string name = xbase::cut_bytes(areas().get(list_alias).str("fss"), hygiene_name_bytes);
    if (xbase::rtrim(areas().get(hygiene_alias).str("name")) == xbase::rtrim(name)) return false;
    write_field(hygiene_alias, "name", name);
    return true;
}

}  // namespace haccp
