// Packages of staged tables: built by the outside builder from exactly the
// named files, awaited with a time limit; read back without running
// anything, every member checked before a byte is written.

#include "platform/package.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/loopback.h"
#include "support/oracle.h"
#include "test_folders.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform_test::read_bytes;
using platform_test::TempFolder;
using platform_test::write_bytes;

// The names the tests ask to be packed. Program puts two more files in the same folder, so a build
// that swept up the whole folder would show in the listing.
const std::vector<std::string> kStaged = {"tsfdbf4a.dbf", "tsfdbf4a.fpt", "tlconfig.dbf"};

// Walks the folder recursively and returns paths relative to it with "/" separators. Subfolders
// count as entries too, so an empty set means that not even an empty folder was left behind.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.insert(fs::relative(e.path(), folder).generic_string());
    return out;
}

// Where the payload begins, found the way the package's own script finds
// it: the bytes of the first `skip` lines.
std::size_t payload_offset(const std::string& package) {
    // The newline in front ties the match to the start of a line. The text searched for is 7 bytes
    // long, so at + 7 is the first digit, and stoul stops by itself at the closing quote.
    const auto at = package.find("\nskip=\"");
    if (at == std::string::npos) throw std::runtime_error("no skip line");
    const std::size_t lines = std::stoul(package.substr(at + 7));
    std::size_t offset = 0;
    // Each pass steps just past one newline. With lines = 2 and the text "a\nbb\nX", offset goes
    // 0, 2, 5 and ends on the X.
    for (std::size_t i = 0; i < lines; ++i) offset = package.find('\n', offset) + 1;
    return offset;
}

// A header value, as the package states it.
std::string header_value(const std::string& package, const std::string& name) {
    // An absent name gives an empty string, just as an empty value does, so a caller cannot tell
    // the two apart.
    const auto at = package.find("\n" + name + "=\"");
    if (at == std::string::npos) return {};
    // The 3 stands for the newline, the "=" and the opening quote around the name: for "MD5" the
    // value starts 6 bytes after the match.
    const auto start = at + name.size() + 3;
    return package.substr(start, package.find('"', start) - start);
}

// Works on its own copy and returns it, so calls can be nested or chained. The new value may be
// longer or shorter than the old one: the payload then moves in bytes, but the number of lines
// before it stays the same and the skip line still holds.
std::string with_header_value(std::string package, const std::string& name,
                              const std::string& value) {
    const auto at = package.find("\n" + name + "=\"");
    if (at == std::string::npos) throw std::runtime_error("no header line " + name);
    const auto start = at + name.size() + 3;
    package.replace(start, package.find('"', start) - start, value);
    return package;
}

// The checksum tools print the sum first and further fields after a blank. Text without a blank
// comes back whole.
std::string first_word(const std::string& text) {
    return text.substr(0, text.find_first_of(" \t"));
}

// The package with `payload` in place of its own and the size and every
// checksum restated for it, as the system's tools compute them.
std::string spliced(const std::string& package, const std::string& payload, const fs::path& work) {
    // The tools take a file, so the payload goes to disk first. Each call overwrites the same
    // payload.bin in the work folder.
    const fs::path file = work / "payload.bin";
    write_bytes(file, payload);
    // Only the header part is edited. The payload is appended last, so no replacement can touch
    // its bytes, and its offset is taken from the package before any value changes length.
    std::string out = package.substr(0, payload_offset(package));
    out = with_header_value(out, "filesizes", std::to_string(payload.size()));
    // These sums have to match the new payload. Otherwise a case meant to test a bad member would
    // already be refused for its checksum and never reach the member checks.
    out = with_header_value(out, "CRCsum",
                            first_word(testsupport::run_checked({"cksum", file.string()})));
    out = with_header_value(out, "MD5",
                            first_word(testsupport::run_checked({"md5sum", file.string()})));
    out = with_header_value(out, "SHA",
                            first_word(testsupport::run_checked({"sha256sum", file.string()})));
    return out + payload;
}

