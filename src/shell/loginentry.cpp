/*
 * Runs the panel that adds an institution, hall, line, meal time or account term to the login.
 * open_panel prepares the fields, name_changed derives the folder and the user type from the typed
 * name, and panel_ok checks the input, writes the `lconfig` rows and selects the entry. The
 * selection goes through pick_level or pick_term, so a new entry takes effect like a pick in the
 * form's lists. A work-path code has one digit per level and a fifth byte that is "@" on a
 * combined node; the code in ldata(7) decides which branch a new node joins.
 */
#include "shell/loginentry.h"

#include <array>
#include <optional>

#include "core/globals.h"
#include "core/utility.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/login_records.h"
#include "xbase/codepage.h"

namespace shell {

using xbase::cut_bytes;
using xbase::K;
using xbase::pad_bytes;
using xbase::trim;

namespace {

// The English and Korean texts are defaults for changedefine; `standard` is stored as modelid in
// the institution's nutrition standard row.
struct UserType {
    const char* keyword;
    const char* english;
    const char* korean;
    const char* standard;
};
// The position is the user type less one. name_changed sets types 1, 2, 3 and 7 by number, so
// reordering the rows would change what it selects.
constexpr std::array<UserType, user_type_count> user_types{{
    {"combo1-1", "Elementary", "초등학교", "el22"},
    {"combo1-2", "Junior", "중학교", "ju22"},
    {"combo1-3", "Senior", "고등학교", "se22"},
    {"combo1-4", "EleJun", "초중교", "ej22"},
    {"combo1-5", "JunSen", "중고교", "js22"},
    {"combo1-6", "ElJuSe", "초중고교", "es22"},
    {"combo1-7", "Others", "기타", "ot22"},
}};

struct Text3 {
    const char* keyword;
    const char* english;
    const char* korean;
};
// The position is the meal digit less one, and that digit is the fourth byte of a work-path code:
// code "1232" is lunch.
constexpr std::array<Text3, 9> meal_times{{
    {"mealtime1", "Breakfast", "아침"},
    {"mealtime2", "Lunch", "점심"},
    {"mealtime3", "Dinner", "저녁"},
    {"mealtime4", "Midnight", "야식"},
    {"mealtime5", "Special", "특식"},
    {"mealtime6", "Delicate", "별식"},
    {"mealtime7", "Between", "간식"},
    {"mealtime8", "Refresh", "다과"},
    {"mealtime9", "Others", "기타"},
}};

std::string text(const char* keyword, const char* english, const char* korean) {
    return core::changedefine("login", keyword, english, K(korean), core::g().clanguage);
}

bool blank(std::string_view s) { return trim(s).empty(); }

// `word` at a character boundary within s (CP949).
bool contains_word(std::string_view s, std::string_view word) {
    // Stepping over both bytes of a double-byte character prevents a false match that starts on
    // the second byte of one character and runs into the next.
    for (std::size_t i = 0; i + word.size() <= s.size();) {
        if (s.substr(i, word.size()) == word) return true;
        i += xbase::is_lead_byte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    }
    return false;
}

// The level is also the position of the entry's digit in the code. A term is not part of the tree
// and gives 0.
int level_of(EntryKind kind) {
    switch (kind) {
        case EntryKind::institution:
            return 1;
        case EntryKind::hall:
            return 2;
        case EntryKind::line:
            return 3;
        case EntryKind::meal:
            return 4;
        case EntryKind::term:
            break;
    }
    return 0;
}

void tell(const std::string& cp949) {
    platform::message_box(xbase::from_cp949(cp949), "morva95", platform::Buttons::ok,
                          platform::Icon::exclamation);
}

// Whether a node lies at the level of the new entry under the current code.
bool at_level(const ConfigRow& r, int level, const std::string& c) {
    // The fifth byte is not tested, so combined nodes count as well. With c "123  ", level 2
    // accepts "14  @" but not "141  ", and level 3 accepts "125  " but not "135  ". Level 1
    // ignores c and also accepts the overall node "0    ".
    const std::string& id = r.id2;
    switch (level) {
        case 1:
            return id[0] != ' ' && id.substr(1, 3) == "   ";
        case 2:
            return id[0] == c[0] && id[1] != ' ' && id.substr(2, 2) == "  ";
        case 3:
            return id.substr(0, 2) == c.substr(0, 2) && id[2] != ' ' && id[3] == ' ';
        case 4:
            return id.substr(0, 3) == c.substr(0, 3) && id[3] != ' ';
    }
    return false;
}

// A short prefix also finds deeper nodes: "12" is taken when just "123  " exists. Five bytes ask
// for one exact code.
bool node_exists(const LoginDevices& dev, std::string_view code_prefix) {
    for (const auto& r : workpath_nodes(dev))
        if (r.id2.starts_with(code_prefix)) return true;
    return false;
}

bool has_global(const std::string& device, std::string_view id1 = "p@") {
    return first_config_row(core::lconfig_key(id1, device)).has_value();
}

// The meal-time nodes and common-path offers of a node serving several meals.
void newbld(const EntryPanel& panel, const LoginDevices& dev, std::uint32_t recno) {
    const std::string code = config_row(recno).id2;
    auto meal_node = [&](int digit) {
        const std::string id = code.substr(0, 3) + char('0' + digit);
        // Nodes already present are kept, so running this again for the same node adds no
        // duplicates.
        if (node_exists(dev, id)) return;
        const std::string name = meal_time_name(digit);
        append_config("g ", dev.workpath, id, name, name);
    };
    if (panel.meals >= 2) {
        meal_node(2);
        meal_node(3);
        // The first row of a device gets "p@" and later ones "p ", so adding an offer leaves an
        // existing "p@" row in place.
        for (const std::string* device : {&dev.comn_order, &dev.comn_dayrep, &dev.comn_inout})
            append_config(has_global(*device) ? "p " : "p@", *device, "", panel.name, panel.folder);
    }
    // Two meals mean lunch and dinner, and breakfast joins at three. From four on, the digits
    // follow the count: 5 meals add digits 4 and 5.
    if (panel.meals >= 3) meal_node(1);
    for (int digit = 4; digit <= 9; ++digit)
        if (panel.meals >= digit) meal_node(digit);
}

}  // namespace

// Takes n from 1 to 7. Anything else makes at() throw, including 0, which wraps to a huge index.
std::string user_type_text(int n) {
    const auto& t = user_types.at(static_cast<std::size_t>(n - 1));
    return text(t.keyword, t.english, t.korean);
}

const char* user_type_standard(int n) {
    return user_types.at(static_cast<std::size_t>(n - 1)).standard;
}

std::string meal_time_name(int digit) {
    const auto& t = meal_times.at(static_cast<std::size_t>(digit - 1));
    return text(t.keyword, t.english, t.korean);
}

std::string entry_heading(EntryKind kind) {
    switch (kind) {
        case EntryKind::institution:
            return text("label1-caption-1", "NewUser", "새로운사용자");
        case EntryKind::term:
            return text("label1-caption-2", "NewAccountTerm", "새로운회계기간");
        case EntryKind::hall:
            return text("label1-caption-3", "NewDiningHall", "새로운식당");
        case EntryKind::line:
            return text("label1-caption-4", "NewLane", "새로운Lane");
        case EntryKind::meal:
            return text("label1-caption-5", "NewMealTime", "새로운식때");
    }
    return {};
}

std::string meals_label() { return text("label7-caption", "MealTimes/Day", "식/일"); }

std::string name_mask(EntryKind kind) {
    if (kind != EntryKind::term) return {};
    // Four digits of the year, then the term digit in Korean; "a" is a mask
    // character of its own in the English mask and is escaped.
    if (core::g().clanguage.starts_with("english")) return "9999Ye\\ar";
    return K("9999년도 9학기");
}

// An institution panel starts at user type 1 and keeps the name and folder it already holds; the
// other kinds start with 20 blanks in both.
void open_panel(EntryPanel& panel, EntryKind kind) {
    panel.open = true;
    panel.kind = kind;
    panel.heading = entry_heading(kind);
    if (kind == EntryKind::institution) {
        panel.user_type = 1;
    } else {
        panel.name = std::string(20, ' ');
        panel.folder = std::string(20, ' ');
    }
}

// Replaces the folder with the start of the name: 4 bytes for a term, which is the year in the
// mask, otherwise 8. For an institution those 8 bytes are also searched for a school or workplace
// word, the first hit deciding type and meals. "서울초등학교" is cut to "서울초등" and gives type 1 with 1
// meal. Without a hit both values stay as they were.
void name_changed(EntryPanel& panel) {
    const bool term = panel.kind == EntryKind::term;
    panel.folder = pad_bytes(cut_bytes(panel.name, term ? 4 : 8), 20);
    if (panel.kind != EntryKind::institution) return;
    const std::string head = cut_bytes(panel.name, 8);
    auto has = [&](const char* word) { return contains_word(head, K(word)); };
    if (has("초등")) {
        panel.user_type = 1, panel.meals = 1;
    } else if (has("중학")) {
        panel.user_type = 2, panel.meals = 1;
    } else if (has("고등")) {
        panel.user_type = 3, panel.meals = 3;
    } else if (has("연수") || has("회사") || has("병원")) {
        panel.user_type = 7, panel.meals = 4;
    }
}

void cancel_panel(EntryPanel& panel) { panel.open = false; }

// Every return of false comes before the panel closes and before the first write, so a refusal
// leaves the panel open and the table unchanged. On true the panel is closed and `context` holds
// the result of the pick.
bool panel_ok(EntryPanel& panel, LoginLists& lists, LoginContext& context) {
    auto& gl = core::g();
    const LoginDevices dev = login_devices();
    const bool term = panel.kind == EntryKind::term;
    const int level = level_of(panel.kind);
    const std::string name = pad_bytes(panel.name, 20);
    const std::string folder = pad_bytes(panel.folder, 20);
    const std::string wanted(trim(name));
    const std::string folder_level(trim(folder));

    // 1. A node needs a folder; any folder must stay one plain level.
    if (!term && blank(cut_bytes(folder, 8))) return false;
    if (!folder_level.empty() && !platform::is_safe_name(folder_level)) {
        tell(xbase::to_cp949(refused_folder_text(folder_level)));
        return false;
    }

    // The existing entry of that name at the level, or the free digit for a
    // new one. A blank name takes the first entry of its level.
    const std::string c = pad_bytes(gl.ldata(7), 5);
    std::optional<ConfigRow> match;
    std::string new_code;
    if (term) {
        for (const auto& r : config_rows())
            if (r.id1[0] == 'e' && r.device == dev.term &&
                (wanted.empty() || trim(r.model) == wanted)) {
                match = r;
                break;
            }
    } else {
        std::optional<ConfigRow> same_folder;
        for (const auto& r : workpath_nodes(dev)) {
            if (!at_level(r, level, c)) continue;
            // A name match wins over a folder match: an existing entry is selected with its own
            // stored folder, and the typed folder is then not compared further. Folders are
            // compared on their first 8 bytes.
            if (!match && (wanted.empty() || trim(r.model) == wanted)) match = r;
            if (!same_folder && trim(cut_bytes(r.modelid, 8)) == trim(cut_bytes(folder, 8)))
                same_folder = r;
        }
        // Two entries of one level sharing a folder would share their data.
        if (!match && same_folder) {
            tell(text("samefolder-msg",
                      "This folder is already used by:", "이미 다른 항목이 쓰는 폴더입니다:") +
                 " " + std::string(trim(same_folder->model)));
            return false;
        }
        if (!match) {
            const std::string prefix = c.substr(0, static_cast<std::size_t>(level - 1));
            // The list size is the first digit tried, so three entries suggest digit 3. An overall
            // node still to be created in step 4 is counted in advance. If that digit is taken or
            // above 9, the loop below picks the lowest free one; 0 means none is left, as that
            // digit belongs to the overall node.
            std::size_t count = lists.level(level).entries.size();
            if (level == 1 && !node_exists(dev, "0    ")) ++count;
            auto free = [&](std::size_t d) {
                return d >= 1 && d <= 9 && !node_exists(dev, prefix + char('0' + d));
            };
            std::size_t digit = free(count) ? count : 0;
            for (std::size_t d = 1; d <= 9 && digit == 0; ++d)
                if (free(d)) digit = d;
            if (digit == 0) {
                tell(text("full-msg", "Up to 9 entries can be registered per item.",
                          "각 항목 9개 까지 등록 가능합니다."));
                return false;
            }
            // At level 3 with ldata(7) "12   " and digit 3 the prefix is "12" and the new code
            // "123  ".
            new_code = pad_bytes(prefix + char('0' + digit), 5);
        }
    }

    // 2. A new institution is confirmed first.
    if (panel.kind == EntryKind::institution) {
        const std::string question = "[" + std::string(trim(panel.heading)) + "]: " + wanted +
                                     " (" + std::string(trim(user_type_text(panel.user_type))) +
                                     ")(" + std::to_string(panel.meals) +
                                     std::string(trim(meals_label())) + ")";
        const auto answer = platform::message_box(
            xbase::from_cp949(question), "morva95", platform::Buttons::ok_cancel,
            platform::Icon::information, platform::Answer::cancel);
        if (answer != platform::Answer::ok) return false;
    }

    // 3. The panel closes.
    panel.open = false;

    // 4. The overall node.
    if (!node_exists(dev, "0    ")) {
        const std::string overall =
            core::changedefine("lconfig", "workpath-0-model", "Overall", K("종합"), gl.clanguage);
        const auto recno = append_config("g ", dev.workpath, "0", overall, overall);
        // The list is extended along with the table, with the name and code padded as they would
        // be read back.
        lists.institution.entries.push_back({pad_bytes(overall, 20), "0    ", recno});
    }

    if (term) {
        std::uint32_t recno = match ? match->recno : 0;
        if (!match) {
            recno = append_config("e ", dev.term, "", name, folder);
            lists.term.entries.push_back({name, {}, recno});
        }
        context = pick_term(lists, lists.term.index_of(recno));
        return true;
    }

    // 5, 6. The existing entry, or the new node.
    const bool appended = !match;
    std::uint32_t recno = match ? match->recno : 0;
    if (appended) {
        recno = append_config("g ", dev.workpath, new_code, name, folder);
        lists.level(level).entries.push_back({name, new_code, recno});
    }

    // 8. Several meals a day: the node is combined and gets its meal times.
    const bool several = panel.meals >= 2 && level <= 3 && (appended || level > 1);
    if (several) {
        // Only the fifth byte changes, so "12   " becomes "12  @" and the node keeps its place in
        // the tree.
        set_config_field(recno, "id2", config_row(recno).id2.substr(0, 4) + "@");
        newbld(panel, dev, recno);
    }

    // 9. A second entry of a level makes the node above it combined.
    if ((level == 4 || ((level == 2 || level == 3) && panel.meals < 2)) &&
        lists.level(level).entries.size() > 2) {
        // For a line under "12" this gives "12  ". Comparing four bytes finds the node whether or
        // not it already carries "@", and writing the mark again changes nothing.
        const std::string above = pad_bytes(c.substr(0, static_cast<std::size_t>(level - 1)), 4);
        for (const auto& r : workpath_nodes(dev))
            if (r.id2.substr(0, 4) == above) {
                set_config_field(r.recno, "id2", above + "@");
                break;
            }
        const std::string inst = gl.ldata(1);
        // A device that already has a "p@" row keeps it; otherwise the institution's name is
        // stored, with its first 8 bytes as the folder.
        for (const std::string* device : {&dev.comn_order, &dev.comn_inout})
            if (!has_global(*device)) append_config("p@", *device, "", inst, cut_bytes(inst, 8));
    }

    // 10. The nutrition standard of a new institution.
    if (appended && level == 1) {
        const std::string digit = new_code.substr(0, 1);
        // A standard already stored for this digit is kept, so a reused digit does not get a
        // second row.
        if (!first_config_row(core::lconfig_key("u ", dev.standard, digit)))
            append_config("u ", dev.standard, digit, user_type_text(panel.user_type),
                          user_type_standard(panel.user_type));
    }

    // 11. The entry is selected through its list.
    int index = lists.level(level).index_of(recno);
    // The list may not hold a matched row. Refilling all five from the tree gives index_of a
    // second chance to find it.
    if (index < 0) {
        fill_lists(lists, 0);
        index = lists.level(level).index_of(recno);
    }
    // Comes last because it moves the mark and runs loginok, which should see the rows and marks
    // written above.
    context = pick_level(lists, level, index);
    return true;
}

}  // namespace shell
