#pragma once

// A fresh temporary folder for one test, removed with everything in it.

#include <filesystem>
#include <functional>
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

// The number of the xbase::Error that f raises, 0 when it raises none.
int error_code(const std::function<void()>& f);

}  // namespace testsupport
