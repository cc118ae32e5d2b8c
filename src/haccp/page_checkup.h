#pragma once

// Record page 2, the foodstuff check-up: for the foodstuff of the current
// list row, whether it is potentially hazardous (`phf`), the temperature
// class it is stored in (`heat`) and which of nine points were checked when
// it was received (`checkup1` .. `checkup9`). The values live in the
// foodstuff's row of `hcsfdbf5`, so they hold on every day the foodstuff is
// listed; each change is written at once and the list row's cells are
// coloured again from the stored row.
//
// A list row is named by its `haccp123` record. A blank row, or one whose
// foodstuff has no row, shows empty values and stores nothing. Texts are
// CP949 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace haccp {

inline constexpr int checkup_page = 2;
inline constexpr int checkup_points = 9;

// The key box's text: name, `std1` and `std2`, each trimmed, joined by "."
// ("양파.." when both are blank).
std::string checkup_key(std::string_view name, std::string_view std1, std::string_view std2);

// What page 2 shows for list row `recno`.
struct CheckupView {
    bool linked = false;  // a foodstuff row stands behind the list row
    std::string key;      // empty for a blank row
    int phf = 0;          // 0 not set, 1 yes, 2 no
    int heat = 0;         // 0 not set, 1 room, 2 chilled, 3 frozen
    std::array<bool, checkup_points> checkup{};
};
CheckupView checkup_view(std::uint32_t recno);

// The user's changes. Each writes the field of the row's foodstuff at once
// and colours the list row again; false (nothing stored) for a row without
// a foodstuff or a value the control cannot give (PHF 1 or 2, storage 1 to
// 3, box 1 to 9).
bool set_phf(std::uint32_t recno, int value);
bool set_storage(std::uint32_t recno, int value);
bool set_checkup(std::uint32_t recno, int box, bool ticked);

// The page's own captions in the running language, their ldefine rows made
// with the defaults when missing.
struct CheckupCaptions {
    std::string phf;  // the PHF options' label
    std::array<std::string, 2> phf_options;
    std::string storage;  // the storage options' label
    std::array<std::string, 3> storage_options;
    std::string checkup;  // heading of the boxes
    std::array<std::string, checkup_points> boxes;
};
CheckupCaptions checkup_captions();

}  // namespace haccp