std::set<std::string> tar_listing(const std::string& package, const fs::path& work) {
    const fs::path file = work / "payload.tar.gz";
    // Everything behind the header is the archive, so the system's tar can list it without the
    // package being run.
    write_bytes(file, package.substr(payload_offset(package)));
    std::set<std::string> names;
    std::string listing = testsupport::run_checked({"tar", "tzf", file.string()});
    // Splits the listing at newlines. When the last line has no newline, end is npos: substr then
    // takes the rest, and at jumps to the end so that the loop stops.
    for (std::size_t at = 0; at < listing.size();) {
        const auto end = listing.find('\n', at);
        std::string name = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        // Members may be listed with "./" in front, which is cut so that they compare with plain
        // names. An entry for the folder itself, "./", becomes empty by this and is left out
        // below.
        if (name.starts_with("./")) name.erase(0, 2);
        if (!name.empty()) names.insert(name);
    }
    return names;
}

// A tar.gz holding one hard-link member beside a plain file.
std::string hard_link_archive(const std::string& name, const std::string& target) {
    // The order of the calls matters: format and filter are chosen first, then the output is
    // opened, and only then can headers and data follow.
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    // The archive is written straight into this string's storage, so the string must keep its size
    // until the archive is closed. The 65536 bytes are ample for two tiny members.
    std::string out(1 << 16, '\0');
    std::size_t used = 0;
    archive_write_open_memory(a, out.data(), out.size(), &used);
    // The plain file comes first, so the link in the second pass refers to a member that is
    // already in the archive.
    for (const bool link : {false, true}) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, link ? name.c_str() : target.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The link carries no content of its own, so its size is 0 and no data is written for it.
        // The plain file's 4 is the length of "data".
        archive_entry_set_size(e, link ? 0 : 4);
        if (link) archive_entry_set_hardlink(e, target.c_str());
        archive_write_header(a, e);
        if (!link) archive_write_data(a, "data", 4);
        archive_entry_free(e);
    }
    // Closing flushes the compressed rest and the end of the archive. Only after that does used
    // hold the final length to which the string is cut.
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

// A program folder with staged copies in temp\ and the folder the
// packages go to.
struct Program {
    // Must stay the first member: the paths below are derived from it in the order of declaration,
    // and the folder has to exist before the constructor fills it.
    TempFolder scratch;
    // A program folder with a blank, Korean and a "$" in its name.
    fs::path root = scratch.path() / "내 프로그램 $x";
    fs::path temp = root / "temp";
    fs::path sending = root / "compressed" / "sending";
    // The receiving folder lies outside the program folder, so reading back cannot find the staged
    // originals in place and pass by accident.
    fs::path received = scratch.path() / "receiver" / "temp";
    Program() {
        // The three staged files differ in content and length, so a swapped, shortened or mixed-up
        // member shows when the bytes are compared.
        write_bytes(temp / "tsfdbf4a.dbf", std::string(5000, 'd') + "table");
        write_bytes(temp / "tsfdbf4a.fpt", std::string(3000, '\x01') + "memo");
        write_bytes(temp / "tlconfig.dbf", "manifest");
        // This name fits the pattern of the staged tables but is not in kStaged. It must stay out
        // of a package built from that list.
        write_bytes(temp / "tsfdbf9.dbf", "staged by an earlier run");
        write_bytes(temp / "notes.txt", "not staged");
        // Both folders are created even though nothing is put in them, because entries() throws
        // for a folder that does not exist.
        fs::create_directories(sending);
        fs::create_directories(received);
    }
    fs::path package() const { return sending / "wdataa.exe"; }
    // The default limit is generous so that a slow machine does not fail the ordinary builds. The
    // overrun test passes its own short one.
    platform::PackageResult build(std::chrono::seconds limit = 120s) const {
        return platform::build_package(temp, kStaged, package(), limit, "morva95 journal data");
    }
};

