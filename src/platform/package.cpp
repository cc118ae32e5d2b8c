/*
 * Builds self-extracting packages with an external builder program and unpacks received ones into
 * a folder. Both directions go through check_package, which reads the file, checks the payload
 * against the size and checksums in its header, and then walks the archive to see that it holds
 * only expected plain files. Building packs a private copy of the staged files into a hidden file
 * beside the target and renames it into place once it passes. Reading unpacks into a private
 * folder inside the destination, moves earlier files aside and the new ones in, and undoes the
 * moves on failure. Failures come back as error texts.
 */
#include "platform/package.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/archive.h"
#include "platform/paths.h"
#include "xbase/codepage.h"

// POSIX leaves it to the program to declare this; run_awaited copies it to make the builder's
// environment.
extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

// A package is some megabytes of tables; a file far larger is not read.
constexpr std::uint64_t kPackageBytes = std::uint64_t{512} << 20;
// The header lines come first; where they do not end within this many
// bytes, the file is no package.
constexpr std::size_t kHeaderBytes = std::size_t{1} << 20;

// The one place that holds the builder's name, handed out by reference so that set_package_builder
// can replace it. The local static is made on first use, with the default in it.
fs::path& builder_slot() {
    static fs::path program = "makeself";
    return program;
}

std::string random_suffix() {
    std::random_device rd;
    return std::to_string(rd()) + std::to_string(rd());
}

bool iequal(std::string_view a, std::string_view b) { return xbase::ascii_iequals(a, b); }

// The POSIX cksum CRC: CRC-32 (0x04C11DB7, most significant bit first) over
// the bytes and then over the length, least significant byte first.
std::uint32_t posix_cksum(std::string_view bytes) {
    // Built once, on the first call. Entry i is what the top byte i turns into after eight shifts;
    // for i = 1 the bit reaches the top after seven shifts and the eighth gives 0x04C11DB7.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    auto add = [&](unsigned char byte) { crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF]; };
    for (const char c : bytes) add(static_cast<unsigned char>(c));
    // Only as many length bytes as the number needs are added: 300 is 0x012C and adds 0x2C, then
    // 0x01. An empty input adds none, so its result is the complement of 0, 4294967295.
    for (std::uint64_t n = bytes.size(); n != 0; n >>= 8) add(static_cast<unsigned char>(n & 0xFF));
    return ~crc;
}

// Gives lower-case hex. The view hands the bytes to Qt without copying a payload that may be
// large.
std::string hex_digest(std::string_view bytes, QCryptographicHash::Algorithm algorithm) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), algorithm)
        .toHex()
        .toStdString();
}

// True for an empty text as well. A header value made of zeros is taken as a checksum that was not
// given.
bool all_zeros(std::string_view text) {
    return text.find_first_not_of('0') == std::string_view::npos;
}

