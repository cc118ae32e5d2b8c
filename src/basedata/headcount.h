#pragma once

// The head-count screen's logic, apart from its form (ui/lbase51.*): the
// column captions, the counters' formats and colours, the opening of the
// tables, the folders of the template mode, and one session that runs the
// meal-count operations (basedata/mealcount.h) in the order the screen's
// opening, buttons and closing call them.
//
// The screen works on the shared work areas: "sfdbf4a" (order sfdbf4a) and
// "sfdbf4a1" (order sfdbf4a1) of its work folder, "lconfig" and "ldefine" of
// the program folder. Texts are CP949 bytes; errors of the table store pass
// through as xbase::Error.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "basedata/mealcount.h"
#include "xbase/table.h"

namespace basedata {

inline constexpr std::string_view lbase51_code = "lb51";
inline constexpr std::string_view lbase51_form = "lbase51";
// Left in tdir(5) by a template replacement: the unloading opens the
// template screen again.
inline constexpr std::string_view reopen_mark = "newlbase51";

// ---- captions

// The column captions of groups 8, 9 and A (trailing blanks cut).
struct CountCaptions {
    std::string enrolment, served, milk;
    bool appended = false;  // the four global caption records were appended
};
// The captions for a work-path code: a record "l?" of "급식일지1" (2, 3) whose
// id2 begins with the code's first four bytes, else the global "l@" record,
// bytes 2 to 9 of its modelid; " 정원", " 급식", " 우유" otherwise. When not
// one of the three has a record, the four global records are appended.
// `sfddate51` in day mode with the handed code, `sfdbase51` in template mode
// with the logged-in one.
CountCaptions sfddate51(std::string_view code);
inline CountCaptions sfdbase51(std::string_view code) { return sfddate51(code); }

// The template mode's caption: ldata(1) to ldata(5), trimmed, joined by ".",
// then ".급식인원.기초자료" (English ".Personnel.Basedata").
std::string template_caption();
// The text asked for when a new day has no persons fed (screen "number",
// keyword "mess1").
std::string persons_fed_message();
// The caption of button 1 in template mode ("영양", English "Nutriment").
std::string nutrition_button_caption();

// ---- counters

// How a counter shows and takes its value: digits it takes while focused;
// digits it shows before it first takes the focus. Both are shown with
// thousands separators when it has no focus.
struct CounterFormat {
    int focused_digits = 7;
    int shown_digits = 7;
};
CounterFormat counter_format(int group, int slot, char role);

// Colours as 0xRRGGBB, or -1 for the control's own: the counter's text, and
// the background of its line label (groups 9 and B only).
int counter_colour(int group, char role);
int label_colour(int group, char role);

// The category names of the bound counters, read from their rows of
// `table` (empty for unbound ones and rows past the end).
std::array<std::string, kCounters> counter_names(const MealCounters& m, xbase::Table& table);

// ---- tables and folders

// `newdbf`: the work folder's sfdbf4a and sfdbf4a1 opened shared under
// those names with their orders, each in place of what was open under the
// name. A table the folder lacks leaves its name closed rather than open on
// another folder's table, whose rows the screen would then change.
void newdbf(const std::filesystem::path& work_folder);
// lconfig (order lc) and ldefine (order ldefine) of the program folder,
// opened when they are not.
void open_configuration();

// The folders of the template mode for a work-path code, as the work-path
// resolution gives them, with the drive records sought with the code's
// first four, three, two and one bytes before the global one. Nothing is
// created; a name from the configuration that would leave the data tree is
// refused (datastore::RefusedName).
struct TemplateFolders {
    std::string basedata, workdata;  // stored forms, ending in "\"
    std::filesystem::path base_host, work_host;
};
TemplateFolders template_folders(std::string_view code);

// The intake rows of the template's categories: opens the base folder's
// intake table of `standard` under its file name with order sfdbf5a1 (in
// place of a table open under that name), appends a row for every group-9
// category name of `sfdbf4a1` that has none, and closes it. Returns the
// number of rows appended.
int add_intake_rows(const std::filesystem::path& base_folder, std::string_view standard,
                    xbase::Table& sfdbf4a1);

// ---- the session of one screen

class HeadCounts {
public:
    // Opening, mode 0 (template) or 1 (day), from the hand-over values:
    // template mode takes ldata(7), resolves its folders into tdir(1) and
    // tdir(2) and sets tdata(7); day mode takes tymd(1), tdata(7), tdir(1)
    // and tdir(2). Opens the tables, reads the captions and shows the
    // template or opens the day. True when a new day has no persons fed.
    bool open(int mode);

    MealCounters m;  // counters, carries, pi, ymd1, armed
    CountCaptions captions;
    std::string id2;        // the work-path code
    std::string workdata;   // the work folder, stored form
    std::string basedata;   // the base folder, stored form
    int id = 0;             // 3 while a template replacement waits for the browser
    bool replaced = false;  // the template was replaced: closing saves nothing

    bool template_mode() const { return m.pi == 0; }
    std::filesystem::path work_host() const;
    std::filesystem::path base_host() const;

    // A typed or spun value (type_counter). False for a counter that takes none.
    bool type(int index, double value);
    // "기초": the day rebuilt from the template, the captions read again, the
    // day seeded and the copy armed. True when it has no persons fed.
    bool rebuild();
    // "삭제": the day's rows deleted; pi becomes -1.
    void remove_day();

    // "영양", after the other screens are closed: the standard code into
    // tdir(5) and the intake rows of the template's categories. Returns the
    // standard code.
    std::string nutrition();
    // "new": the standard code (the "u " record of "기준환경" for the whole
    // code, else "u@") into tdir(5), the template closed, id 3.
    // Returns the stored path of the standard's template for the browser.
    std::string start_replacement();
    // The focus came back to "new" while id is 3: the template replaced from
    // the standard, tdir(5) "newlbase51". Nothing is saved on closing.
    void finish_replacement();
    // The focus came back elsewhere while id is 3: the template opened again
    // and nothing replaced.
    void cancel_replacement();

    // Closing: the counters saved (unless the day was deleted or the
    // template replaced), the armed copy into the template, and in day mode
    // the carry forward. A pending replacement is given up first.
    void close();

private:
    std::string standard_;           // of the pending replacement
    bool closed_day_alias_ = false;  // the browser needed the name sfdbf4a
};

}  // namespace basedata
