/*
 * Reads and writes the inspection marks of the foodstuff on one row of the checkup page's list.
 * Row numbers belong to the list, so link_item has to succeed before the foodstuff table is read
 * or written. The setters check their value and then share store, which writes one field and has
 * the row coloured again; a refused value or a failed link gives false, and no mark is written.
 */
#include "haccp/page_checkup.h"

#include "core/globals.h"
#include "core/utility.h"
#include "haccp/items.h"
#include "haccp/pages.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccp {
namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

std::string text(std::string_view keyword, const char* english_utf8, const char* local_utf8) {
    return std::string(
        xbase::rtrim(core::changedefine("haccp", keyword, xbase::to_cp949(english_utf8),
                                        xbase::to_cp949(local_utf8), core::g().clanguage)));
}

std::string checkup_field(int box) { return "checkup" + std::to_string(box); }

// The field written into the foodstuff of list row `recno`, then the row's
// cells coloured from what is stored.
bool store(std::uint32_t recno, std::string_view field, int value) {
    // Moves the foodstuff table to the row's item; write_field would otherwise change whichever
    // foodstuff it stood on.
    if (!link_item(checkup_page, recno)) return false;
    write_field(foodstuff_alias, field, static_cast<double>(value));
    recolour_row(checkup_page, recno);
    return true;
}

}  // namespace

// "Beef  ", "fresh " and a blank second specification give "Beef.fresh."; the dots stay even when
// a part is empty.
std::string checkup_key(std::string_view name, std::string_view std1, std::string_view std2) {
    return std::string(xbase::trim(name)) + "." + std::string(xbase::trim(std1)) + "." +
           std::string(xbase::trim(std2));
}

// Fills the view in stages: a bad, deleted or blank row gives the default view, and a failed link
// gives the key alone with `linked` unset.
CheckupView checkup_view(std::uint32_t recno) {
    CheckupView v;
    xbase::Table* list = areas().find(list_alias);
    if (!list || recno == 0 || recno > list->record_count()) return v;
    list->go(recno);
    if (list->deleted()) return v;
    const std::string name = list->str("foodstuffs");
    if (xbase::trim(name).empty()) return v;
    v.key = checkup_key(name, list->str("std1"), list->str("std2"));
    if (!link_item(checkup_page, recno)) return v;
    const xbase::Table& item = areas().get(foodstuff_alias);
    v.linked = true;
    v.phf = static_cast<int>(item.num("phf"));
    v.heat = static_cast<int>(item.num("heat"));
    // Box 1 is element 0, and only a stored value of exactly 1 counts as ticked.
    for (int box = 1; box <= checkup_points; ++box)
        v.checkup[static_cast<std::size_t>(box - 1)] = item.num(checkup_field(box)) == 1;
    return v;
}

bool set_phf(std::uint32_t recno, int value) {
    if (value != code::yes && value != code::no) return false;
    return store(recno, "phf", value);
}

// The range test relies on the storage codes running upward from store_room to store_frozen.
bool set_storage(std::uint32_t recno, int value) {
    if (value < code::store_room || value > code::store_frozen) return false;
    return store(recno, "heat", value);
}

bool set_checkup(std::uint32_t recno, int box, bool ticked) {
    if (box < 1 || box > checkup_points) return false;
    return store(recno, checkup_field(box), ticked ? 1 : 0);
}

CheckupCaptions checkup_captions() {
    CheckupCaptions c;
    c.phf = text("shape211-caption", "PHF", "PHF");
    c.phf_options = {text("option211-caption", "Yes", "Yes"),
                     text("option212-caption", "No", "No")};
    c.storage = text("shape212-caption", "FoodstuffsTemperature", "식품재료온도");
    c.storage_options = {text("option221-caption", "RoomDegree", "상온재료"),
                         text("option222-caption", "cold", "냉장재료"),
                         text("option223-caption", "frozen", "냉동재료")};
    c.checkup = text("shape221-caption", "Checkup", "검수");
    struct Box {
        const char* english;
        const char* local;
    };
    // Needs an entry for each box, since a missing one would leave null pointers for text to
    // convert.
    static const Box boxes[checkup_points] = {
        {"Color", "색상"},
        {"Taste", "맛"},
        {"Alien", "이물"},
        {"GoBad", "변질"},
        {"DistributionTerm", "유통기한"},
        {"ComeFrom", "산지"},
        {"Packing", "포장상태"},
        {"Manifest", "표시사항"},
        {"", ""},
    };
    // Box 3 looks up "check223-caption" and falls back on the texts in boxes[2].
    for (int box = 1; box <= checkup_points; ++box)
        c.boxes[static_cast<std::size_t>(box - 1)] =
            text("check22" + std::to_string(box) + "-caption", boxes[box - 1].english,
                 boxes[box - 1].local);
    return c;
}

}  // namespace haccp