// False for an empty text, so a value that passes with kDigits can go to std::stoul or std::stoull
// without their throwing for lack of digits.
bool all_of(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHex = "0123456789abcdefABCDEF";

// Reads a whole file, refusing one over kPackageBytes.
std::optional<std::string> read_file(const fs::path& file, std::string& error) {
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link is refused even if it leads to a
    // regular file.
    const auto status = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(status)) {
        error = "the package " + file.string() + " is not a file";
        return std::nullopt;
    }
    const auto size = fs::file_size(file, ec);
    if (ec || size > kPackageBytes) {
        error = "the package " + file.string() + " is larger than a package can be";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream's buffer directly and set no state at the end of the file;
    // what shows up here is a file that did not open.
    if (!in.good() && !in.eof()) {
        error = "cannot read the package " + file.string();
        return std::nullopt;
    }
    return bytes;
}

// The payload of a package: its bytes after the header lines, checked
// against the size and every checksum the header carries.
struct Payload {
    // A view into the file's bytes given to checked_payload, so those must outlive it. Only
    // meaningful while error is empty.
    std::string_view bytes;
    std::string error;
};

// Reads the header line by line as text without running it. Every checksum that is given must
// match, and at least one must be given.
Payload checked_payload(std::string_view file) {
    Payload p;
    if (!file.starts_with("#!")) {
        p.error = "not a package: it does not begin with a header";
        return p;
    }
    // The header's assignments `name="value"`, each on a line of its own
    // before the payload, the first of each name counted.
    std::map<std::string, std::string> values;
    const std::set<std::string> wanted = {"skip", "filesizes", "CRCsum", "MD5", "SHA"};
    std::size_t line = 0, at = 0;
    std::optional<std::size_t> skip;
    std::size_t offset = 0;
    // The scan ends at the payload line, at the last line end or past kHeaderBytes, so a payload's
    // binary bytes are not searched for assignments once the offset is known.
    while (at < file.size() && at < kHeaderBytes) {
        const std::size_t end = file.find('\n', at);
        if (end == std::string_view::npos) break;
        const std::string_view text = file.substr(at, end - at);
        ++line;
        at = end + 1;
        const std::size_t eq = text.find('=');
        // The smallest match is name="", whose length is eq + 3. For MD5="ab", eq is 3 and the
        // length 8, so the value starts at 5 and has 8 - 3 - 3 = 2 characters.
        if (eq != std::string_view::npos && text.size() >= eq + 3 && text[eq + 1] == '"' &&
            text.back() == '"') {
            const std::string name(text.substr(0, eq));
            const std::string value(text.substr(eq + 2, text.size() - eq - 3));
            if (wanted.count(name) && !values.count(name) && value.find('"') == std::string::npos)
                values.emplace(name, value);
        }
        // Tested after each line, so that the line carrying skip may itself be the last header
        // line. Seven digits at most keep the number well within range.
        if (!skip && values.count("skip")) {
            const std::string& s = values["skip"];
            if (!all_of(s, kDigits) || s.size() > 7) {
                p.error = "the package's header gives no payload offset";
                return p;
            }
            skip = static_cast<std::size_t>(std::stoul(s));
        }
        // skip counts header lines: with skip="3" the payload begins right after the third line
        // end. A count of 0, or one already passed when skip is read, is never met and leaves
        // offset at 0, which is refused below.
        if (skip && line == *skip) {
            offset = at;
            break;
        }
    }
    if (!skip || offset == 0) {
        p.error = "the package's header gives no payload offset";
        return p;
    }
    const auto value = [&](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    const auto sizes = value("filesizes");
    // A header listing several sizes has blanks between them and fails the digit test. Twelve
    // digits at most keep both the conversion and the sum with offset from overflowing.
    if (!sizes || !all_of(*sizes, kDigits) || sizes->size() > 12) {
        p.error = "the package's header gives no single payload size";
        return p;
    }
    const std::uint64_t size = std::stoull(*sizes);
    // Must be exact, so a truncated file and one with bytes appended after the payload are both
    // refused.
    if (offset + size != file.size()) {
        p.error = "the package's size does not match its header: " + std::to_string(file.size()) +
                  " bytes, the header gives " + std::to_string(offset + size);
        return p;
    }
    p.bytes = file.substr(offset);
    int checked = 0;
    if (const auto crc = value("CRCsum"); crc && !crc->empty() && !all_zeros(*crc)) {
        // Ten digits hold the largest 32-bit value, 4294967295. The length is tested before the
        // conversion, which therefore cannot overflow.
        if (!all_of(*crc, kDigits) || crc->size() > 10 ||
            std::stoull(*crc) != posix_cksum(p.bytes)) {
            p.error = "the package's CRC does not match its payload";
            return p;
        }
        ++checked;
    }
    // name is the header's variable, shown the word for the error text, and length the number of
    // hex digits the digest must have.
    struct Digest {
        const char* name;
        const char* shown;
        QCryptographicHash::Algorithm algorithm;
        std::size_t length;
    };
    for (const Digest& d : {Digest{"MD5", "MD5", QCryptographicHash::Md5, 32},
                            Digest{"SHA", "SHA256", QCryptographicHash::Sha256, 64}}) {
        const auto given = value(d.name);
        // An absent, empty or zero value only goes uncounted; a value that is present but
        // malformed or different fails the package, whatever the other checksums said.
        if (!given || given->empty() || all_zeros(*given)) continue;
        if (given->size() != d.length || !all_of(*given, kHex) ||
            !iequal(*given, hex_digest(p.bytes, d.algorithm))) {
            p.error =
                std::string("the package's ") + d.shown + " checksum does not match its payload";
            return p;
        }
        ++checked;
    }
    // Without this, a header that gives no checksum at all would pass on its size alone.
    if (checked == 0) {
        p.error = "the package's header carries no checksum";
        return p;
    }
    return p;
}

// archive_read_free also closes the reader, so the early returns of scan_members need no clean-up
// of their own.
struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The members of a payload, each a plain file named in `expected`, as
// expected; an error text for the first member that is anything else.
struct Members {
    // Spelled as in `expected`, not as in the archive, and in the archive's order.
    std::vector<std::string> names;
    std::string error;
};

// Only headers are interpreted here and nothing is written. Names in `expected` that the archive
// lacks are no error: build_package compares the counts itself, and read_package accepts a part of
// the files.
Members scan_members(std::string_view payload, const std::vector<std::string>& expected) {
    Members m;
    std::unique_ptr<archive, ReaderFree> a(archive_read_new());
    // Only tar and gzip are enabled, so a payload in another format or compression fails instead
    // of being detected and read.
    if (!a || archive_read_support_format_tar(a.get()) != ARCHIVE_OK ||
        archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
        archive_read_open_memory(a.get(), payload.data(), payload.size()) != ARCHIVE_OK) {
        m.error = "the package's payload is not a packed archive";
        return m;
    }
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // After ARCHIVE_WARN the entry is still usable; any other result but success ends the
        // scan.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            const char* why = archive_error_string(a.get());
            m.error = std::string("the package's payload is damaged") + (why ? ": " : "") +
                      (why ? why : "");
            return m;
        }
        // libarchive gives null for a name it cannot supply or convert. That becomes an empty text
        // here, since constructing a string from null is undefined.
        const char* raw = archive_entry_pathname(entry);
        const std::string shown = raw ? raw : "";
        std::string name = shown;
        while (name.starts_with("./")) name.erase(0, 2);
        const auto type = archive_entry_filetype(entry);
        // The folder the builder packed, as "." or "./".
        if (type == AE_IFDIR && (name.empty() || name == ".")) continue;
        // A tar hard link can carry the type of a regular file, so the link targets are tested
        // apart from the type.
        if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
            archive_entry_symlink(entry) != nullptr) {
            m.error = "the package holds \"" + shown + "\", which is not a plain file";
            return m;
        }
        if (!is_safe_name(name)) {
            m.error = "the package holds \"" + shown + "\", a name with a path of its own";
            return m;
        }
        // The comparison ignores ASCII case, so "a.dbf" in the archive matches "A.DBF" in
        // `expected` and is recorded as "A.DBF".
        const auto match = std::find_if(expected.begin(), expected.end(),
                                        [&](const std::string& e) { return iequal(e, name); });
        if (match == expected.end()) {
            m.error = "the package holds \"" + shown + "\", which is not one of its files";
            return m;
        }
        // Comparing the matched spelling also catches two members that differ only in case, which
        // would otherwise claim the same expected name.
        if (std::find(m.names.begin(), m.names.end(), *match) != m.names.end()) {
            m.error = "the package holds \"" + shown + "\" twice";
            return m;
        }
        m.names.push_back(*match);
        // Reading through the data checks the compressed stream to its end.
        if (archive_read_data_skip(a.get()) != ARCHIVE_OK) {
            m.error = "the package's payload is damaged at \"" + shown + "\"";
            return m;
        }
    }
    if (m.names.empty()) m.error = "the package holds none of its files";
    return m;
}

