#pragma once

// The HACCP screen's settings: `lconfig` records with id1 "h " and a blank
// id2, one set for the installation, found by the localised device text of
// screen "haccp". `lconfig` and `ldefine` must be open.

#include <string>
#include <string_view>

namespace haccp {

inline constexpr int page_count = 13;

// The item source of the lists: model is the text of the chosen item, source
// its digit (1 recipes, 2 cost list, 3 orders, 4 stock ledger).
struct Source {
    std::string model;
    int source = 1;
};
Source source_setting();
void store_source(std::string_view model, int source);

// The number of lines of page n's block (1 to 13) in the printed log.
int line_count(int page);
// Stored in two characters: kept within 0 to 99.
void store_line_count(int page, int lines);
// The defaults of the pages.
int default_line_count(int page);
// The device text of page n's line-count record in the running language.
std::string line_count_device(int page);

// The export options: which files (nine digits) and how existing data is
// treated (nine digits).
struct ExportOptions {
    std::string files = "111111111";
    std::string existing = "111111111";
};
ExportOptions export_options();
void store_export_options(const ExportOptions& options);

}  // namespace haccp
