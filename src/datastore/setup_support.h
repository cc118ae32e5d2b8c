#pragma once

// The support line: the maker's support telephone, one set of settings that
// the toolbar's support dialling and the error dialog's note both read.
// They are lconfig records, which the set-up writes when they are missing
// and the browser of lconfig edits:
//   "z@" "지원전화": `model` the local number (dialled inside the area),
//                   `modelid` the full number with its area code;
//   "z@" "지원지역": `model` the name of the support line's area.
// The defaults: the full number is MORVA_SUPPORT_PHONE, or the maker's
// telephone of the caption and the login form when it is not set; the local
// number is what follows its area code; the area is left blank (the
// question then asks whether the user is in the same area).

#include <string>

namespace xbase {
class Table;
}

namespace datastore {

struct SupportNumbers {
    std::string local_number;  // CP949, as stored
    std::string full_number;
    std::string area;
};

// The defaults the set-up writes.
SupportNumbers default_support_numbers();

// Appends the records that lconfig (open, any order) lacks, with the
// defaults; the records present stay as the user left them.
void write_support_defaults(xbase::Table& lconfig);

// The settings from lconfig (opened in the program folder when it is not
// open), the defaults where a record is missing or lconfig cannot be read.
SupportNumbers support_numbers();

}  // namespace datastore
