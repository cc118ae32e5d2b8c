#pragma once

// The postal-code and area-code picker's plain logic. The postal tree
// `posddds` holds one row per region, district and locality, placed by its
// 7-byte `id` (numbers right-aligned with leading blanks):
//
//     region     "  " + region(2) + "   "
//     district   region(2) + "  " + district(2) + " "
//     locality   region(2) + district(2) + locality(3)
//
// so that on tag `pds` the regions come first and each district comes before
// its localities. `adposddd` is its flattened list, one row per locality
// (region, district and locality names joined by blanks), on tag `adpd`.
// The picker copies the regions, the districts of the chosen region and the
// localities of the chosen district into the private scratch tables
// posddd1 to posddd3 of tempx (tags pd1 to pd3 on the name), and remembers
// the last region, district, locality and postal code in four `lconfig`
// records of id1 "p ", so that it reopens where it was left.
//
// The result goes into the row of the table named in tdir(4) that was
// current at the opening: `ctpos`, `cttel1` and `ctadress`; "posddds" there
// opens the picker for looking up only. Texts are CP949 bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {
class Table;
}

namespace ordering::postal {

// The aliases the picker opens.
inline constexpr const char* tree = "posddds";
inline constexpr const char* addresses = "adposddd";
inline constexpr const char* spare = "bdposddd";
inline constexpr const char* region_list = "posddd1";
inline constexpr const char* district_list = "posddd2";
inline constexpr const char* locality_list = "posddd3";
// tdir(4) of the look-up only opening.
inline constexpr const char* lookup_target = "posddds";

enum class List { regions = 1, districts = 2, localities = 3, search = 4 };

// One entry of a list as the picker shows it.
struct Entry {
    std::uint32_t recno = 0;  // in its scratch table, or in adposddd for the search list
    std::string id;           // the tree id; empty in the search list
    std::string name;         // as stored
    std::string posnum, ddd;
};

struct Picker {
    std::string target;            // tdir(4) at the opening
    std::uint32_t target_row = 0;  // its current row then; 0 when it had none
    bool lookup = false;           // opened for looking up only
    std::string region, district, locality;  // ids of the chosen entries; empty: none
    List active = List::regions;
    std::string search;                 // the applied search text, trimmed
    std::vector<std::uint32_t> found;   // the search list: adposddd rows in code order
    std::uint32_t search_row = 0;       // the search list's current row
    std::string posnum, ddd;            // what the two read-only boxes show
};

// Opens the postal tables of the base folder ldir(1) shared and the three
// scratch tables of tempx exclusively, then fills the lists from the memory
// records (created when missing) as the picker opens: regions, the
// remembered district of the chosen region, the remembered locality of the
// chosen district (handled as chosen), the search list on the remembered
// postal code or the next one. The target is tdir(4) and its current row.
// Raises what the table store raises; the tables stay open then.
Picker open_picker();
// Closes the tables the picker opened.
void close_tables();

// The entries of a list in its order: the scratch tables by name, the
// search list by postal code.
std::vector<Entry> entries(const Picker& p, List list);

// The user's choices: each stores its number in the memory and builds the
// lists below it again. A region or district that is not in its list
// changes nothing.
void choose_region(Picker& p, std::string_view id);
void choose_district(Picker& p, std::string_view id);
void choose_locality(Picker& p, std::string_view id);
void choose_search_row(Picker& p, std::uint32_t recno);

// A consonant button: in the active region, district or locality list, the
// first name at or after the syllable in byte order becomes the choice.
// False, nothing chosen, with the search list active or past every name.
bool consonant(Picker& p, std::string_view syllable);

// The rows of the flattened list whose address contains the text (plain
// bytes, never halving a double-byte character), in the table's current
// order. An empty text keeps every row.
std::vector<std::uint32_t> find_addresses(xbase::Table& flat, std::string_view text);

// The quick search box left after an edit: the search list shows the rows
// that contain the trimmed text. With none the locality list becomes the
// active list (false); otherwise the first row is shown and the search list
// is active (true).
bool quick_search(Picker& p, std::string_view typed);

// OK: the target row takes the search row (search list active, and its
// postal code is remembered) or the chosen locality with the three names
// joined by single blanks. Nothing is written in look-up mode, without a
// choice, or without a target row. True when a row was written.
bool confirm(Picker& p);

// The closing: the window's position stored, "psdd" marked closed in olist.
void closing(int left, int top);

// The address a locality gives: region, district and locality names, each
// trimmed, joined by single blanks.
std::string joined_address(std::string_view region, std::string_view district,
                           std::string_view locality);

}  // namespace ordering::postal