// The full round trip: build over an earlier package, compare the listing and the stated size with
// the staged files, then read the package into a folder that already holds older copies.
TEST(PackageBuild, HoldsExactlyTheStagedFilesAndReadsBackIntoAFolder) {
    Program p;
    write_bytes(p.package(), "an earlier package");
    const auto built = p.build();
    ASSERT_TRUE(built.ok()) << built.error;
    // Compares the order as well: the result lists the files as they were asked for.
    EXPECT_EQ(built.files, kStaged);
    // The package must be alone in its folder, so neither a partial file nor a working copy may
    // stay beside it.
    EXPECT_EQ(entries(p.sending), (std::set<std::string>{"wdataa.exe"}));
    const std::string package = read_bytes(p.package());
    EXPECT_EQ(tar_listing(package, p.scratch.path()),
              (std::set<std::string>(kStaged.begin(), kStaged.end())));
    // The size stated in the header has to equal the bytes that really follow it.
    EXPECT_EQ(std::to_string(package.size() - payload_offset(package)),
              header_value(package, "filesizes"));

    // Earlier copies of the awaited names go, in any letter case, even one
    // this package does not hold; other files stay.
    write_bytes(p.received / "TSFDBF4A.DBF", "an earlier import");
    write_bytes(p.received / "tsfdbf9.dbf", "an earlier import");
    write_bytes(p.received / "keep.txt", "the user's");
    // One name more than the package holds. Reading must still succeed, because the list says what
    // may arrive and not what has to.
    std::vector<std::string> expected = kStaged;
    expected.push_back("tsfdbf9.dbf");
    const auto read = platform::read_package(p.package(), expected, p.received);
    ASSERT_TRUE(read.ok()) << read.error;
    // Compared as sets, since the order in which members are read back is not part of what is
    // tested. The awaited but absent tsfdbf9.dbf must not be reported.
    EXPECT_EQ(std::set<std::string>(read.files.begin(), read.files.end()),
              (std::set<std::string>(kStaged.begin(), kStaged.end())));
    // The upper-case TSFDBF4A.DBF has to be gone. On a file system that tells case apart it would
    // otherwise stand beside the new tsfdbf4a.dbf as a second, stale table.
    EXPECT_EQ(entries(p.received),
              (std::set<std::string>{"keep.txt", "tlconfig.dbf", "tsfdbf4a.dbf", "tsfdbf4a.fpt"}));
    for (const auto& name : kStaged)
        EXPECT_EQ(read_bytes(p.received / name), read_bytes(p.temp / name)) << name;
    EXPECT_EQ(read_bytes(p.received / "keep.txt"), "the user's");
}

// Each case breaks one rule for names or label and expects its own error text, so a refusal for
// another reason fails the test.
TEST(PackageBuild, RefusesWhatItCannotPackExactlyAndWritesNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string label;
        const char* error;
    };
    // The second case differs only in letter case, which shows that names are compared without
    // regard to it. The label case holds quotes and a command, which must be refused rather than
    // passed on.
    const std::vector<Case> cases = {
        {"a path", {"tsfdbf4a.dbf", "../tsfdbf9.dbf"}, "label", "not a plain file name"},
        {"a name twice", {"tsfdbf4a.dbf", "TSFDBF4A.DBF"}, "label", "named twice"},
        {"a missing file", {"tsfdbf4a.dbf", "tsfdbf5.dbf"}, "label", "missing"},
        {"no files", {}, "label", "no files"},
        {"a label that is script", kStaged, "x\"; touch ../hacked; \"", "label"},
    };
    for (const Case& c : cases) {
        // A fresh program folder for each case, so that a file written by one cannot be blamed on
        // the next.
        Program p;
        const auto r = platform::build_package(p.temp, c.names, p.package(), 60s, c.label);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
        EXPECT_TRUE(entries(p.sending).empty()) << c.what;
    }
}

