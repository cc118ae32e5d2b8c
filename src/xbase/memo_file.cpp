// The .fpt memo file: blocks of a fixed size, each memo a header (type,
// length) and its bytes; new memos go at the end of the file.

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

// A request for writing that is refused on permission grounds falls back to a read-only open.
// writable_ then records what was obtained, and write() and truncate() test it before they touch
// the file.
MemoFile::MemoFile(const fs::path& path, bool writable) : path_(path), writable_(writable) {
    fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0 && writable && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable_ = false;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) fail_errno(errc::memo_missing, "memo file cannot be opened", path);
    unsigned char h[8];
    // The destructor does not run for an object whose constructor throws, so the descriptor has to
    // be closed here.
    try {
        if (pread_full(fd_, h, 8, 0) < 8 || fd_size(fd_) < 512)
            fail(errc::damaged, "memo file header is short", path);
        // The block size is stored big-endian in bytes 6 and 7: 0x00 0x40 gives 64. Zero is
        // refused because write() and fully_referenced() divide by it.
        block_size_ = std::uint32_t(h[6]) << 8 | h[7];
        if (block_size_ == 0) fail(errc::damaged, "memo file has block size 0", path);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

MemoFile::~MemoFile() {
    if (fd_ >= 0) ::close(fd_);
}

void MemoFile::create(const fs::path& path, std::uint32_t block_size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail_errno(errc::file_create, "memo file cannot be created", path);
    unsigned char h[512] = {};
    // The next free block is the first one wholly after the 512-byte header: 8 for a block size of
    // 64, 1 for a block size of 1000.
    put_be32(h, (512 + block_size - 1) / block_size);
    h[6] = static_cast<unsigned char>(block_size >> 8);
    h[7] = static_cast<unsigned char>(block_size);
    try {
        pwrite_fd(fd, h, sizeof h, 0);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::uint64_t MemoFile::file_size() { return fd_size(fd_); }

// Block 0 stands for "no memo" and gives an empty string with type 1. Other numbers are checked
// against the file size before they are followed.
std::string MemoFile::read(std::uint32_t block, std::uint32_t* type) {
    if (type) *type = 1;
    if (block == 0) return {};
    std::uint64_t off = std::uint64_t(block) * block_size_;
    std::uint64_t size = file_size();
    // An offset below 512 would point into the header: block 3 of 64 bytes is offset 192. Passing
    // this test also keeps size - off - 8 below from wrapping around.
    if (off < 512 || off + 8 > size) fail(errc::damaged, "memo pointer past the end", path_);
    unsigned char h[8];
    if (pread_full(fd_, h, 8, off) < 8) fail(errc::damaged, "memo block is short", path_);
    std::uint32_t len = be32(h + 4);
    // The stored length is checked before it sizes the string, so a damaged length cannot ask for
    // up to 4 GB.
    if (len > size - off - 8) fail(errc::damaged, "memo longer than its file", path_);
    if (type) *type = be32(h);
    std::string data(len, '\0');
    if (pread_full(fd_, data.data(), len, off + 8) < len)
        fail(errc::damaged, "memo block is short", path_);
    return data;
}

// Returns the block number where the memo now starts, which may differ from old_block, so the
// caller has to store it. Empty data writes nothing and returns 0.
std::uint32_t MemoFile::write(std::uint32_t old_block, std::uint32_t type, std::string_view data) {
    if (!writable_) fail(errc::read_only, "memo file is read-only", path_);
    if (data.empty()) return 0;
    if (data.size() > 0xFFFFFFF0u) throw Error(errc::file_io, "memo too long");
    const std::uint64_t bs = block_size_;
    // Blocks needed for the 8-byte header and the contents, rounded up: 100 bytes in blocks of 64
    // give (108 + 63) / 64 = 2.
    const std::uint64_t need = (8 + data.size() + bs - 1) / bs;
    std::uint64_t size = file_size();
    unsigned char h[8];
    put_be32(h, type);
    put_be32(h + 4, static_cast<std::uint32_t>(data.size()));
    if (old_block != 0) {
        // The old contents' blocks are reused when the new contents fit them.
        std::uint64_t off = std::uint64_t(old_block) * bs;
        unsigned char oh[8];
        if (off >= 512 && off + 8 <= size && pread_full(fd_, oh, 8, off) == 8) {
            std::uint64_t old_len = be32(oh + 4);
            // Room is compared in whole blocks, not bytes. With blocks of 64 an old memo of 50
            // bytes holds one block, so 56 new bytes (64 with the header) still fit, while 57 need
            // two and are appended.
            if (old_len <= size - off - 8 && need <= (8 + old_len + bs - 1) / bs) {
                // One write for header and contents: an interruption leaves
                // the old memo or the new one.
                std::string block(8 + data.size(), '\0');
                std::memcpy(block.data(), h, 8);
                std::memcpy(block.data() + 8, data.data(), data.size());
                pwrite_fd(fd_, block.data(), block.size(), off);
                return old_block;
            }
        }
    }
    // Append at the end of the file, whatever the header's next-free pointer
    // claims: a pointer short of the end must never overwrite stored memos.
    std::uint64_t at = std::max<std::uint64_t>((size + bs - 1) / bs, (512 + bs - 1) / bs);
    if (at + need > 0xFFFFFFFFull)
        throw Error(errc::file_io, "memo file is full: " + path_.string());
    // The memo is padded with zeros to whole blocks, so the file ends on a block boundary, as
    // fully_referenced() requires.
    std::string block(static_cast<std::size_t>(need * bs), '\0');
    std::memcpy(block.data(), h, 8);
    std::memcpy(block.data() + 8, data.data(), data.size());
    // The contents are written before the next-free pointer. If the second write fails, the
    // pointer is merely behind, and the next append goes by the file size anyway.
    pwrite_fd(fd_, block.data(), block.size(), at * bs);
    unsigned char nf[4];
    put_be32(nf, static_cast<std::uint32_t>(at + need));
    pwrite_fd(fd_, nf, 4, 0);
    return static_cast<std::uint32_t>(at);
}

// True only when the given memos fill the file from the header to its end without a gap or
// overlap. The list is taken by value because it is sorted here; a repeated or zero block number
// fails the comparison with next.
bool MemoFile::fully_referenced(std::vector<std::uint32_t> blocks) {
    const std::uint64_t bs = block_size_;
    const std::uint64_t size = file_size();
    if (size % bs != 0) return false;
    unsigned char h[8];
    if (pread_full(fd_, h, 4, 0) < 4 || be32(h) != size / bs) return false;
    std::sort(blocks.begin(), blocks.end());
    std::uint64_t next = (512 + bs - 1) / bs;
    for (std::uint32_t b : blocks) {
        // Each memo must start where the one before ends.
        if (b != next) return false;
        const std::uint64_t off = std::uint64_t(b) * bs;
        if (off + 8 > size || pread_full(fd_, h, 8, off) < 8) return false;
        const std::uint64_t len = be32(h + 4);
        // A length of 0 counts as foreign, since write() does not store empty memos.
        if (len == 0 || len > size - off - 8) return false;
        next = b + (8 + len + bs - 1) / bs;
    }
    // With no blocks given, this holds only for a file that ends right after the header's blocks.
    return next * bs == size;
}

// Keeps the 512 header bytes, and with them the block size, and resets the next-free pointer to
// the first block after them. Block numbers handed out earlier are void afterwards.
void MemoFile::truncate() {
    if (!writable_) fail(errc::read_only, "memo file is read-only", path_);
    if (io::truncate(fd_, 512) != 0)
        fail_errno(errc::file_io, "memo file cannot be emptied", path_);
    unsigned char nf[4];
    put_be32(nf, (512 + block_size_ - 1) / block_size_);
    pwrite_fd(fd_, nf, 4, 0);
}

// Takes ownership of fd, which must be open for writing. block_size_ is not read again, so the new
// file must use the same block size as the old one.
void MemoFile::adopt(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    writable_ = true;
}

}  // namespace xbase
