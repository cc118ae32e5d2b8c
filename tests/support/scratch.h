#pragma once

// A fresh temporary folder for one test, removed with everything in it.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const {
        return path_ / std::string(name);
    }

private:
    std::filesystem::path path_;
};

// The bytes of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, std::string_view bytes);
// write_file, making the folders the file goes in first.
void put_file(const std::filesystem::path& p, std::string_view bytes);
// The names of what a folder holds (none when the folder is missing).
std::set<std::string> names_in(const std::filesystem::path& folder);

// The number of the xbase::Error that f raises, 0 when it raises none.
int error_code(const std::function<void()>& f);

}  // namespace testsupport
