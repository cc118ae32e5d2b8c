/*
 * Looks the host up in the environment anew on each call.
 */
#include "shell/site.h"

#include <cstdlib>

namespace shell {

std::string maker_web_host() {
    const char* host = std::getenv("MORVA_WEB_HOST");
    return host ? std::string(host) : std::string();
}

}  // namespace shell
