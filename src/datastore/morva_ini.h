#pragma once

// morva.ini of the program folder: the launch programs, the spreadsheet
// program, the dedicated printer, the price survey, the order e-mail composer
// and the last update number seen. Every read and write goes to the file at
// once; nothing is cached.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace datastore {

struct IniKeyDef {
    std::string section;
    std::string key;           // for the per-supplier WebMail keys: the suffix after the code
    std::size_t max = 0;       // longest value a reader takes (bytes)
    std::string when_missing;  // the value readers use when the key is missing
    bool per_company = false;  // the key is a company code (7 bytes) + key
    std::string meaning;
};

// Every section and key of the file.
const std::vector<IniKeyDef>& ini_keys();
// The definition of section/key; for a per-company key pass its suffix
// ("To", "Subject", "Body", "File"). nullptr when the file has no such key.
const IniKeyDef* find_ini_key(std::string_view section, std::string_view key);

// program folder \ morva.ini
std::filesystem::path morva_ini_path();

// The value of a key of the catalogue, cut to its maximum; the default of
// the catalogue when the key is missing or empty.
std::string morva_ini_get(std::string_view section, std::string_view key);
// A per-supplier key of section WebMail (company code + suffix).
std::string morva_ini_get_company(std::string_view ctcode4, std::string_view suffix);
// Writes at once; false when the file cannot be written or the value is refused.
bool morva_ini_set(std::string_view section, std::string_view key, std::string_view value);
bool morva_ini_set_company(std::string_view ctcode4, std::string_view suffix,
                           std::string_view value);

}  // namespace datastore
