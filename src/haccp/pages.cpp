/*
 * Supplies what the record pages share: a fixed table of page definitions, headings and legends in
 * the running language, the list for the hygiene pages, and each item's print mark and improvement
 * note. activate chooses how the list is filled, by build_hygiene_list or by the caller's rebuild.
 * After that link_item leads from a list row to its stored row by moving the item table there, and
 * item_view and set_printed work on that current record. Record positions are shared through the
 * global work areas, so they are set again before use.
 */
#include "haccp/pages.h"

#include <stdexcept>

#include "core/globals.h"
#include "core/utility.h"
#include "haccp/screen.h"
#include "haccp/settings.h"
#include "haccp/store.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace haccp {
namespace {

xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// Chooses the ldefine column legend_left writes; a language name that does not begin with
// lower-case english counts as local.
bool english() { return core::g().clanguage.starts_with("english"); }

std::string text(std::string_view screen, std::string_view keyword, const char* english_utf8,
                 const char* local_utf8) {
    return std::string(
        xbase::rtrim(core::changedefine(screen, keyword, xbase::to_cp949(english_utf8),
                                        xbase::to_cp949(local_utf8), core::g().clanguage)));
}

const char* alias_of(ItemKind kind) {
    switch (kind) {
        case ItemKind::dish:
            return dish_alias;
        case ItemKind::foodstuff:
            return foodstuff_alias;
        case ItemKind::hygiene:
            return hygiene_alias;
    }
    return dish_alias;
}

// Each table used here has a tag named like its alias, and the seeks rely on that order. It is set
// only when another one is active.
xbase::Table& ordered(const char* alias) {
    xbase::Table& t = areas().get(alias);
    if (t.order() != alias) t.set_order(alias);
    return t;
}

using L = LegendDefault;

// Kept in page order without gaps, because page_def takes page n from index n - 1. A legend line's
// place also decides its keyword, so inserting a line in the middle would give the later lines the
// stored texts of their neighbours. The table is built at the first call and then shared.
const std::vector<PageDef>& pages() {
    // clang-format off
    static const std::vector<PageDef> defs = {
        {1, 0, "print1", true, "grid12head1-caption", "음식명", "Menu", 0, true, {}},
        {2, 0, "print2", true, "grid21head1-caption", "식품재료검수",
         "FoodstuffsCheckup", 3, true,
         {L{"가.식품검수온도", "A.Foodstuffs Temperature"}, L{"  냉장: 10℃ 이하", "  cold: Under 10℃"},
          L{"  냉동: -15℃ 이하", "  frozen: Under -15℃"}, L{"나.검색빈도", "B.Frequncy in Checkup"},
          L{"  각 식품별 5회", "  5 times per each foodstuffs"}, L{"", ""}}},
        {3, 'f', "print3", true, "grid3head1-caption", "냉장고명", "Freezer-Name", 0, true,
         {L{"1.냉장고:5℃미만", "1.Cool-Chamber : Under 5℃"},
          L{"2.냉동고:-18℃미만", "2.Freeze-Chamber : Under -18℃"},
          L{"3.원재료와 조리한", "3.Isolation of Raw Food"},
          L{" 음식의 분리보관", " from cooked meals"}}},
        {4, 0, "print4", true, "grid4head1-caption", "세척 식품재료명",
         "Washing Foodstuffs", 2, true,
         {L{"1.세척상태: 육안확인", "1.State of washed: checkup with eye"},
          L{"2.소독: 잔유염소100ppm 5분", "2.disinfect: Cl 100ppm 5min"},
          L{"3.흐르는 물에 헹굼", "3.Washing with flowing water"},
          L{"4.생채소및 과일의 ", "4.Reference to standards of washing &"},
          L{" 세척및 소독기준 참조", "  disinfection with vegetables/fruit"}}},
        {5, 0, "print5", true, "grid5head1-caption", "해동 식품재료명",
         "Thawing Foodstuffs", 1, true,
         {L{"1.냉장고에서(10℃ 이하)", "1.In Cold-Chamber under 10℃"},
          L{"2.흐르는 물(21℃,4hr 이하)", "2.In flow water(under 21℃,4hr)"},
          L{"3.조리의 연속으로", "3.In cooking process"}}},
        {6, 0, "print6", false, "grid6head1-caption", "가열음식 명", "Heating-Process Meal", 0,
         true,
         {L{"1.가열조건: 75℃,1분-이상", "1.Heatingv: over- 75℃, 1min"}, L{"2.튀김", "2.Frying "},
          L{"  1) 튀김유: 산패여부", "  1) Oil condition: If acidification"},
          L{"  2) 튀김: 180℃이하 ", "  2) Frying : under 180℃"}, L{"", ""}, L{"", ""}}},
        {7, 0, "print7", false, "grid7head1-caption", "비가열음식 명", "NonHeating-Process Meal",
         0, false,
         {L{"A: 위생장갑", "A: Sanitary Gloves"}, L{" 1)1회용 장갑 사용", " 1) Using Throwaway"},
          L{" 2)위생장갑 분리사용", " 2) Separated Using "}, L{"  미색: 조리용", "  Gran: for Cooking"},
          L{"  분홍: 전처리용", "  Pink: for PreProcess"}, L{"  빨강: 청소용", "  Red: for Cleaning"},
          L{"B: 도구,용구 청결성", "B: Purity of tools,Instruments"},
          L{"C: 칼,도마 분리사용", "C: Saparate Use of Knives,Boards"},
          L{" 빨강: 육류용", " Red: for Meat"}, L{" 초록: 채소용", " Green: for Vegetables"},
          L{" 파랑: 생선용", " Blue: for Fish"}, L{"", ""}}},
        {8, 0, "print8", true, "grid8head1-caption", "배식전 관리", "Before Provide", 0,
         false,
         {L{"1. 보관온도", "1. Temperature"}, L{" 1) 찬음식: 10℃ 이하", " 1) Cold Meal: under 10℃"},
          L{" 2) 뜨거운음식: 60℃이상", " 2) HeatedMeal:over 60℃"},
          L{"2. 배식까지 소요시간:", "2. Period to Privide:"},
          L{" 조리후 2시간 이내", "   under 2hr after cook"},
          L{"3. 식자재와 분리 ", "3. Separated from other "}, L{"4. 덮개 사용", "4. Use Cover"},
          L{"5. 바닥 방치 금지", "5. No Bare-Ground Keeping"}}},
        {9, 0, "print9", false, "grid9head1-caption", "배식 관리", "Provide", 0, false,
         {L{"1. 배식시까지 소요시간:", "1. Period to Privide:"},
          L{" 조리후 2시간 이내", " under 2hr after cook"},
          L{"2. 청결 확인:", "2. CheckUp of Cleanliness:"},
          L{" 운반및 배식 장비", "  Equipments for Carry,Provide "},
          L{"3. 배식시간 측정", "3. Measuring of Provide period"},
          L{"4. 1회용 장갑 사용", "4.Use Throwaway Gloves"}}},
        {10, 'h', "print10", false, "grid10head1-caption", "종사자명", "Worker-Name", 0, true,
         {L{"1.위생교육은 당일", "1.Educate about hygiene"},
          L{"  작업 개시전 실시", "  before work-time on every workday"}, L{"", ""}, L{"", ""},
          L{"", ""}, L{"", ""}}},
        {11, 'w', "print11", false, "grid111head1-caption", "식기명", "Flatware-Name", 0,
         true,
         {L{"1.세척수 온도", "1.Washing Temperature"}, L{" 1) 세척수: 49℃", " 1) Soap Water: 49℃"},
          L{" 2) 헹굼: 82℃", " 2) Rinse: 82℃"}, L{" 3) 열탕소독: 77℃", " 3) disinfection: 77℃"},
          L{"", ""}, L{"", ""}}},
        {12, 'i', "print12", true, "grid121head1-caption", "시설명", "Institution-Name", 0,
         true,
         {L{"1.청결도: 바닥,벽", "1.Cleanliness: Floor,Wall"}, L{" 천장,하수구", " Ceiling,Ditch"},
          L{"2.구충", "2.To stamp out of insects"}, L{"3.구서", "3.To get rid of rats"}}},
        {13, 0, "print13", false, "grid13head1-caption", "보존식", "Perpetuate", 0, false,
         {L{"1.보존온도: 4℃ 이하", "1.Temperature: under 4℃"},
          L{"2.보관시간: 72hr", "2.Period of Keeping: 72hr"},
          L{"보관량: 50 ~ 150g", "3.Quantity of Keeping: 50 ~ 150g"}, L{"", ""}, L{"", ""}, L{"", ""},
          L{"", ""}, L{"", ""}, L{"", ""}}},
    };
    // clang-format on
    return defs;
}

// The current row of the list stands on recno; false past its end.
xbase::Table* list_at(std::uint32_t recno) {
    xbase::Table* list = areas().find(list_alias);
    if (!list || recno == 0 || recno > list->record_count()) return nullptr;
    list->go(recno);
    if (list->eof() || list->deleted()) return nullptr;
    return list;
}

}  // namespace

