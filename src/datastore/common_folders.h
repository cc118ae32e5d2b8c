#pragma once

// The common and upper path folders: the rule that turns a kind into a
// folder, and the set-up steps do4, do5, do6 that prepare their tables.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "datastore/setup_context.h"
#include "xbase/error.h"

namespace datastore {

enum class CommonKind { dayrep, order, inout, upper_order, upper_inout };

// A drive, folder or table name from the configuration that would leave the
// data tree: an xbase::Error (invalid_argument) that also carries the name.
class RefusedName : public xbase::Error {
public:
    RefusedName(std::string_view what, std::string_view name);
    const std::string& name() const noexcept { return name_; }

private:
    std::string name_;
};

// Whether two stored folders are one: compared as the platform matches names
// (case and the kind of separator aside, a trailing separator ignored), or
// the same folder on the disk.
bool same_folder(std::string_view a, std::string_view b);

// The kind's device name in the current language (CP949).
std::string common_device_name(CommonKind kind);

// How the device names of the look-ups are formed.
enum class DeviceNames {
    localised,  // the running language's texts (changedefine, screen "lconfig")
    korean,     // the fixed Korean texts, whatever the language
};

// The switches of the folder rule: what is sought and what counts as absent.
struct CommonQuery {
    CommonKind kind = CommonKind::dayrep;
    // The work-path code the per-path records are sought with; ldata(7) when
    // not given.
    std::optional<std::string> code{};
    // Key bytes of the code in the per-path look-ups: 4 (the rule's own) or 5
    // (the whole code, as the launcher seeks its common folder).
    int code_bytes = 4;
    // Key bytes of the code in the per-path drive look-up ("c "): 4, or 5 for
    // the whole code.
    int drive_code_bytes = 4;
    DeviceNames names = DeviceNames::localised;
    // Sought instead when the kind has no folder record at all (neither a
    // per-path nor a "p@" one); a record with a blank folder is no fall-back.
    std::optional<CommonKind> fallback{};
    // A folder equal to this stored folder counts as absent (the rule's own
    // choice is the work folder ldir(2)); not given: not compared.
    std::optional<std::string> absent_when{};
};

struct CommonFolder {
    std::string stored;  // stored form, ending in "\"
    std::filesystem::path host;
    std::string name;  // the folder record's modelid, trimmed (one level under workdata)
    CommonKind kind = CommonKind::dayrep;  // the kind whose record gave it (the fall-back's)
};

// The folder rule: the folder of a kind for a work-path code, or nothing
// when the kind is absent (no record, a blank folder, or the folder given in
// absent_when). Needs `lconfig` open (its order becomes `lc`); makes no
// folder and appends no record. The drive, folder and term names from the
// configuration join only through the platform's checked join: a name that
// would leave the data tree raises RefusedName.
std::optional<CommonFolder> common_folder(const CommonQuery& query);
// Whether the kind (or its fall-back) has a folder record at all, the path's
// own or the "p@" one, whatever its folder: a blank folder counts too.
bool common_record_exists(const CommonQuery& query);
// The rule as the set-up run applies it: the localised names, the first four
// bytes of ldata(7), the work folder ldir(2) counting as absent.
std::optional<CommonFolder> common_folder(CommonKind kind);

// The folders of one work path as the screens that switch to another path
// resolve them (the launcher's tabs, the chooser): no record appended, no
// folder made, the selected node taken as it is. The nutrition standard and
// the term label are not resolved.
struct PathFolders {
    std::string basedata;  // stored forms, ending in "\"
    std::string workdata;
    std::string recipe;  // recipe table name ("sfdbf" when none is configured)
    std::filesystem::path base_host, work_host;
};
// `code` is the whole work-path code (5 bytes). The base folder is the drive
// of "c " + the base-drive name + the code's first four bytes, else of "c@",
// + "basedata\"; the work folder the work drive's + "workdata\", one folder
// per chosen level (the deepest one from the node with the whole code,
// selected first), then the current term's folder. Needs `lconfig` and
// `ldefine` open. A drive, level, term or recipe name that would leave the
// data tree raises RefusedName.
PathFolders path_folders(std::string_view code);

void do4(SetupContext& ctx);
void do5(SetupContext& ctx);
void do6(SetupContext& ctx);

}  // namespace datastore
