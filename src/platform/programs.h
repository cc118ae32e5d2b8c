#pragma once

// Outside programs and web pages. Programs are started with an argument
// list, never through a shell, and without waiting for them.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Starts `program` (a host path, or a bare name looked up on the search path)
// with `arguments` (UTF-8), each handed over unchanged. Returns at once.
// A program that cannot be started raises xbase::Error 1405
// (program_not_started). An empty working folder keeps the current one.
void start_program(const std::filesystem::path& program,
                   const std::vector<std::string>& arguments = {},
                   const std::filesystem::path& working_folder = {});

// The host program a stored program path (CP949, as morva.ini keeps it)
// names: the mapped host path, or, for a bare name that is no file here, the
// name itself to be sought on the search path. Empty for a blank text.
std::filesystem::path stored_program(std::string_view stored);

// Hands a web address to the desktop browser; whether it was handed over.
// Only web and mail addresses are opened (http, https, ftp, mailto; an
// address without a scheme is taken as http): an address from stored data
// must not open local files or programs.
bool open_url(std::string_view address);

// Where open_url hands an accepted address, fully encoded ("http://x/a%20b",
// "mailto:a@b"); it says whether the address was taken. The desktop's opener
// unless a test installed another, which then sees every address instead.
using UrlOpener = std::function<bool(const std::string& address)>;
// Installs `opener` (an empty one restores the desktop's) and returns the
// one installed before (empty for the desktop's).
UrlOpener set_url_opener(UrlOpener opener);

}  // namespace platform
