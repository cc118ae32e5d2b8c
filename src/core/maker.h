#pragma once

// The maker's contact values, shown on the login form and in the main
// window's caption, and that caption once a work path is chosen.

#include <string>
#include <string_view>

#include "xbase/codepage.h"

namespace core {

inline constexpr const char* maker_web = "www.morva95.example";
inline constexpr const char* maker_phone = "000-0000-0000";
inline constexpr const char* maker_mail = "support@morva95.example";

// "Morva95 [web] phone" + 20 blanks + "-- institution --   [term]" (CP949).
inline std::string working_caption(std::string_view institution, std::string_view term) {
    return std::string("Morva95 [") + maker_web + "] " + maker_phone + std::string(20, ' ') +
           "-- " + std::string(xbase::rtrim(institution)) + " --   [" +
           std::string(xbase::rtrim(term)) + "]";
}

}  // namespace core
