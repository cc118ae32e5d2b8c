#pragma once

// The maker's web site as this installation is configured to reach it. Read
// by the application object, the toolbar, the update notice and the
// downloads; it depends on nothing of theirs.

#include <string>

namespace shell {

// The maker's web site host: MORVA_WEB_HOST; empty when none is configured.
std::string maker_web_host();

}  // namespace shell
