#pragma once

// The week-date object `lymdc`: the week arithmetic every screen shares.
// From one date it derives the seven date keys of the week around it,
// Sunday to Saturday, and the two week digits screens label and address a
// week by; it gives the short weekday names in the running language.
//
// The application holds one instance (`oapp.ymdc`), reached here through
// ymdc(), so that launchers, choosers and print screens call it without
// including the shell:
//
//     core::g().ymd(1) = "2003"; core::g().ymd(2) = "05"; core::g().ymd(3) = "07";
//     core::ymdc().lymdc2();            // tymd(1..7) keys, tymd(8) "24"
//
// The working date is held by the toolbar's date control; the toolbar hands
// its reader over with set_working_date_source(). Until it does (and in
// tests without a toolbar), the working date is the day the process started.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The week of one date.
struct Week {
    // Date keys (year * 10000 + month * 100 + day) of Sunday to Saturday.
    std::array<int, 7> keys{};
    // The week-of-month digit of the week's Saturday, then the weekday digit
    // of the date (1 Sunday to 7 Saturday): "24".
    std::string digits;
};

// The week around year/month/day; nothing for a date that does not exist.
std::optional<Week> week_of(int year, int month, int day);

// "yyyy.mm.dd" (blanks around the parts allowed) as year, month, day;
// nothing when the text is not of that shape or the date does not exist.
struct Ymd {
    int year = 0, month = 0, day = 0;
};
std::optional<Ymd> parse_working_date(std::string_view text);
// year, month, day as "yyyy.mm.dd".
std::string format_working_date(int year, int month, int day);
// The date key of year/month/day: year * 10000 + month * 100 + day.
int date_key(int year, int month, int day);

// The working date, "yyyy.mm.dd", as its holder shows it now.
std::string working_date();
// Installs the holder's reader; an empty one goes back to the start day.
void set_working_date_source(std::function<std::string()> source);
// Moves the working date to year/month/day the way its holder requires (the
// launcher's weekday headers, the HACCP form); false when there is no holder
// or no such date. The holder installs its mover; an empty one removes it.
bool move_working_date(int year, int month, int day);
void set_working_date_mover(std::function<bool(int, int, int)> mover);
// The day the process started, "yyyy.mm.dd".
std::string start_day();

class lymdc {
public:
    // The week of the working date into lymd(1) .. lymd(8). False, and lymd
    // left as it was, when the working date is no valid date.
    bool lymdc1();
    // The week of ymd(1) year, ymd(2) month, ymd(3) day into tymd(1) ..
    // tymd(8). False, and tymd left as it was, for an invalid date.
    bool lymdc2();
    // The short name of weekday n (1 Sunday .. 7 Saturday) in clanguage,
    // through the localised texts of screen "common" (CP949); two blanks for
    // any other n.
    std::string lymdc3(int n) const;
};

// The application's week-date object.
lymdc& ymdc();

}  // namespace core
