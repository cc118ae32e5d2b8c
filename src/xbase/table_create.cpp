// New empty tables: the field list checked and the header written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/file_util.h"
#include "xbase/table_file.h"

namespace xbase {

using namespace tablefile;

namespace {

// Turns a field list into a new table with no rows, replacing what stood under that name. The list
// is first checked and given normalised names, widths and record offsets, then laid out as a
// header in memory, so a refused list touches no file. Only then are the registry mutex and the
// open lock taken, the header written, and the old companion files removed.
std::vector<FieldInfo> checked_fields(const Structure& wanted) {
    if (wanted.empty() || wanted.size() > 255)
        throw Error(errc::invalid_argument, "a table takes 1 to 255 fields");
    std::vector<FieldInfo> out;
    // Offsets start at 1 because byte 0 holds the deletion flag: C 10 followed by N 5 gives
    // offsets 1 and 11.
    int at = 1;
    for (const auto& s : wanted) {
        FieldInfo f;
        if (s.name.empty() || s.name.size() > 10)
            throw Error(errc::invalid_argument,
                        "field name must have 1 to 10 characters: " + s.name);
        for (char c : s.name) {
            bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_';
            if (!ok) throw Error(errc::invalid_argument, "invalid field name: " + s.name);
            f.name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        if (f.name[0] >= '0' && f.name[0] <= '9')
            throw Error(errc::invalid_argument, "invalid field name: " + s.name);
        // Names are compared in upper case, so "Name" and "NAME" clash; find_field would reach
        // only the first of them.
        for (const auto& g : out)
            if (g.name == f.name)
                throw Error(errc::invalid_argument, "field name twice: " + s.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(s.type)));
        f.width = s.width;
        f.decimals = 0;
        switch (f.type) {
            case 'C':
                if (s.width < 1 || s.width > 254)
                    throw Error(errc::invalid_argument, "C width 1..254: " + s.name);
                break;
            case 'N':
            case 'F':
                // Decimals need room for the point and one digit before it: width 5 takes at most
                // 3.
                if (s.width < 1 || s.width > 20 || s.decimals < 0 ||
                    (s.decimals > 0 && s.decimals > s.width - 2))
                    throw Error(errc::invalid_argument, "numeric width or decimals: " + s.name);
                f.decimals = s.decimals;
                break;
            // From here on the type fixes the width and the caller's is ignored; for B, decimals
            // are clamped instead of refused.
            case 'B':
                f.width = 8;
                f.decimals = std::clamp(s.decimals, 0, 18);
                break;
            case 'D':
            case 'Y':
            case 'T':
                f.width = 8;
                break;
            case 'L':
                f.width = 1;
                break;
            case 'I':
            case 'M':
            case 'G':
                f.width = 4;
                break;
            default:
                throw Error(errc::invalid_argument,
                            std::string("field type not supported: ") + s.type);
        }
        f.offset = at;
        at += f.width;
        out.push_back(std::move(f));
    }
    if (at > 65500) throw Error(errc::invalid_argument, "record too long");
    return out;
}

}  // namespace

void TableFile::create(const fs::path& dbf, const Structure& wanted) {
    std::vector<FieldInfo> fields = checked_fields(wanted);
    bool has_memo = std::any_of(fields.begin(), fields.end(),
                                [](const FieldInfo& f) { return f.type == 'M' || f.type == 'G'; });
    const std::size_t n = fields.size();
    // Two fields give 32 + 64 + 1 + 263 = 360 bytes.
    const std::size_t hl = 32 + 32 * n + 1 + 263;
    std::size_t rl = 1;
    for (const auto& f : fields) rl += static_cast<std::size_t>(f.width);

    // The extra byte holds the end-of-file mark, right where the first row will go. Bytes left
    // zero count too: 4 to 7 are the row count.
    std::vector<unsigned char> h(hl + 1, 0);
    h[0] = 0x30;
    header_date(h.data() + 1);
    put_le16(h.data() + 8, static_cast<std::uint16_t>(hl));
    put_le16(h.data() + 10, static_cast<std::uint16_t>(rl));
    h[28] = has_memo ? 0x02 : 0x00;
    h[29] = 0x79;  // CP949
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* d = h.data() + 32 + 32 * i;
        // At most 10 of the 11 name bytes are filled, so a zero ends the name for read_header.
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = static_cast<unsigned char>(fields[i].type);
        put_le32(d + 12, static_cast<std::uint32_t>(fields[i].offset));
        d[16] = static_cast<unsigned char>(fields[i].width);
        d[17] = static_cast<unsigned char>(fields[i].decimals);
    }
    h[32 + 32 * n] = 0x0D;
    h[hl] = 0x1A;

    auto& reg = registry();
    // Held to the end, so acquire cannot open the table in this process meanwhile; it is recursive
    // because open_in_process locks it again.
    std::lock_guard<std::recursive_mutex> g(reg.mu);
    if (open_in_process(dbf)) fail(errc::file_in_use, "File is in use", dbf);
    // Opened without O_TRUNC: a table that another process has open must keep its contents until
    // the lock is won.
    int fd = ::open(dbf.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fail_errno(errc::file_create, "Cannot create the table", dbf);
    if (!set_lock(fd, F_WRLCK, kLockOpen, false)) {
        ::close(fd);
        fail(errc::file_in_use, "File is in use", dbf);
    }
    try {
        if (io::truncate(fd, 0) != 0) fail_errno(errc::file_create, "Cannot create the table", dbf);
        pwrite_fd(fd, h.data(), h.size(), 0);
        std::error_code ec;
        // A leftover .packed file would make the next writable open rename it over this new table
        // as a finished pack.
        fs::remove(with_suffix(dbf, ".pack"), ec);
        fs::remove(with_suffix(dbf, ".packed"), ec);
        fs::path old_memo = find_companion(dbf, ".fpt");
        fs::remove(old_memo, ec);
        fs::remove(with_suffix(old_memo, ".pack"), ec);
        fs::remove(find_companion(dbf, ".cdx"), ec);
        // Made even though no memo exists yet, since open_files refuses a table with memo fields
        // whose .fpt is missing.
        if (has_memo) MemoFile::create(companion_name(dbf, ".fpt"));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

}  // namespace xbase
