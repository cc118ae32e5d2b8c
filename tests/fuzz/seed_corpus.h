#pragma once

// A fuzzer started on an empty corpus folder seeds it first, so that each
// bounded run starts from real files instead of from nothing.

#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzseed {

// The corpus folder is the last argument that is not an option; `write`
// fills it when it exists and is empty.
template <class Write>
void seed_empty_corpus(int argc, char** argv, Write write) {
    for (int i = argc - 1; i > 0; --i) {
        std::string a = argv[i];
        if (a.empty() || a[0] == '-') continue;
        std::error_code ec;
        if (std::filesystem::is_directory(a, ec) && std::filesystem::is_empty(a, ec)) write(a);
        break;
    }
}

}  // namespace fuzzseed