bool is_record_page(int page) { return page >= 1 && page <= page_count; }

const PageDef& page_def(int page) {
    if (!is_record_page(page)) throw std::out_of_range("record page " + std::to_string(page));
    return pages()[static_cast<std::size_t>(page - 1)];
}

std::string legend_keyword(int page, int line) {
    return "text" + std::to_string(page) + std::to_string(line) + "-value";
}

PageSetup setup_page(int page) {
    const PageDef& d = page_def(page);
    PageSetup s;
    s.heading = text("haccp", d.heading_keyword, d.heading_english, d.heading_local);
    s.print = text("common", "print", "Print", "인쇄");
    // improvement stays empty on a page without it; page 2 asks for shape231-caption.
    if (d.improvement)
        s.improvement =
            text("haccp", "shape" + std::to_string(page) + "31-caption", "Improvement", "개선조치");
    for (std::size_t i = 0; i < d.legend.size(); ++i)
        s.legend.push_back(text("haccp", legend_keyword(page, static_cast<int>(i) + 1),
                                d.legend[i].english, d.legend[i].local));
    s.lines_label = line_count_device(page);
    s.lines = line_count(page);
    return s;
}

void spinner_changed(int page, int value) { store_line_count(page, value); }

// The same flag value as name_typed sets, so whichever of legend_left and name_left runs first
// uses it up.
void legend_typed(Screen& screen) { screen.id3 = 3; }

