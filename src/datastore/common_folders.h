#pragma once

// The common and upper path folders: the rule that turns a kind into a
// folder, and the set-up steps do4, do5, do6 that prepare their tables.

#include <filesystem>
#include <optional>
#include <string>

#include "datastore/setup_context.h"

namespace datastore {

enum class CommonKind { dayrep, order, inout, upper_order, upper_inout };

// The kind's device name in the current language (CP949).
std::string common_device_name(CommonKind kind);

struct CommonFolder {
    std::string stored;  // stored form, ending in "\"
    std::filesystem::path host;
};
// The folder of a kind for the current work path, or nothing when the kind
// is absent (no record, a blank folder, or the work folder itself). Needs
// `lconfig` open; makes no folder and appends no record.
std::optional<CommonFolder> common_folder(CommonKind kind);

void do4(SetupContext& ctx);
void do5(SetupContext& ctx);
void do6(SetupContext& ctx);

}  // namespace datastore