// Flushes a file's contents, or with `folder` the directory entries, which is what makes a rename
// last through a power loss.
bool sync_path(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const int rc = ::fsync(fd);
    // Kept because close may overwrite errno before it is looked at.
    const int saved = errno;
    ::close(fd);
    // Some file systems cannot sync a folder: nothing to do there.
    return rc == 0 || (folder && (saved == EINVAL || saved == ENOTSUP));
}

// A private folder of its own, made with mode 0700 and removed with what it
// holds when it goes.
class PrivateFolder {
public:
    explicit PrivateFolder(const fs::path& parent, const std::string& stem) {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string. On
        // failure path_ stays empty, made() is false and the destructor removes nothing.
        std::string pattern = (parent / (stem + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~PrivateFolder() {
        // The error code overload keeps the destructor from throwing; what cannot be removed stays
        // behind.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool made() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What became of a started builder.
struct Run {
    std::string error;  // empty when it ended with exit status 0 in time
};

// Starts `program` with `arguments` in a process group of its own, its
// output into `log`, and waits for it at most `limit`; an overrun kills the
// whole group (the builder's own tar and gzip included).
Run run_awaited(const fs::path& program, const std::vector<std::string>& arguments,
                const fs::path& folder, const fs::path& log, std::chrono::seconds limit) {
    Run run;
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    // posix_spawnp wants char*, so argv points into `name` and `copies`. Both must stay unchanged
    // until the call has returned.
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The actions run in the child in the order added: output is opened on 1 before 2 is made a
    // copy of it, so errors land in the same log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The child would otherwise inherit the calling thread's blocked signals and the process's
    // ignored ones. It starts with nothing blocked and the default handling instead.
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group whose number is the child's own pid; that is why a kill of -pid
    // reaches the builder and what it started.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The builder's own scratch files go into the private folder too, so
    // that a killed builder leaves none behind.
    std::vector<std::string> variables = {"TMPDIR=" + folder.string()};
    for (char** e = environ; e && *e; ++e) {
        // An inherited TMPDIR is left out so that the entry put in first is the only one.
        if (!std::string_view(*e).starts_with("TMPDIR=")) variables.emplace_back(*e);
    }
    // Pointers are taken only after `variables` is complete; adding to it later could move the
    // strings and leave them dangling.
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // Looks the name up in PATH when it has no slash. The error number is the return value, not
    // errno.
    const int rc = posix_spawnp(&pid, name.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        run.error = "cannot start the package builder " + name + ": " + std::strerror(rc);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // Polls every 10 milliseconds, because waitpid has no time limit of its own. A result of 0
    // means the builder is still running, and an interrupted call is tried again.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            run.error = std::string("lost the package builder: ") + std::strerror(errno);
            ::kill(-pid, SIGKILL);
            return run;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            // The killed builder must still be waited for, or it would stay in the process table
            // as a zombie.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.error = "the package builder did not end within " + std::to_string(limit.count()) +
                        " seconds and was stopped";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Only a normal exit with status 0 is success; the log is read just for the other cases.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return run;
    run.error = WIFEXITED(status) ? "the package builder failed with exit status " +
                                        std::to_string(WEXITSTATUS(status))
                                  : "the package builder was ended by signal " +
                                        std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::ifstream in(log, std::ios::binary);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
        said.pop_back();
    // The end of the log is kept, where a failing program usually says why: of 1000 bytes the last
    // 400 go into the message.
    if (said.size() > 400) said = said.substr(said.size() - 400);
    if (!said.empty()) run.error += ": " + said;
    return run;
}

// The checks every package passes, built or received.
struct Checked {
    // payload.bytes is a view into this string, so it may be used only while this object lives.
    std::string bytes;  // the whole file
    Payload payload;
    Members members;
    std::string error;
};

// The order matters: the checksums are compared before libarchive is given the payload, so a
// damaged file is reported by its header check first. `error` repeats that of the first step that
// failed.
Checked check_package(const fs::path& package, const std::vector<std::string>& expected) {
    Checked c;
    auto bytes = read_file(package, c.error);
    if (!bytes) return c;
    c.bytes = std::move(*bytes);
    c.payload = checked_payload(c.bytes);
    if (!c.payload.error.empty()) {
        c.error = c.payload.error;
        return c;
    }
    c.members = scan_members(c.payload.bytes, expected);
    c.error = c.members.error;
    return c;
}

}  // namespace

// Returns the program that was set before, so a caller can put it back. An empty path restores the
// default.
fs::path set_package_builder(fs::path program) {
    fs::path before = std::move(builder_slot());
    builder_slot() = program.empty() ? fs::path("makeself") : std::move(program);
    return before;
}

// `names` must be plain file names, distinct without regard to case. `out` is replaced only by the
// final rename, so a failure before that leaves an earlier package untouched.
PackageResult build_package(const fs::path& staged_folder, const std::vector<std::string>& names,
                            const fs::path& out, std::chrono::seconds limit,
                            const std::string& label) {
    PackageResult result;
    if (names.empty()) {
        result.error = "no files to pack";
        return result;
    }
    // The label lands inside the package's own header script.
    if (label.find_first_of("\"$`\\\n\r") != std::string::npos ||
        std::any_of(label.begin(), label.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        result.error = "the package label \"" + label + "\" holds characters a label cannot hold";
        return result;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!is_safe_name(names[i])) {
            result.error = "the staged name \"" + names[i] + "\" is not a plain file name";
            return result;
        }
        // Compares with the names before i only, which covers each pair once. Names differing only
        // in case would match the same member when the package is read back.
        for (std::size_t j = 0; j < i; ++j) {
            if (iequal(names[i], names[j])) {
                result.error = "the staged name \"" + names[i] + "\" is named twice";
                return result;
            }
        }
    }
    std::error_code ec;
    const fs::path target = fs::absolute(out, ec);
    // A path ending in a slash has an empty filename and is refused along with a missing folder.
    if (ec || target.filename().empty() || !fs::is_directory(target.parent_path(), ec)) {
        result.error = "the package's folder " + out.parent_path().string() + " does not exist";
        return result;
    }

    // The builder packs a whole folder: it gets one holding only these files.
    PrivateFolder scratch(fs::temp_directory_path(ec), "morva-package-");
    if (!scratch.made()) {
        result.error = std::string("cannot make a private folder: ") + std::strerror(errno);
        return result;
    }
    const fs::path files = scratch.path() / "files";
    fs::create_directory(files, ec);
    if (ec) {
        result.error = "cannot make a private folder: " + ec.message();
        return result;
    }
    for (const auto& name : names) {
        const fs::path source = join_checked(staged_folder, name);
        // A symbolic link does not count as a staged file, as links are not followed here.
        if (!fs::is_regular_file(fs::symlink_status(source, ec))) {
            result.error = "the staged file " + name + " is missing from " + staged_folder.string();
            return result;
        }
        const fs::path copy = files / name;
        // A hard link takes no space but works only within one file system; otherwise, as when the
        // temporary folder is on another disk, the file is copied. A linked file shares its
        // contents with the staged one, so nothing may write to it here.
        fs::create_hard_link(source, copy, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(source, copy, ec);
        }
        if (ec) {
            result.error = "cannot take the staged file " + name + ": " + ec.message();
            return result;
        }
    }

    // In the target's folder, so the rename stays within one file system and replaces the target
    // in one step. For "out.run" the name begins ".out.run.build-".
    const fs::path beside =
        target.parent_path() / ("." + target.filename().string() + ".build-" + random_suffix());
    // Removes the unfinished package on each early return. It holds a reference to `beside`, which
    // is declared before it and so outlives it.
    struct Remove {
        const fs::path& file;
        bool keep = false;
        ~Remove() {
            std::error_code e;
            if (!keep) fs::remove(file, e);
        }
    } remove_beside{beside};

    // The last four arguments are the folder to pack, the file to write, the label and the command
    // to run after extraction, here "true", which does nothing. The log lies in the private folder
    // and goes with it.
    const Run run =
        run_awaited(builder_slot(),
                    {"--gzip", "--complevel", "6", "--sha256", "--nox11", "--noprogress", "--quiet",
                     "--tar-quietly", files.string(), beside.string(), label, "true"},
                    scratch.path(), scratch.path() / "builder.log", limit);
    if (!run.error.empty()) {
        result.error = run.error;
        return result;
    }
    // The package must read back holding exactly what was named.
    const Checked built = check_package(beside, names);
    if (!built.error.empty()) {
        result.error = "the built package is not sound: " + built.error;
        return result;
    }
    // The scan accepts a subset but neither strangers nor duplicates, so equal counts mean that
    // each name is there. With three names and two members found, the build fails here.
    if (built.members.names.size() != names.size()) {
        result.error = "the built package lacks some of the staged files";
        return result;
    }
    // Synced before the rename, so that after a crash the target's name does not lead to contents
    // that were not yet written.
    if (!sync_path(beside, false)) {
        result.error = "cannot sync the package " + beside.string();
        return result;
    }
    fs::rename(beside, target, ec);
    if (ec) {
        result.error = "cannot put the package " + target.string() + " in place: " + ec.message();
        return result;
    }
    remove_beside.keep = true;
    // The result is ignored: the package is already in place under its name.
    sync_path(target.parent_path(), true);
    result.files = names;
    return result;
}

// `files` in the result holds the names unpacked, which may be fewer than `expected`. `dest` must
// exist already and is not written to until the package has passed its checks.
PackageResult read_package(const fs::path& package, const std::vector<std::string>& expected,
                           const fs::path& dest) {
    PackageResult result;
    std::error_code ec;
    if (!fs::is_directory(dest, ec)) {
        result.error = "the folder " + dest.string() + " does not exist";
        return result;
    }
    const Checked c = check_package(package, expected);
    if (!c.error.empty()) {
        result.error = c.error;
        return result;
    }
    // Unpacked first into a private folder beside the files it replaces, so
    // that a failure anywhere leaves the folder as it was.
    PrivateFolder scratch(dest, ".package-");
    if (!scratch.made()) {
        result.error = "cannot write into " + dest.string() + ": " + std::strerror(errno);
        return result;
    }
    // "new" takes the unpacked files and "old" the ones they replace. Both lie below `dest`, so
    // the moves are plain renames within one file system.
    const fs::path fresh = scratch.path() / "new";
    const fs::path earlier = scratch.path() / "old";
    fs::create_directory(fresh, ec);
    if (!ec) fs::create_directory(earlier, ec);
    if (ec) {
        result.error = "cannot write into " + dest.string() + ": " + ec.message();
        return result;
    }
    const UnpackResult unpacked = unpack_awaited(c.payload.bytes, fresh, c.members.names);
    if (!unpacked.ok()) {
        result.error = unpacked.error;
        return result;
    }
    // A member that was refused or not written fails the whole package before any existing file is
    // moved.
    if (unpacked.written.size() != c.members.names.size() || !unpacked.refused.empty()) {
        result.error = "the package's payload did not unpack whole";
        return result;
    }

    // Earlier copies of every expected name move aside, then the new ones
    // move in; a failing rename puts everything back.
    std::vector<std::pair<fs::path, fs::path>> moved_aside;  // from, to
    std::vector<fs::path> moved_in;
    // New files are removed before the old ones return, so that a new "A.DBF" does not stay beside
    // a restored "a.dbf". Errors are ignored so that the remaining files are still put back. It
    // has to run before `scratch` goes, which would delete the old copies.
    auto undo = [&] {
        std::error_code e;
        for (const auto& p : moved_in) fs::remove(p, e);
        for (const auto& [from, to] : moved_aside) fs::rename(to, from, e);
    };
    // Goes by the folder's entries, not by the names, so spellings that differ in case are found
    // too. An expected file that the package lacks is also moved aside, and after a success it is
    // gone.
    for (fs::directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const bool named = std::any_of(expected.begin(), expected.end(),
                                       [&](const std::string& e) { return iequal(e, entry); });
        if (!named) continue;
        const fs::path aside = earlier / entry;
        std::error_code e;
        fs::rename(it->path(), aside, e);
        if (e) {
            result.error = "cannot remove the earlier " + entry + ": " + e.message();
            undo();
            return result;
        }
        // Recorded only once the rename has worked, so undo touches nothing that was not moved.
        moved_aside.emplace_back(it->path(), aside);
    }
    // Reports a folder that could not be opened or read to its end; files moved until then go
    // back.
    if (ec) {
        result.error = "cannot read the folder " + dest.string() + ": " + ec.message();
        undo();
        return result;
    }
    for (const auto& name : unpacked.written) {
        std::error_code e;
        // The contents reach the disk before the file gets its final name.
        if (!sync_path(fresh / name, false)) {
            result.error = "cannot sync " + name;
            undo();
            return result;
        }
        fs::rename(fresh / name, dest / name, e);
        if (e) {
            result.error = "cannot put " + name + " in place: " + e.message();
            undo();
            return result;
        }
        moved_in.push_back(dest / name);
    }
    // Makes the renames last. The earlier copies are deleted when `scratch` goes on return, after
    // this sync.
    sync_path(dest, true);
    result.files = unpacked.written;
    return result;
}

}  // namespace platform
