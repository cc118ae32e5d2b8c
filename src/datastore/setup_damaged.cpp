/*
 * Tells whether a table can be read to its last field, and moves a table with its companions to a
 * time-stamped name in the same folder. The check works on a scratch copy: it tests the row marks
 * in the raw bytes, then opens the copy and reads every value. Setting aside renames the table
 * file last and undoes the finished renames if one fails. The two halves share no state; the
 * caller decides when to move a table and passes in the time.
 */
#include "datastore/setup_damaged.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "datastore/setup_context.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/table.h"

namespace datastore {

namespace fs = std::filesystem;

namespace {

// The table header's fields the row check reads (little-endian).
constexpr std::size_t record_count_at = 4;    // 4 bytes
constexpr std::size_t header_length_at = 8;   // 2 bytes
constexpr std::size_t record_length_at = 10;  // 2 bytes
// The fixed part of the header; the field descriptions follow it.
constexpr std::size_t header_fixed = 32;

// Starts at the highest byte: 0x21 0x01 gives 0x01, then 0x0121, which is 289. Four bytes are the
// most an unsigned of 32 bits holds.
unsigned le(const unsigned char* p, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Every row begins with its deletion mark; anything else there is a row
// written over by something that was no row.
bool row_marks_whole(const fs::path& dbf) {
    std::ifstream in(dbf, std::ios::binary);
    unsigned char h[header_fixed];
    // A file shorter than the fixed header fails here.
    if (!in.read(reinterpret_cast<char*>(h), header_fixed)) return false;
    const unsigned count = le(h + record_count_at, 4);
    const unsigned header = le(h + header_length_at, 2);
    const unsigned length = le(h + record_length_at, 2);
    // With a length of zero the loop would look at the same byte for every row.
    if (length == 0) return false;
    for (unsigned r = 0; r < count; ++r) {
        // With a header of 296 and rows of 50 bytes, row 2 starts at 396. The casts come before
        // the multiplication so that a large table does not wrap in 32 bits. Past the end of the
        // file get returns EOF, which is neither mark, so a table cut short fails too.
        in.seekg(static_cast<std::streamoff>(header) + static_cast<std::streamoff>(r) * length);
        const int mark = in.get();
        if (mark != ' ' && mark != '*') return false;
    }
    return true;
}

// A folder of its own for the copy that is read.
class ScratchCopy {
public:
    ScratchCopy() {
        std::random_device rd;
        folder_ = fs::temp_directory_path() /
                  ("morva-check-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(folder_);
    }
    ~ScratchCopy() {
        // The error code keeps the destructor from throwing while another error may be on its way
        // out.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// Makes the renames in the folder last through a crash. A folder that cannot be opened is passed
// over, as the renames themselves are already done.
void sync_folder(const fs::path& folder) {
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    xbase::io::sync(d);
    ::close(d);
}

void move(const fs::path& from, const fs::path& to) {
    if (xbase::io::rename(from.c_str(), to.c_str()) != 0)
        throw fs::filesystem_error("set aside", from, to,
                                   std::error_code(errno, std::generic_category()));
}

}  // namespace

bool table_reads_whole(const fs::path& dbf) {
    std::error_code ec;
    if (!fs::is_regular_file(dbf, ec)) return false;
    try {
        // Declared before the table, so the table is closed before its folder is removed. Working
        // on a copy keeps the exclusive open off the real file, and no index is copied, so its
        // state plays no part.
        ScratchCopy scratch;
        const fs::path copy = scratch.folder() / "t.dbf";
        fs::copy_file(dbf, copy);
        const fs::path memo = memo_of(dbf);
        // Both copies share the stem t, so the memo file is found beside the table. If there is
        // none, a table with memo fields fails at the open with memo_missing.
        if (fs::is_regular_file(memo, ec)) fs::copy_file(memo, scratch.folder() / "t.fpt");
        if (!row_marks_whole(copy)) return false;
        auto t = xbase::Table::open(copy, xbase::OpenMode::exclusive);
        const int fields = static_cast<int>(t->fields().size());
        for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
            t->go(r);
            // The values are thrown away; reading them is what brings out an error in a row or
            // memo.
            for (int f = 0; f < fields; ++f) (void)t->str(f);
        }
        return true;
    } catch (const xbase::Error& e) {
        // These three codes speak of the table itself. Other errors, such as a failed copy, say
        // nothing about it and go to the caller instead of counting as false.
        if (e.code() == xbase::errc::damaged || e.code() == xbase::errc::not_a_table ||
            e.code() == xbase::errc::memo_missing)
            return false;
        throw;
    }
}

std::string damaged_name(std::string_view name, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    // Local time to the second: two calls for one name within the same second give the same
    // result, which set_table_aside then refuses.
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return std::string(name) + "_damaged_" + stamp;
}

fs::path set_table_aside(const fs::path& folder, std::string_view name, std::time_t when) {
    const std::string aside = damaged_name(name, when);
    const fs::path dbf = xbase::find_nocase(folder, std::string(name) + ".dbf");
    // The table file is listed without a test, so a missing one makes its rename fail and the
    // companions are put back.
    std::vector<std::pair<fs::path, fs::path>> moves{{dbf, folder / (aside + ".dbf")}};
    std::error_code ec;
    for (const char* ext : {".fpt", ".cdx"}) {
        const fs::path companion = xbase::find_nocase(folder, std::string(name) + ext);
        if (fs::is_regular_file(companion, ec))
            moves.emplace_back(companion, folder / (aside + ext));
    }
    // The table file last: until it has moved, the folder still holds the
    // table under its own name, whole or as it was found.
    std::vector<std::pair<fs::path, fs::path>> order(moves.rbegin(), moves.rend());
    std::vector<std::pair<fs::path, fs::path>> done;
    try {
        for (const auto& [from, to] : order) {
            // A rename would silently replace a file already under the new name.
            if (fs::exists(to, ec))
                throw fs::filesystem_error("set aside", from, to,
                                           std::make_error_code(std::errc::file_exists));
            move(from, to);
            done.emplace_back(from, to);
        }
    } catch (...) {
        // Undone in reverse order. A failure here is not reported, since the first error is the
        // one raised.
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            xbase::io::rename(it->second.c_str(), it->first.c_str());
        sync_folder(folder);
        throw;
    }
    sync_folder(folder);
    return folder / (aside + ".dbf");
}

}  // namespace datastore