// Points the system's scratch folder (TMPDIR) at `folder` while it lives.
class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& folder) {
        fs::create_directories(folder);
        // The text is copied at once, because the pointer from getenv may no longer hold once
        // setenv changes the variable.
        if (const char* now = std::getenv("TMPDIR")) before_ = now;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    // An optional tells "was not set" from "was set to an empty text", so the variable is removed
    // again only in the first case.
    ~ScratchFolder() {
        if (before_)
            ::setenv("TMPDIR", before_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> before_;
};

// A stand-in for the builder: a script that gets the builder's arguments.
class FakeBuilder {
public:
    // Writes the script, makes it executable and installs it as the builder. The body can use
    // $out: with ten arguments the eval line reads out=${8}, the third from the end.
    FakeBuilder(const fs::path& folder, const std::string& body) : file_(folder / "builder.sh") {
        // The output file is the third argument from the end.
        write_bytes(file_, "#!/bin/sh\neval \"out=\\${$(($# - 2))}\"\n" + body + "\n");
        fs::permissions(file_, fs::perms::owner_all);
        before_ = platform::set_package_builder(file_);
    }
    // The builder is a setting shared by the whole process, so the earlier one is put back for the
    // tests that follow.
    ~FakeBuilder() { platform::set_package_builder(before_); }

private:
    fs::path file_;
    fs::path before_;
};

// Five ways for the builder to let the build down. In each the error must say what happened, the
// earlier package must survive byte for byte, and nothing may stay in the scratch folder.
TEST(PackageBuild, ABuilderThatFailsOrOverrunsIsReportedAndLeavesNoPackage) {
    struct Case {
        const char* what;
        std::string body;  // empty: no builder program at all
        const char* error;
    };
    const std::vector<Case> cases = {
        {"overrun", "printf half > \"$out\"; printf x > \"$TMPDIR/mkself$$\"; sleep 30",
         "did not end within 1 seconds"},
        {"failure", "printf half > \"$out\"; echo 'no room' >&2; exit 3", "exit status 3: no room"},
        {"junk", "printf 'not a package' > \"$out\"", "not sound"},
        {"no output", "exit 0", "not sound"},
        {"missing", "", "cannot start"},
    };
    for (const Case& c : cases) {
        // Created before TMPDIR is redirected, so the test's own folder lies in the usual place
        // and tmp holds only what the build leaves there.
        Program p;
        write_bytes(p.package(), "an earlier package");
        const fs::path bin = p.scratch.path() / "bin";
        fs::create_directories(bin);
        // Left empty in the "missing" case, where a path without a program is installed instead
        // and has to be put back by hand below.
        std::optional<FakeBuilder> fake;
        fs::path before;
        if (!c.body.empty())
            fake.emplace(bin, c.body);
        else
            before = platform::set_package_builder(bin / "no-such-builder");
        const fs::path tmp = p.scratch.path() / "tmp";
        // Built in place, as a temporary would change TMPDIR on its own account and restore it
        // when it is destroyed.
        std::optional<ScratchFolder> scratch(std::in_place, tmp);
        const auto start = std::chrono::steady_clock::now();
        const auto r = p.build(1s);
        // TMPDIR is restored right after the build, before any check runs.
        scratch.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        if (c.body.empty()) platform::set_package_builder(before);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
        EXPECT_TRUE(r.files.empty()) << c.what;
        // The overrunning script sleeps for 30 seconds, so staying below 15 shows that the 1
        // second limit ended it, with room for a slow machine.
        EXPECT_LT(took, 15s) << c.what;  // the overrun is stopped, not awaited
        EXPECT_EQ(entries(p.sending), (std::set<std::string>{"wdataa.exe"})) << c.what;
        EXPECT_EQ(read_bytes(p.package()), "an earlier package") << c.what;
        // The private folder and the builder's scratch files are gone.
        EXPECT_TRUE(entries(tmp).empty()) << c.what;
    }
}

// Takes one good package and spoils one thing in each case. Cases about members go through
// spliced(), so size and checksums are right and the refusal has to come from looking at the
// members.
TEST(PackageRead, RefusesABadPackageAndWritesNothing) {
    Program p;
    const auto built = p.build();
    ASSERT_TRUE(built.ok()) << built.error;
    const std::string good = read_bytes(p.package());
    const fs::path work = p.scratch.path();
    const std::string outside = (work / "outside").string();
    using testsupport::make_archive;
    const std::string plain = make_archive("tar.gz", {{"tsfdbf4a.dbf", "new table"}});
    struct Case {
        const char* what;
        std::string package;
        const char* error;
    };
    // One bit changes 40 bytes into the payload while the length stays the same, so the size check
    // passes and the CRC is what must notice.
    std::string flipped = good;
    flipped[payload_offset(good) + 40] ^= 0x20;
    const std::vector<Case> cases = {
        {"../x",
         spliced(good, make_archive("tar.gz", {{"tsfdbf4a.dbf", "t"}, {"../tlconfig.dbf", "x"}}),
                 work),
         "path of its own"},
        {"absolute", spliced(good, make_archive("tar.gz", {{outside, "x"}}), work),
         "path of its own"},
        {"symbolic link",
         spliced(good, make_archive("tar.gz", {{"tsfdbf4a.dbf", "", outside}}), work),
         "not a plain file"},
        {"hard link", spliced(good, hard_link_archive("tsfdbf4a.dbf", "tlconfig.dbf"), work),
         "not a plain file"},
        {"foreign name",
         spliced(good, make_archive("tar.gz", {{"tsfdbf4a.dbf", "t"}, {"autorun.sh", "x"}}), work),
         "not one of its files"},
        {"twice",
         spliced(good, make_archive("tar.gz", {{"tsfdbf4a.dbf", "t"}, {"TSFDBF4A.dbf", "u"}}),
                 work),
         "twice"},
        {"empty payload", spliced(good, make_archive("tar.gz", {}), work), "none of its files"},
        {"not an archive", spliced(good, "MZ a program", work), "not a packed archive"},
        {"flipped byte", flipped, "CRC does not match"},
        {"wrong MD5", with_header_value(spliced(good, plain, work), "MD5", std::string(32, 'a')),
         "MD5 checksum does not match"},
        {"wrong SHA256", with_header_value(spliced(good, plain, work), "SHA", std::string(64, 'b')),
         "SHA256 checksum does not match"},
        {"no checksum",
         with_header_value(with_header_value(with_header_value(spliced(good, plain, work), "CRCsum",
                                                               "0000000000"),
                                             "MD5", std::string(32, '0')),
                           "SHA", ""),
         "no checksum"},
        {"cut short", good.substr(0, good.size() - 10), "size does not match"},
        {"trailing bytes", good + "more", "size does not match"},
        {"no header", plain, "does not begin with a header"},
    };
    // An earlier copy under a name that several bad packages hold. It must keep its content, which
    // shows that old files are not cleared away until the whole package has been checked.
    write_bytes(p.received / "tsfdbf4a.dbf", "the earlier import");
    for (const Case& c : cases) {
        write_bytes(work / "bad.exe", c.package);
        const auto r = platform::read_package(work / "bad.exe", kStaged, p.received);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
        EXPECT_TRUE(r.files.empty()) << c.what;
        EXPECT_EQ(entries(p.received), (std::set<std::string>{"tsfdbf4a.dbf"})) << c.what;
        EXPECT_EQ(read_bytes(p.received / "tsfdbf4a.dbf"), "the earlier import") << c.what;
        // The absolute member names this path, and the symbolic link points to it, so it must not
        // come into being.
        EXPECT_FALSE(fs::exists(outside)) << c.what;
        EXPECT_FALSE(fs::exists(work / "tlconfig.dbf")) << c.what;
    }
    // The splicing itself keeps a package sound: the same steps with a
    // plain payload read back.
    write_bytes(work / "spliced.exe", spliced(good, plain, work));
    // The package holds one of the three awaited names, which is enough for a successful read.
    const auto r = platform::read_package(work / "spliced.exe", kStaged, p.received);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(read_bytes(p.received / "tsfdbf4a.dbf"), "new table");
}

// First proves that the start-up command works when the package is run, then that reading the
// package leaves the command alone. Without the first half a broken fixture would pass unnoticed.
TEST(PackageRead, NeverRunsThePackagesStartUpCommand) {
    Program p;
    const fs::path work = p.scratch.path();
    const fs::path marker = work / "marker";
    const fs::path package = work / "wdataa.exe";
    // A package whose start-up command, were it run, would leave a marker.
    testsupport::run_checked({"makeself", "--quiet", "--nox11", "--noprogress", "--sha256",
                              p.temp.string(), package.string(), "label", "touch",
                              marker.string()});
    // Run as a program, it does leave one.
    const fs::path run_copy = work / "run-copy.exe";
    // The copy is what gets run, so the file read below is still exactly as it was built.
    fs::copy_file(package, run_copy);
    const fs::path tmp = work / "tmp";
    fs::create_directories(tmp);
    // TMPDIR keeps whatever the running package unpacks inside the test's own folder.
    testsupport::run_checked({"env", "TMPDIR=" + tmp.string(), "sh", run_copy.string()});
    ASSERT_TRUE(fs::exists(marker)) << "the fixture's start-up command does not work";
    // Removed so that a marker found at the end could only come from read_package.
    fs::remove(marker);

    std::vector<std::string> expected = kStaged;
    // This package was made from the whole temp folder, so it also holds the two files outside
    // kStaged. Names that are not awaited are refused, so both have to be listed: three and two
    // give the 5 files expected below.
    expected.insert(expected.end(), {"tsfdbf9.dbf", "notes.txt"});
    const auto r = platform::read_package(package, expected, p.received);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.files.size(), 5u);
    EXPECT_EQ(read_bytes(p.received / "tlconfig.dbf"), "manifest");
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
