#pragma once

// The configuration records of `lconfig` and the localised texts of
// `ldefine` that the system reads and creates, as data: key form, default
// model and modelid in both languages, and what the record means.
// Texts here are UTF-8; the accessors give the stored CP949 bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datastore {

// How a record's device name is formed.
enum class NameKind {
    localised,  // fetched through changedefine(screen, keyword, english, korean)
    item,       // the configuration screen's item name; readers use the Korean text
    fixed,      // a fixed Korean text
    word,       // a fixed word that is not localised ("language", form names)
};

struct DeviceName {
    NameKind kind = NameKind::fixed;
    std::string korean;
    std::string english;
    std::string screen;   // ldefine screen (localised only)
    std::string keyword;  // ldefine keyword (localised only)
};

struct ConfigRecordDef {
    std::string id1;        // the form the record is created in ("c@", "h ", "yl")
    std::string id1_other;  // the other form of the family ("c " beside "c@"), or empty
    DeviceName device;
    std::string id2;  // id2 of the default record; blank for a global setting
    bool has_default = false;
    std::string model, modelid;        // Korean defaults
    std::string model_en, modelid_en;  // English defaults
    std::string meaning;
};

// Every record of the catalogue, family by family.
const std::vector<ConfigRecordDef>& config_records();
// The record whose device has this Korean or English name (UTF-8) and whose
// id1 or id1_other is id1; nullptr when none.
const ConfigRecordDef* find_config_record(std::string_view id1, std::string_view device_utf8);

// The device name as stored under the language ("english" or anything
// else): localised names through changedefine, fixed ones as they are.
std::string device_name(const DeviceName& name, std::string_view language);
// The default model / modelid in the language (CP949).
std::string default_model(const ConfigRecordDef& rec, std::string_view language);
std::string default_modelid(const ConfigRecordDef& rec, std::string_view language);
// changeconfig on the record (its id1, localised device, the given id2 or
// its own) with its defaults: model + modelid, 40 bytes.
std::string config_value(const ConfigRecordDef& rec, std::string_view language,
                         std::optional<std::string_view> id2 = std::nullopt);

// One row of `ldefine` whose defaults the system defines.
struct LdefineRow {
    std::string screen, keyword, english, local;  // UTF-8
};
const std::vector<LdefineRow>& ldefine_defaults();
const LdefineRow* find_ldefine_default(std::string_view screen, std::string_view keyword);
// changedefine with the row's defaults.
std::string localised(const LdefineRow& row, std::string_view language);

}  // namespace datastore
