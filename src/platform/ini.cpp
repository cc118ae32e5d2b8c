#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "xbase/codepage.h"

namespace platform {

namespace {

constexpr std::string_view blanks = " \t";
constexpr std::string_view crlf = "\r\n";

std::string_view trim_blanks(std::string_view s) {
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without case for ASCII letters only: the trail byte of a
// double-byte character may fall in the letter range and must match exactly.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (xbase::is_lead_byte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (fold_ascii(a[i]) != fold_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

// Position of an ASCII byte, skipping double-byte characters (']' can be a
// trail byte).
std::size_t find_single(std::string_view s, char c) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (xbase::is_lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            ++i;
        } else if (s[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

struct Line {
    std::string text;    // without its line ending
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> split_lines(std::string_view bytes) {
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        std::string_view text = lf == std::string_view::npos ? bytes : bytes.substr(0, lf);
        std::string_view ending;
        if (lf != std::string_view::npos) {
            ending = "\n";
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                ending = crlf;
            }
        }
        lines.push_back({std::string(text), std::string(ending)});
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    }
    return lines;
}

enum class LineKind { other, section, key };

struct Parsed {
    LineKind kind = LineKind::other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
};

Parsed parse(std::string_view text) {
    const auto t = trim_blanks(text);
    if (t.empty() || t.front() == ';') return {};
    if (t.front() == '[') {
        const auto rest = t.substr(1);
        return {LineKind::section, trim_blanks(rest.substr(0, find_single(rest, ']'))), {}};
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    return {LineKind::key, trim_blanks(t.substr(0, eq)), trim_blanks(t.substr(eq + 1))};
}

struct Section {
    std::size_t header;  // index of the "[name]" line
    std::size_t end;     // index of the next section's header, or the line count
};

std::optional<Section> find_section(const std::vector<Line>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto p = parse(lines[i].text);
        if (p.kind != LineKind::section || !same_name(p.name, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && parse(lines[end].text).kind != LineKind::section) ++end;
        return Section{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> find_key(const std::vector<Line>& lines, const Section& section,
                                    std::string_view key) {
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        const auto p = parse(lines[i].text);
        if (p.kind == LineKind::key && same_name(p.name, key)) return i;
    }
    return std::nullopt;
}

// The whole file, or nothing when it is missing or unreadable.
std::optional<std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The file's lines for a rewrite: empty for a file that does not exist yet,
// nothing when it exists but cannot be read (writing then would lose it).
std::optional<std::vector<Line>> lines_for_rewrite(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::vector<Line>{};
    if (ec || status.type() != std::filesystem::file_type::regular) return std::nullopt;
    auto bytes = read_file(file);
    if (!bytes) return std::nullopt;
    return split_lines(*bytes);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes a temporary file beside the target and renames it over, so that a
// failure at any point leaves the old file whole.
bool replace_file(const std::filesystem::path& link_or_file, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    // A linked file is replaced where it lies; the link stays.
    std::error_code ec;
    auto file = link_or_file;
    if (std::filesystem::is_symlink(link_or_file, ec)) {
        file = std::filesystem::weakly_canonical(link_or_file, ec);
        if (ec) return false;
    }
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    struct stat old_stat {};
    const bool had_file = ::stat(file.c_str(), &old_stat) == 0;

    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder / (file.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = write_all(fd, bytes);
    if (ok && had_file) ok = ::fchmod(fd, old_stat.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here does not undo the write.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool write_lines(const std::filesystem::path& file, const std::vector<Line>& lines,
                 const std::vector<Line>& before) {
    auto join = [](const std::vector<Line>& ls) {
        std::string out;
        for (const auto& l : ls) out.append(l.text).append(l.ending);
        return out;
    };
    const std::string bytes = join(lines);
    if (bytes == join(before) && std::filesystem::exists(file)) return true;
    return replace_file(file, bytes);
}

bool holds_line_break(std::string_view s) {
    return s.find_first_of(crlf) != std::string_view::npos;
}

// A section or key name that could break out of its line or be read back as
// something else.
bool valid_section(std::string_view s) {
    return !trim_blanks(s).empty() && !holds_line_break(s) && find_single(s, ']') == s.npos;
}

bool valid_key(std::string_view s) {
    const auto t = trim_blanks(s);
    return !t.empty() && !holds_line_break(s) && s.find('=') == s.npos && t.front() != '[' &&
           t.front() != ';';
}

std::string unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

std::string fit(std::string_view s, std::size_t size) {
    if (size == 0) return {};
    return xbase::cut_bytes(s, size - 1);
}

}  // namespace

std::string GetPrivStr(std::string_view section, std::string_view key, std::string_view def,
                               std::size_t size, const std::filesystem::path& file) {
    // A default's trailing blanks are dropped, as the profile reader always did.
    const auto def_text = def.substr(0, def.find_last_not_of(' ') + 1);
    const auto bytes = read_file(file);
    if (!bytes) return fit(def_text, size);
    const auto lines = split_lines(*bytes);
    const auto sec = find_section(lines, trim_blanks(section));
    if (!sec) return fit(def_text, size);
    const auto at = find_key(lines, *sec, trim_blanks(key));
    if (!at) return fit(def_text, size);
    return fit(unquote(parse(lines[*at].text).value), size);
}

bool WritePrivStr(std::string_view section, std::string_view key, std::string_view value,
                          const std::filesystem::path& file) {
    if (!valid_section(section) || !valid_key(key) || holds_line_break(value)) return false;
    section = trim_blanks(section);
    key = trim_blanks(key);
    const auto read = lines_for_rewrite(file);
    if (!read) return false;
    auto lines = *read;

    const auto sec = find_section(lines, section);
    if (!sec) {
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = crlf;
        lines.push_back({"[" + std::string(section) + "]", std::string(crlf)});
        lines.push_back({std::string(key) + "=" + std::string(value), std::string(crlf)});
        return write_lines(file, lines, *read);
    }
    if (const auto at = find_key(lines, *sec, key)) {
        // The key keeps the spelling the file gave it.
        const std::string name(parse(lines[*at].text).name);
        lines[*at].text = name + "=" + std::string(value);
        return write_lines(file, lines, *read);
    }
    // A new key goes after the section's last non-blank line, so blank lines
    // that part it from the next section stay where they are.
    std::size_t after = sec->header;
    for (std::size_t i = sec->header + 1; i < sec->end; ++i) {
        if (!trim_blanks(lines[i].text).empty()) after = i;
    }
    if (lines[after].ending.empty()) lines[after].ending = crlf;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                 Line{std::string(key) + "=" + std::string(value), std::string(crlf)});
    return write_lines(file, lines, *read);
}

bool delete_profile_key(std::string_view section, std::string_view key,
                        const std::filesystem::path& file) {
    if (holds_line_break(section) || holds_line_break(key)) return false;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return !ec;
    const auto read = lines_for_rewrite(file);
    if (!read) return false;
    auto lines = *read;
    const auto sec = find_section(lines, trim_blanks(section));
    if (!sec) return true;
    if (trim_blanks(key).empty()) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(sec->header),
                    lines.begin() + static_cast<std::ptrdiff_t>(sec->end));
    } else if (const auto at = find_key(lines, *sec, trim_blanks(key))) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    } else {
        return true;
    }
    return write_lines(file, lines, *read);
}

}  // namespace platform
