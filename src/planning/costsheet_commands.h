#pragma once

// The cost sheet's command bar, apart from its window: the card prints and
// the daily log on the sheet's day, the move to the previous or the next
// day, the stock in/out window after the day's posting, the latest prices
// from the foodstuff master, the nutrition chart and the copy of another
// day's cost rows through the chooser.
//
// Each command hands its context to the screen it opens through the global
// hand-off values, sets the sheet's focus-return code `id3` and opens the
// screen through the screen registry; a screen that is not registered in
// this run opens nothing (the command reports false). Before a screen is
// opened its four-letter code is registered in `olist`: an open one is
// closed first, then the code is marked open. On a combined path the sheet
// is read-only: the card prints and the latest prices do nothing, and the
// daily log opens its combined form. Texts are CP949 bytes, dates
// eight-digit keys.

#include <string>
#include <string_view>

#include "planning/costsheet.h"

namespace planning {

// ---- The day moves ("어제" -1, "내일" +1)

// The date key one calendar day before or after `day`.
std::string moved_day(std::string_view day, int direction);
// The week digits of the day moved to from a day with the digits `ymd8`:
// from a Sunday back, or from a Saturday on, the week digit of the new
// week's Saturday and the weekday digit 7 or 1; otherwise the week digit
// kept and the weekday digit one down or up. Digits that are not two
// digits are worked out from the new day itself.
std::string moved_week_digits(std::string_view ymd8, std::string_view new_day, int direction);
// The caption with its trailing date text ("mm / dd (weekday)") replaced by
// that of `new_day` with the short weekday name of `weekday_digit`; a
// caption without a date text gets one after three blanks.
std::string moved_caption(std::string_view caption, std::string_view new_day, int weekday_digit);
// Hands the new day over as the sheet's closing re-opens on it: tymd(1) its
// key, tymd(8) its week digits, tymd(2) "beforedate" or "nextdate" (how far
// the closing rolls the stock), tymd(3) the caption, tymd(4) the menu code,
// tdata(7) and tdir(1) to tdir(3) the path and folders. The caller then
// releases the sheet.
void hand_over_day_move(const CostSheetRun& run, int direction);

// ---- Prints, the daily log and the stock window

// "내역카드" (kind "식품List", mode "1menu12", id3 11) and "조리카드" (kind
// "조리카드", mode "2menu12", id3 12): tdir(2), tdata(7) and ymda handed
// over, "rep1" registered, the card screen opened. Nothing on a combined
// path. Whether it opened.
enum class Card { items, cooking };
bool open_card(CostSheetRun& run, Card card);

// The day total into the first meal-count row of the day whose trimmed
// `foodstuffs` is "총액" and whose `ssort` is "B": `stock` = the total box
// / 1000. Nothing without such a row or without the meal counts open.
void store_day_total(const CostSheetRun& run);

// "급식일지": the day's hand-off values, id3 31, the title "급식일지" +
// the caption from its ninth byte; on a work path the day total stored,
// "rep3" registered and the daily log opened with "menu1200"; on a combined
// path "re33" and the combined daily log. Whether it opened.
bool open_daily_log(CostSheetRun& run);

// "입고출고": the day's hand-off values, id3 41, the posting the sheet makes
// on losing the focus run now (the day's meal use, nothing rolled), then
// "me31" registered and the stock in/out window opened with "식품입출" + the
// caption from its ninth byte and the sheet's menu code. Whether it opened.
bool open_stock_window(CostSheetRun& run);

// ---- Latest prices ("최근물가")

// The question, Cancel preselected.
inline constexpr std::string_view latest_prices_question =
    "사용중인 단가를 최근 물가정보로 변경합니다.";  // UTF-8
// Asks; on OK every line of the day, every cost row of the day and every
// working-list row takes the master's unit price of its key (0 without a
// master row) and the amount mass × unit price; the list is laid out again
// with its new total. The caller refreshes the grid and runs the row
// change. False (nothing written) on a combined path or without OK.
bool latest_prices(CostSheetRun& run);

// ---- The chart and the copy from another day

// The nutrient grid's first nine captions, each followed by ";".
std::string chart_captions(const NutritionPanel& panel);
// "Graph": the nutrition panel made the current table, its captions in
// tdir(5), the chart window opened. Whether it opened.
bool open_chart(CostSheetRun& run);

// "From": tdata(7), tdata(1) 1 (week mode), tdata(2) empty, tdata(3)
// "날짜선택--경비계산 자료복사--" + the caption from its tenth byte, ymda and
// ymd(1..3) the sheet's day, id3 2, the chooser opened. The chooser's copy
// is pasted when the sheet regains the focus (CostSheetRun::reload).
// Nothing on a combined path. Whether it opened.
bool open_copy_chooser(CostSheetRun& run);

}  // namespace planning
