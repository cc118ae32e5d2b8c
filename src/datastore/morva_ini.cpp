/*
 * Holds the table of keys known in morva.ini, and reads and writes their values. Reads go through
 * that table: find_ini_key gives the entry, and read applies its length and its default. Supplier
 * keys lie in the WebMail section with the supplier code in front of the key name, so they have
 * get and set functions of their own, and morva_ini_get refuses them.
 */
#include "datastore/morva_ini.h"

#include <cctype>

#include "platform/ini.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace datastore {

namespace {

std::vector<IniKeyDef> build() {
    std::vector<IniKeyDef> v;
    auto add = [&](std::string section, std::string key, std::size_t max, std::string missing,
                   std::string meaning, bool per_company = false) {
        v.push_back({std::move(section), std::move(key), max, std::move(missing), per_company,
                     std::move(meaning)});
    };
    add("OfficeFile", "Excel", 99, "c:\\program files\\microsoft office\\office\\excel.exe",
        "path of the spreadsheet program");
    for (int n = 1; n <= 6; ++n) {
        // For n = 3, f is "File3" and f.substr(4) is the "3" used in the descriptions.
        const std::string f = "File" + std::to_string(n);
        add("OfficeFile", f + "Picture", 199, "", "picture of launch button " + f.substr(4));
        add("OfficeFile", f + "Comment", 199, "", "tooltip of launch button " + f.substr(4));
        add("OfficeFile", f + "Execute", 199, "", "program of launch button " + f.substr(4));
        add("OfficeFile", f + "Open", 199, "", "argument of that program");
    }
    add("PrivatePrinter", "Printer", 49, "", "name of the dedicated printer");
    add("PriceList", "Market1", 30, "", "market 1 of a new price-survey document");
    add("PriceList", "Market2", 30, "", "market 2 of a new price-survey document");
    add("PriceList", "Market3", 30, "", "market 3 of a new price-survey document");
    add("PriceList", "Note1", 60, "", "note 1 of a new survey document");
    add("PriceList", "Note2", 50, "", "note 2 of a new survey document");
    add("PriceList", "Note3", 254, "", "note 3; ^ stands for a line break");
    add("PriceList", "Check1", 1, "", "state of the survey window's check box");
    add("PriceList", "asortitem", 49, "", "selected category of the survey's tree");
    // With the last argument true the entry stands for one key per supplier, which
    // morva_ini_get_company reads and morva_ini_get rejects.
    add("WebMail", "To", 50, "", "recipient address for the supplier", true);
    add("WebMail", "Subject", 254, "", "subject, rebuilt each time", true);
    add("WebMail", "Body", 254, "", "message text; ^ stands for a line break", true);
    add("WebMail", "File", 45, "", "attached file in webmail\\sending\\", true);
    // The desktop's own opener shows the file in the program the user chose for text.
    add("WebMail", "FileView", 199, "xdg-open", "program that shows the attached file");
    add("Information", "Update", 9, "0", "last update number seen");
    return v;
}

// key is passed beside def because a supplier key has the code in front of def.key; section,
// length and default still come from def.
std::string read(const IniKeyDef& def, const std::string& key) {
    std::string value =
        platform::GetPrivStr(def.section, key, "", def.max + 1, morva_ini_path());
    // The profile reader stops at the first zero byte.
    if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    // An absent key and one stored empty look the same here and both give the default, so an
    // emptied FileView reads as xdg-open again.
    if (value.empty()) return xbase::to_cp949(def.when_missing);
    return value;
}

}  // namespace

const std::vector<IniKeyDef>& ini_keys() {
    // Built at the first call and not changed afterwards, so the pointers handed out by
    // find_ini_key stay valid.
    static const std::vector<IniKeyDef> keys = build();
    return keys;
}

// Letter case is ignored in both names; an unknown pair gives a null pointer, which the callers
// turn into an error.
const IniKeyDef* find_ini_key(std::string_view section, std::string_view key) {
    for (const auto& def : ini_keys())
        if (xbase::ascii_iequals(def.section, section) && xbase::ascii_iequals(def.key, key)) return &def;
    return nullptr;
}

std::filesystem::path morva_ini_path() { return platform::program_folder() / "morva.ini"; }

std::string morva_ini_get(std::string_view section, std::string_view key) {
    const IniKeyDef* def = find_ini_key(section, key);
    if (!def || def->per_company)
        throw xbase::Error(xbase::errc::invalid_argument,
                           "morva.ini has no key " + std::string(section) + "/" + std::string(key));
    return read(*def, def->key);
}

std::string morva_ini_get_company(std::string_view ctcode4, std::string_view suffix) {
    const IniKeyDef* def = find_ini_key("WebMail", suffix);
    if (!def || !def->per_company)
        throw xbase::Error(xbase::errc::invalid_argument,
                           "morva.ini has no supplier key " + std::string(suffix));
    // With ctcode4 "A01  " and suffix "to" the key is "A01To": the code loses its trailing blanks
    // and the suffix takes the spelling of the table.
    return read(*def, std::string(xbase::rtrim(ctcode4)) + def->key);
}

bool morva_ini_set(std::string_view section, std::string_view key, std::string_view value) {
    return platform::WritePrivStr(section, key, value, morva_ini_path());
}

bool morva_ini_set_company(std::string_view ctcode4, std::string_view suffix,
                           std::string_view value) {
    // Trimmed as in morva_ini_get_company, so that a value written for a padded code is found
    // again under the same key.
    const std::string code(xbase::rtrim(ctcode4));
    // A code that could forge a section or a key line is refused.
    for (char c : code)
        if (c == '=' || c == '[' || c == ']' || c == '\r' || c == '\n') return false;
    return morva_ini_set("WebMail", code + std::string(suffix), value);
}

}  // namespace datastore
