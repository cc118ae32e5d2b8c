/*
 * Turns stored CP949 names and paths into host paths. host_path picks a starting folder from the
 * form of the text, and resolve_below then walks the rest one component at a time, letting
 * find_entry swap in the spelling found on disk. join_checked takes a single name instead, passes
 * it through refusal and then through the same lookup. Relative paths and drives without an
 * absolute mapping hang off the folder in program_folder_slot, so that should be set before the
 * first path is resolved.
 */
#include "platform/paths.h"

#include <QString>
#include <cstdlib>
#include <optional>
#include <vector>

#include "xbase/codepage.h"
#include "xbase/error.h"

namespace platform {

namespace {

fs::path& program_folder_slot() {
    static fs::path folder;
    return folder;
}

bool is_ascii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Stored text is CP949; host file names are UTF-8.
std::string host_text(std::string_view stored) {
    // Pure ASCII has the same bytes in CP949 and UTF-8, so it is copied without a conversion.
    return is_ascii(stored) ? std::string(stored) : xbase::from_cp949(stored);
}

bool same_name(const std::string& a, const std::string& b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// The entry of `folder` that matches `name` without regard to case: the exact
// spelling when it exists, else the first match in name order, else `name`.
std::string find_entry(const fs::path& folder, const std::string& name, bool& found) {
    // `found` works both ways: on entry it says whether `folder` is known to exist, on return
    // whether this component was matched. "." and ".." leave it as it was.
    std::error_code ec;
    if (name == "." || name == "..") return name;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing entry.
    if (found && fs::exists(fs::symlink_status(folder / name, ec))) return name;
    std::optional<std::string> best;
    if (found) {
        // A folder that cannot be read sets `ec` and ends the loop instead of throwing. The
        // listing order is unspecified, so the smallest match is kept: with "DATA" and "Data" on
        // disk, "data" gives "DATA".
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string entry = it->path().filename().string();
            if (same_name(entry, name) && (!best || entry < *best)) best = std::move(entry);
        }
    }
    // Below a component that does not exist nothing can be found.
    found = best.has_value();
    return best.value_or(name);
}

fs::path resolve_below(fs::path base, std::string_view rest) {
    bool found = true;
    std::size_t start = 0;
    while (start <= rest.size()) {
        auto stop = rest.find_first_of("\\/", start);
        if (stop == std::string_view::npos) stop = rest.size();
        const auto part = rest.substr(start, stop - start);
        // Empty parts are skipped, which drops leading, doubled and trailing separators:
        // "\workdata\\a" adds "workdata", then "a".
        if (!part.empty()) base /= find_entry(base, std::string(part), found);
        start = stop + 1;
    }
    return base;
}

bool is_drive_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Why a name may not be joined, or nullptr when it may.
const char* refusal(std::string_view utf8) {
    if (utf8.empty()) return "the name is empty";
    if (utf8.front() == '/' || utf8.front() == '\\') return "the name is an absolute path";
    if (utf8.find_first_of("/\\") != std::string_view::npos) return "the name holds a separator";
    if (utf8.find(':') != std::string_view::npos) return "the name carries a drive";
    if (utf8.find('\0') != std::string_view::npos) return "the name holds a zero byte";
    if (utf8.find_first_not_of(" .") == std::string_view::npos) {
        return "the name is only dots and blanks";
    }
    return nullptr;
}

}  // namespace

void set_program_folder(const fs::path& folder) {
    // Made absolute now, so that a later change of the current folder does not move the program
    // folder.
    program_folder_slot() = fs::absolute(folder).lexically_normal();
}

const fs::path& program_folder() {
    auto& folder = program_folder_slot();
    if (folder.empty()) folder = fs::current_path();
    return folder;
}

fs::path drive_folder(char letter) {
    if (!is_drive_letter(letter)) {
        throw xbase::Error(xbase::errc::invalid_argument,
                           std::string("not a drive letter: \"") + letter + "\"");
    }
    // ASCII upper and lower case differ only in bit 0x20 ('C' is 0x43, 'c' is 0x63); this holds
    // because the letter was checked above.
    const char upper = static_cast<char>(letter & ~0x20);
    const char lower = static_cast<char>(letter | 0x20);
    const std::string variable = std::string("MORVA_DRIVE_") + upper;
    // A variable that is set but empty counts as unmapped.
    if (const char* mapped = std::getenv(variable.c_str()); mapped && *mapped) {
        const fs::path folder(mapped);
        return folder.is_absolute() ? folder : program_folder() / folder;
    }
    return program_folder() / (std::string("drive_") + lower);
}

fs::path host_path(std::string_view stored) {
    const std::string text = host_text(stored);
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '/') return fs::path(text);
    if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
        const auto base = drive_folder(rest[0]);
        // Whatever follows the colon is taken from the drive's folder, so "c:a" and "c:\a" give
        // the same path.
        return resolve_below(base, rest.substr(2));
    }
    // A path from the root of the current drive: the system's drive is C.
    if (!rest.empty() && rest.front() == '\\') return resolve_below(drive_folder('c'), rest);
    return resolve_below(program_folder(), rest);
}

bool is_safe_name(std::string_view name) { return refusal(host_text(name)) == nullptr; }

fs::path join_checked(const fs::path& base, std::string_view name) {
    const std::string text = host_text(name);
    if (const char* why = refusal(text)) {
        // Zero bytes are shown as "?" so that the message is not cut short where it is read as a C
        // string.
        std::string shown = text;
        for (auto& c : shown) {
            if (c == '\0') c = '?';
        }
        throw xbase::Error(xbase::errc::invalid_argument, "refused name \"" + shown + "\": " + why);
    }
    bool found = true;
    return base / find_entry(base, text, found);
}

}  // namespace platform
