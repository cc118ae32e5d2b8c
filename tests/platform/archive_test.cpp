// Unpacking a package: only the awaited plain names are written, into the
// one folder, whatever the members' paths try; a damaged archive writes
// nothing and leaves no scratch file behind.

#include "platform/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/loopback.h"
#include "test_folders.h"

namespace {

namespace fs = std::filesystem;
using platform_test::read_bytes;
using platform_test::TempFolder;
using platform_test::write_bytes;
using testsupport::ArchiveMember;

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.insert(fs::relative(e.path(), folder).generic_string());
    return out;
}

class Unpack : public ::testing::TestWithParam<const char*> {};

// Every way a member can try to leave the folder or smuggle a file in,
// beside the two awaited ones.
TEST_P(Unpack, WritesOnlyTheAwaitedPlainNamesInsideTheFolder) {
    TempFolder scratch;
    const fs::path temp = scratch.path() / "program" / "temp";
    fs::create_directories(temp);
    const fs::path outside = scratch.path() / "outside";
    const std::vector<ArchiveMember> members = {
        {"tsfdbf5.dbf", "table bytes"},
        {"./TSFDBF5.FPT", "memo bytes"},  // "./" and another letter case: still plain
        {"../x", "escaped"},
        {"../../outside", "escaped"},
        {outside.string(), "absolute"},
        {"sub/tsfdbf9.dbf", "in a folder"},
        {"c:tsfdbf9.fpt", "with a drive"},
        {"..", "dots"},
        {"readme.txt", "not awaited"},
        {"tsfdbf9.dbf", "", "../outside"},  // a link, under an awaited name
    };
    const std::string bytes = testsupport::make_archive(GetParam(), members);
    const auto r = platform::unpack_awaited(
        bytes, temp, {"tsfdbf5.dbf", "tsfdbf5.fpt", "tsfdbf9.dbf", "tsfdbf9.fpt"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.written, (std::vector<std::string>{"tsfdbf5.dbf", "tsfdbf5.fpt"}));
    EXPECT_EQ(std::set<std::string>(r.refused.begin(), r.refused.end()),
              (std::set<std::string>{"../x", "../../outside", outside.string(), "sub/tsfdbf9.dbf",
                                     "c:tsfdbf9.fpt", ".."}));
    EXPECT_EQ(read_bytes(temp / "tsfdbf5.dbf"), "table bytes");
    EXPECT_EQ(read_bytes(temp / "tsfdbf5.fpt"), "memo bytes");
    // Nothing else anywhere: not beside the folder, not above it, no link.
    EXPECT_EQ(entries(scratch.path()),
              (std::set<std::string>{"program", "program/temp", "program/temp/tsfdbf5.dbf",
                                     "program/temp/tsfdbf5.fpt"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, Unpack, ::testing::Values("zip", "tar.gz"));

TEST(UnpackFailure, ADamagedOrForeignArchiveWritesNothingAndKeepsWhatWasThere) {
    TempFolder scratch;
    write_bytes(scratch.path() / "tsfdbf5.dbf", "old");
    std::string whole = testsupport::make_archive(
        "tar.gz", {{"tsfdbf5.dbf", std::string(200000, 'n')}, {"tsfdbf5.fpt", "memo"}});
    for (const std::string& bytes :
         {whole.substr(0, whole.size() / 2), std::string("MZ this is a program, not a package"),
          std::string()}) {
        const auto r =
            platform::unpack_awaited(bytes, scratch.path(), {"tsfdbf5.dbf", "tsfdbf5.fpt"});
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.written.empty());
        EXPECT_EQ(entries(scratch.path()), std::set<std::string>{"tsfdbf5.dbf"});
        EXPECT_EQ(read_bytes(scratch.path() / "tsfdbf5.dbf"), "old");
    }
}

TEST(UnpackReplace, AFileOfTheSameNameInAnotherCaseIsReplacedNotDoubled) {
    TempFolder scratch;
    write_bytes(scratch.path() / "ADPOSDDD.DBF", "old");
    const auto r =
        platform::unpack_awaited(testsupport::make_archive("zip", {{"adposddd.dbf", "new"}}),
                                 scratch.path(), {"posddds.dbf", "adposddd.dbf"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(entries(scratch.path()), std::set<std::string>{"ADPOSDDD.DBF"});
    EXPECT_EQ(read_bytes(scratch.path() / "ADPOSDDD.DBF"), "new");
}

// A member over a limit, by its entry's size or by what it unpacks to,
// writes nothing: not the member, not the ones before it, no scratch file.
struct LimitCase {
    const char* what;
    const char* format;
    std::vector<std::size_t> zeros;  // members tsfdbf5.dbf, tsfdbf5.fpt of so many zero bytes
    platform::UnpackLimits limits;
    const char* refused;  // the limit named, or nullptr: unpacked
};

platform::UnpackLimits limits(std::uint64_t member, std::uint64_t total, std::uint64_t ratio,
                              std::uint64_t ratio_from) {
    return {member, total, ratio, ratio_from};
}

class UnpackLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(UnpackLimit, RefusesWholeOrUnpacks) {
    const LimitCase& c = GetParam();
    TempFolder scratch;
    write_bytes(scratch.path() / "tsfdbf5.dbf", "old");
    std::vector<ArchiveMember> members;
    const char* names[] = {"tsfdbf5.fpt", "tsfdbf5.dbf"};
    for (std::size_t i = 0; i < c.zeros.size(); ++i)
        members.push_back({names[i], std::string(c.zeros[i], '\0')});
    const std::string bytes = testsupport::make_archive(c.format, members);
    const auto r =
        platform::unpack_awaited(bytes, scratch.path(), {"tsfdbf5.dbf", "tsfdbf5.fpt"}, c.limits);
    if (!c.refused) {
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(fs::file_size(scratch.path() / "tsfdbf5.dbf"), c.zeros.back());
        return;
    }
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(c.refused), std::string::npos) << r.error;
    EXPECT_TRUE(r.written.empty());
    EXPECT_EQ(entries(scratch.path()), std::set<std::string>{"tsfdbf5.dbf"});
    EXPECT_EQ(read_bytes(scratch.path() / "tsfdbf5.dbf"), "old");
}

constexpr std::size_t MiB = std::size_t{1} << 20;
constexpr std::uint64_t big = std::uint64_t{1} << 40;

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackLimit,
    ::testing::Values(
        // tar gives the member's size in its entry: refused before a byte is written.
        LimitCase{"entry", "tar.gz", {2 * MiB}, limits(MiB, big, big, big), "a member's size"},
        // The bytes counted while unpacking stop it as well.
        LimitCase{"counted", "zip", {2 * MiB}, limits(MiB, big, big, big), "a member's size"},
        LimitCase{"total",
                  "zip",
                  {600 << 10, 600 << 10},
                  limits(MiB, MiB, big, big),
                  "the size of all members"},
        LimitCase{"ratio",
                  "tar.gz",
                  {2 * MiB},
                  limits(big, big, 100, 64 << 10),
                  "the ratio of unpacked to packed bytes"},
        // A few kilobytes holding megabytes of zeros, under the limits a
        // package is unpacked with.
        LimitCase{"bomb", "zip", {24 * MiB}, {}, "the ratio of unpacked to packed bytes"},
        LimitCase{"within", "zip", {100, MiB}, limits(MiB, 2 * MiB, big, big), nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
