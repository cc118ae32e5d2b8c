// Feeds arbitrary bytes to the table and memo readers (and a few writes).
// Input: two bytes giving the length of the .dbf part (little-endian), the
// .dbf bytes, then the .fpt bytes. Damage must end in xbase::Error, never in
// a crash, a hang or a read out of bounds.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "seed_corpus.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// The process id follows this prefix in the folder name; the cleanup below reads it back from
// there.
constexpr const char* kPrefix = "morva-fuzz-tables-";

// A working folder per fuzzing process. The fuzzer may end without running
// exit handlers, so folders of processes that are gone are removed here.
const fs::path& work_dir() {
    // The initializer runs once per process, so the sweep of old folders happens on the first call
    // only.
    static const fs::path dir = [] {
        std::error_code ec;
        const fs::path tmp = fs::temp_directory_path();
        // With the error code, a temp folder that cannot be listed yields an empty loop instead of
        // an exception.
        for (const auto& e : fs::directory_iterator(tmp, ec)) {
            std::string n = e.path().filename().string();
            if (n.rfind(kPrefix, 0) != 0) continue;
            long pid = std::atol(n.c_str() + std::strlen(kPrefix));
            // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves
            // it is gone; EPERM means it runs under another user, so its folder stays. A name
            // without a number gives 0 from atol, which kill would take as the caller's own
            // process group, hence the test for a positive id.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                fs::remove_all(e.path(), ec);
        }
        fs::path d = tmp / (kPrefix + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void put(const fs::path& p, const std::string& bytes) {
    // Truncation matters because each input reuses the same two file names.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing gives an empty string, so a seed table without a memo file packs with an
// empty .fpt part.
std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void read_everything(xbase::Table& t) {
    for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
        t.go(r);
        (void)t.deleted();
        for (std::size_t i = 0; i < t.fields().size(); ++i) {
            (void)t.str(static_cast<int>(i));
            (void)t.num(static_cast<int>(i));
            if (t.field(static_cast<int>(i)).type == 'L') (void)t.logical(static_cast<int>(i));
        }
    }
    // The first loop reaches records by number; this one covers stepping backwards and ends only
    // when bof() is reached.
    for (t.go_bottom(); !t.bof(); t.skip(-1)) {
    }
    (void)t.structure();
}

// Small valid tables as the first corpus: the fuzzer mutates from there.
void write_seeds(const fs::path& corpus) {
    const fs::path dir = work_dir() / "seeds";
    fs::create_directories(dir);
    auto pack_seed = [&](const std::string& name) {
        std::string dbf = get(dir / (name + ".dbf")), fpt = get(dir / (name + ".fpt"));
        std::string seed;
        // The low byte goes first: a .dbf of 600 bytes is stored as 0x58, 0x02. Two bytes limit
        // that part to 65535 bytes.
        seed.push_back(static_cast<char>(dbf.size() & 0xFF));
        seed.push_back(static_cast<char>(dbf.size() >> 8));
        put(corpus / ("seed-" + name), seed + dbf + fpt);
    };
    using xbase::Table;
    Table::create(
        dir / "memo.dbf",
        {{"name", 'C', 10, 0}, {"amt", 'N', 8, 2}, {"note", 'M', 4, 0}, {"pic", 'G', 4, 0}});
    {
        // The block closes the table before pack_seed reads its files.
        auto t = Table::open(dir / "memo.dbf", xbase::OpenMode::exclusive);
        for (int i = 0; i < 3; ++i) {
            t->append_blank();
            t->replace("name", "row" + std::to_string(i));
            t->replace("amt", i * 1.5 - 2);
            // The notes are 40, 70 and 100 bytes long, and the middle record is deleted once it is
            // filled, so the seed holds live and deleted rows.
            t->replace("note", std::string(static_cast<std::size_t>(40 + 30 * i), 'm'));
            if (i == 1) t->remove();
        }
        // The explicit length keeps the zero byte inside the literal, where a plain C string would
        // end.
        t->replace("pic", std::string("\x89PNG\0\x1A", 6));
    }
    pack_seed("memo");
    Table::create(dir / "types.dbf", {{"d", 'D', 8, 0},
                                      {"l", 'L', 1, 0},
                                      {"i", 'I', 4, 0},
                                      {"y", 'Y', 8, 4},
                                      {"t", 'T', 8, 0},
                                      {"b", 'B', 8, 2},
                                      {"f", 'F', 10, 3}});
    {
        auto t = Table::open(dir / "types.dbf", xbase::OpenMode::exclusive);
        t->append_blank();
        t->replace("d", "20240131");
        t->replace("l", "T");
        t->replace("i", -5.0);
        t->replace("y", 12.3456);
        t->replace("t", "20030404161311");
        t->replace("b", 2.5);
        t->replace("f", -1.25);
    }
    pack_seed("types");
    Table::create(dir / "empty.dbf", {{"a", 'C', 3, 0}});
    pack_seed("empty");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzseed::seed_empty_corpus(*argc, *argv, write_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    // An input shorter than two bytes has no length field: n is 0, the .dbf is empty and the whole
    // input becomes the memo file.
    std::size_t n = in.size() >= 2
                        ? (static_cast<unsigned char>(in[0]) |
                           static_cast<std::size_t>(static_cast<unsigned char>(in[1])) << 8)
                        : 0;
    std::string body = in.size() >= 2 ? in.substr(2) : in;
    // A length beyond the input is cut back: 65535 over a body of 10 bytes puts all 10 in the .dbf
    // and none in the .fpt.
    if (n > body.size()) n = body.size();
    const fs::path dbf = work_dir() / "t.dbf";
    put(dbf, body.substr(0, n));
    put(work_dir() / "t.fpt", body.substr(n));
    // Stays 0 when the open throws, so such a file still goes through the write pass.
    std::uint32_t count = 0;
    try {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::shared);
        count = t->record_count();
        read_everything(*t);
    } catch (const xbase::Error&) {
        // A damaged file: the expected outcome for most inputs.
    }
    // Bounds the cost of the write pass, which packs the table and reads it all again.
    if (count > 64) return 0;
    try {
        auto t = xbase::Table::open(dbf, xbase::OpenMode::exclusive);
        t->append_blank();
        for (std::size_t i = 0; i < t->fields().size(); ++i) {
            char type = t->field(static_cast<int>(i)).type;
            if (type == 'M' || type == 'G') t->replace(static_cast<int>(i), "fuzz memo");
            if (type == 'N') t->replace(static_cast<int>(i), 1.5);
        }
        // The append ensures that record 1 exists. On a table that had no records it is the new
        // one, so pack leaves an empty table for the last read.
        t->go(1);
        t->remove();
        t->pack();
        read_everything(*t);
    } catch (const xbase::Error&) {
    }
    return 0;
}
