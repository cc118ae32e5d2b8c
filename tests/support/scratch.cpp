/*
 * Gives a test a temporary folder that lives as long as its object, with helpers to read, write
 * and list files. Reading is lenient, as a missing file or folder gives an empty result, whereas a
 * write that is seen to fail throws.
 */
#include "support/scratch.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "xbase/error.h"

namespace testsupport {

ScratchDir::ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "morva-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards `templ` holds the real folder name.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

ScratchDir::~ScratchDir() {
    // A failed removal is ignored, since a destructor must not throw.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

void put_file(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    write_file(p, bytes);
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        out.insert(e.path().filename().string());
    return out;
}

int error_code(const std::function<void()>& f) {
    try {
        // Exceptions other than xbase::Error pass through to the caller.
        f();
    } catch (const xbase::Error& e) {
        return e.code();
    }
    return 0;
}

}  // namespace testsupport
