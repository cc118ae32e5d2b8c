/*
 * Reads and writes the washing, disinfection and thawing marks of the foodstuff behind a list row,
 * and makes its key text and the captions. The marks are reached through link_item, which moves
 * the foodstuff table to the right record, so the field access that follows needs no record
 * number. key_text uses the list row alone and works even when no foodstuff row exists.
 */
#include "haccp/page_steps.h"

#include "core/globals.h"
#include "core/utility.h"
#include "haccp/items.h"
#include "haccp/page_checkup.h"
#include "haccp/pages.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccp {
namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string caption(std::string_view keyword, const char* english, const char* local_utf8) {
    return std::string(xbase::rtrim(core::changedefine(
        "haccp", keyword, english, xbase::to_cp949(local_utf8), core::g().clanguage)));
}

// One mark of the row's foodstuff written, then the row's cells.
bool write_mark(int page, std::uint32_t recno, const char* field, int value) {
    // A row without a foodstuff leaves before any write, and recolour_row runs last so that it
    // follows the new value.
    if (!link_item(page, recno)) return false;
    write_field(foodstuff_alias, field, static_cast<double>(value));
    recolour_row(page, recno);
    return true;
}

}  // namespace

FoodstuffMarks foodstuff_marks(int page, std::uint32_t recno) {
    FoodstuffMarks m;
    // The kind is tested first because link_item also succeeds on dish and hygiene pages, where it
    // moves another table than the one read below.
    if (item_kind(page) != ItemKind::foodstuff || !link_item(page, recno)) return m;
    const xbase::Table& t = areas().get(foodstuff_alias);
    m.item = t.recno();
    m.wash = t.num("wash") == 1;
    m.disinfect = t.num("disinfect") == 1;
    const int thaw = static_cast<int>(t.num("thaw"));
    // A stored 7, say, is shown as 0 but stays as it is in the table.
    m.thaw = thaw >= code::thaw_fridge && thaw <= code::thaw_cooking ? thaw : 0;
    return m;
}

std::string key_text(std::uint32_t recno) {
    xbase::Table* l = areas().find(list_alias);
    if (!l || recno == 0 || recno > l->record_count()) return {};
    l->go(recno);
    if (l->eof() || l->deleted()) return {};
    const std::string name(xbase::trim(l->str("foodstuffs")));
    if (name.empty()) return {};
    return checkup_key(name, l->str("std1"), l->str("std2"));
}

bool set_wash(std::uint32_t recno, bool washed) {
    return write_mark(wash_page, recno, "wash", washed ? 1 : 0);
}

bool set_disinfect(std::uint32_t recno, bool disinfected) {
    return write_mark(wash_page, recno, "disinfect", disinfected ? 1 : 0);
}

bool set_thaw(std::uint32_t recno, int method) {
    // 0 is refused too, so a chosen method can be changed here but not cleared.
    if (method < code::thaw_fridge || method > code::thaw_cooking) return false;
    return write_mark(thaw_page, recno, "thaw", method);
}

std::array<std::string, 2> wash_captions() {
    return {caption("check421-caption", "Washing", "세척"),
            caption("check422-caption", "Disinfect", "소독")};
}

std::array<std::string, 3> thaw_captions() {
    return {caption("option511-caption", "Cold-Chamber", "냉장고에서"),
            caption("option512-caption", "Flow-Water", "유수에서"),
            caption("option513-caption", "In-Cooking", "조리과정")};
}

}  // namespace haccp