bool legend_left(Screen& screen, int page, int line, std::string_view typed) {
    if (screen.id3 != 3) return false;
    screen.id3 = 0;
    const PageDef& d = page_def(page);
    if (line < 1 || line > static_cast<int>(d.legend.size())) return false;
    xbase::Table* t = areas().find("ldefine");
    if (!t) return false;
    const LegendDefault& def = d.legend[static_cast<std::size_t>(line - 1)];
    const std::string keyword = legend_keyword(page, line);
    // Stands on the row, appending it with its defaults should it be gone.
    core::changedefine("haccp", keyword, xbase::to_cp949(def.english), xbase::to_cp949(def.local),
                       core::g().clanguage);
    // Relies on changedefine having left ldefine on this keyword's row. Only the running
    // language's text changes; the other one is kept.
    t->replace(english() ? "english" : "local", typed);
    t->commit();
    t->flush();
    return true;
}

std::vector<ListRow> list_rows() {
    std::vector<ListRow> out;
    xbase::Table* list = areas().find(list_alias);
    if (!list) return out;
    // The rows come in the order of this tag, so a row's place in the result need not match its
    // record number; recno is what names it.
    if (list->order() != list_alias) list->set_order(list_alias);
    list->scan([&](xbase::Table& t) {
        ListRow r;
        r.recno = t.recno();
        r.fss = t.str("fss");
        r.foodstuffs = t.str("foodstuffs");
        r.std1 = t.str("std1");
        r.std2 = t.str("std2");
        // c runs from 0 to 3 over gcolor1 to gcolor4; the last is the print cell that set_printed
        // keeps.
        for (int c = 0; c < 4; ++c)
            r.colours[static_cast<std::size_t>(c)] =
                static_cast<long>(t.num("gcolor" + std::to_string(c + 1)));
        out.push_back(std::move(r));
        return true;
    });
    return out;
}

void activate(Screen& screen, int page, const Rebuild& rebuild) {
    const PageDef& d = page_def(page);
    // Set before the list is filled, so that rebuild already finds the new page in the screen.
    screen.activepage = page;
    if (item_kind(d.page) == ItemKind::hygiene)
        build_hygiene_list(page);
    else if (rebuild)
        rebuild(screen);
}

void build_hygiene_list(int page) {
    const PageDef& d = page_def(page);
    if (item_kind(d.page) != ItemKind::hygiene) return;
    xbase::Table& list = ordered(list_alias);
    list.zap();
    xbase::Table& items = ordered(hygiene_alias);
    const std::string letter(1, d.letter);
    const Kind kind = static_cast<Kind>(d.letter);
    // A kind without items gets one, not marked for printing, so that the page has a row. The
    // second seek then goes to the first item of the kind, wherever the append left the table.
    if (!items.seek(letter)) append_hygiene_row(kind, false, new_item_text());
    if (!items.seek(letter)) return;
    struct Found {
        std::string name;
        bool printed;
        std::uint32_t item;
    };
    std::vector<Found> found;
    // Items of one letter stand together in this order, so the walk ends at the first other id. On
    // page 3, f items in records 4 and 9 become two list rows tied to 4 and 9, even with equal
    // names.
    for (; !items.eof() && items.str("id") == letter; items.skip(1))
        found.push_back({items.str("name"), items.num(d.print) == 1, items.recno()});
    for (const Found& f : found) append_hygiene_list_row(f.name, f.printed, f.item);
    list.flush();
}

