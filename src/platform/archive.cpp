#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

#include "platform/paths.h"
#include "xbase/codepage.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

// A member name that names something other than a file of the folder
// itself: a folder part, an absolute path, a drive, "." or "..".
bool has_path(std::string_view name) {
    if (name.find_first_of("/\\:") != std::string_view::npos) return true;
    if (name.find('\0') != std::string_view::npos) return true;
    return name.find_first_not_of(" .") == std::string_view::npos;
}

// A reader for the formats packages come in. A filter the library could
// only serve through an outside program is left out: nothing is run.
Reader make_reader() {
    Reader a(archive_read_new());
    if (!a) return a;
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    for (auto add : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                     archive_read_support_filter_xz}) {
        if (add(a.get()) != ARCHIVE_OK) {
            // ARCHIVE_WARN: only an outside program would do it. The reader
            // keeps what it registered, so a new one is made without it.
            return Reader();
        }
    }
    return a;
}

std::string reader_error(archive* a, const char* what) {
    const char* text = archive_error_string(a);
    return std::string(what) + (text ? std::string(": ") + text : std::string());
}

std::string random_suffix() {
    std::random_device rd;
    return std::to_string(rd()) + std::to_string(rd());
}

struct Pending {
    fs::path temporary;
    std::string name;  // as awaited
};

}  // namespace

UnpackResult unpack_awaited(std::string_view bytes, const fs::path& folder,
                            const std::vector<std::string>& awaited, const UnpackLimits& limits) {
    UnpackResult result;
    std::uint64_t total = 0;  // bytes of the awaited members so far
    // The first limit these unpacked bytes pass, or nullptr.
    auto over = [&](std::uint64_t member) -> const char* {
        if (member > limits.member_bytes) return "a member's size";
        if (total > limits.total_bytes) return "the size of all members";
        if (total > limits.ratio_from &&
            total / std::max<std::uint64_t>(bytes.size(), 1) >= limits.ratio)
            return "the ratio of unpacked to packed bytes";
        return nullptr;
    };
    auto refuse = [&](const std::string& shown, const char* limit) {
        result.error = "the member " + shown + " is over the limit of " + limit;
    };
    std::vector<Pending> pending;
    auto discard = [&] {
        std::error_code ec;
        for (const auto& p : pending) fs::remove(p.temporary, ec);
        pending.clear();
        result.written.clear();
    };

    Reader a = make_reader();
    if (!a) {
        result.error = "the archive reader cannot be made without outside programs";
        return result;
    }
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        result.error = reader_error(a.get(), "not an archive");
        return result;
    }
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            result.error = reader_error(a.get(), "damaged archive");
            discard();
            return result;
        }
        const char* raw = archive_entry_pathname_utf8(entry);
        if (!raw) raw = archive_entry_pathname(entry);
        std::string name = raw ? raw : "";
        const std::string shown = name;
        while (name.starts_with("./")) name.erase(0, 2);
        if (archive_entry_filetype(entry) != AE_IFREG) {
            result.skipped.push_back(shown);
            continue;
        }
        if (has_path(name)) {
            result.refused.push_back(shown);
            continue;
        }
        const auto match = std::find_if(awaited.begin(), awaited.end(), [&](const std::string& w) {
            return xbase::ascii_iequals(w, name);
        });
        if (match == awaited.end()) {
            result.skipped.push_back(shown);
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            result.error = "the member " + shown + " is encrypted";
            discard();
            return result;
        }
        // A name awaited twice: the later member wins, as it would on disk.
        std::erase_if(pending, [&](const Pending& p) {
            if (p.name != *match) return false;
            std::error_code ec;
            fs::remove(p.temporary, ec);
            return true;
        });
        if (archive_entry_size_is_set(entry)) {
            const auto declared =
                static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
            total += declared;
            const char* limit = over(declared);
            total -= declared;
            if (limit) {
                refuse(shown, limit);
                discard();
                return result;
            }
        }
        const fs::path temporary = folder / (".unpack-" + *match + "-" + random_suffix());
        pending.push_back({temporary, *match});
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            result.error = "cannot write " + temporary.string();
            discard();
            return result;
        }
        char buffer[1 << 16];
        std::uint64_t member = 0;
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                result.error = reader_error(a.get(), ("cannot read " + shown).c_str());
                out.close();
                discard();
                return result;
            }
            // Counted before it is written: an entry's size may say less.
            member += static_cast<std::uint64_t>(n);
            total += static_cast<std::uint64_t>(n);
            if (const char* limit = over(member)) {
                refuse(shown, limit);
                out.close();
                discard();
                return result;
            }
            out.write(buffer, n);
        }
        out.close();
        if (!out) {
            result.error = "cannot write " + temporary.string();
            discard();
            return result;
        }
    }
    // The whole archive read: every file goes in place, each by a rename.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        std::error_code ec;
        const fs::path target = join_checked(folder, pending[i].name);
        fs::rename(pending[i].temporary, target, ec);
        if (ec) {
            result.error = "cannot put " + pending[i].name + " in place: " + ec.message();
            // What is in place stays; the rest is dropped.
            for (std::size_t j = i; j < pending.size(); ++j) fs::remove(pending[j].temporary, ec);
            return result;
        }
        result.written.push_back(pending[i].name);
    }
    return result;
}

}  // namespace platform