// Leaves the list on the new row, which add_hygiene_item counts on when it returns the record
// number. Flushing is left to the caller, so that a whole list is flushed once.
void append_hygiene_list_row(std::string_view name, bool printed, std::uint32_t item) {
    xbase::Table& list = ordered(list_alias);
    list.append_blank();
    list.replace("fss", name);
    list.replace("gcolor4", static_cast<double>(printed ? cell::printed : cell::white));
    list.replace(hygiene_tie, static_cast<double>(item));
    list.commit();
}

std::string new_item_text() { return text("common", "new", "New", "New"); }

// Moves two tables: the list to recno and the page's item table to the matching row. On true the
// caller can read or write that item through its alias at once; on false the item table's position
// means nothing. Dishes and foodstuffs are sought by their text, hygiene items by the record
// number kept in the list row.
bool link_item(int page, std::uint32_t recno) {
    const PageDef& d = page_def(page);
    xbase::Table* list = list_at(recno);
    if (!list) return false;
    const std::string fss = list->str("fss");
    switch (item_kind(d.page)) {
        case ItemKind::dish:
            if (xbase::trim(fss).empty()) return false;
            return ordered(dish_alias).seek(xbase::pad_bytes(fss, 20));
        case ItemKind::foodstuff: {
            const std::string name = list->str("foodstuffs");
            if (xbase::trim(name).empty()) return false;
            return ordered(foodstuff_alias)
                .seek(foodstuff_key(name, list->str("std1"), list->str("std2")));
        }
        case ItemKind::hygiene: {
            // The row's own item, even where several items share its name.
            xbase::Table& items = ordered(hygiene_alias);
            const double tie = list->num(hygiene_tie);
            // A tie of 0 means no item, and the upper bound keeps go within the table.
            if (tie < 1 || tie > static_cast<double>(items.record_count())) return false;
            items.go(static_cast<std::uint32_t>(tie));
            // The record must still belong to this page's kind: a tie to an f record is refused on
            // page 10, whose letter is h.
            return !items.eof() && !items.deleted() && items.str("id") == std::string(1, d.letter);
        }
    }
    return false;
}

// Without a linked item the result keeps its defaults. The item number it returns is what
// store_improve takes.
ItemView item_view(int page, std::uint32_t recno) {
    ItemView v;
    if (!link_item(page, recno)) return v;
    const PageDef& d = page_def(page);
    const xbase::Table& t = areas().get(alias_of(item_kind(d.page)));
    v.item = t.recno();
    v.printed = t.num(d.print) == 1;
    v.improve = std::string(xbase::rtrim(t.str("improve")));
    return v;
}

// The item row holds the lasting mark and gcolor4 only shows it, so both are written here and the
// list need not be built again. When link_item fails, neither is touched.
void set_printed(int page, std::uint32_t recno, bool printed) {
    if (!link_item(page, recno)) return;
    const PageDef& d = page_def(page);
    write_field(alias_of(item_kind(d.page)), d.print, printed ? 1.0 : 0.0);
    if (xbase::Table* list = list_at(recno)) {
        list->replace("gcolor4", static_cast<double>(printed ? cell::printed : cell::white));
        list->commit();
        list->flush();
    }
}

// Takes the item's record number and not the list row, so a note can still be stored after the
// cursor has moved to another row.
void store_improve(int page, std::uint32_t item, std::string_view typed) {
    const PageDef& d = page_def(page);
    xbase::Table* t = areas().find(alias_of(item_kind(d.page)));
    if (!t || item == 0 || item > t->record_count()) return;
    t->go(item);
    const std::string note = xbase::cut_bytes(typed, 20);
    // The cut comes before the comparison: 25 typed bytes whose first 20 match the stored note
    // cause no write. Trailing blanks do not count as a change either.
    if (xbase::rtrim(t->str("improve")) == xbase::rtrim(note)) return;
    write_field(alias_of(item_kind(d.page)), "improve", note);
}

}  // namespace haccp
