// Feeds arbitrary bytes to the index reader as a .cdx file and walks every
// tag both ways. Damage must end in xbase::Error, never in a crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "seed_corpus.h"
#include "xbase/cdx.h"
#include "xbase/error.h"

namespace {

const std::vector<xbase::FieldInfo>& fields() {
    static const std::vector<xbase::FieldInfo> f = [] {
        std::vector<xbase::FieldInfo> f(3);
        f[0].name = "NAME";
        f[0].width = 10;
        f[0].offset = 1;
        f[1].name = "AMT";
        f[1].type = 'N';
        f[1].width = 8;
        f[1].offset = 11;
        f[2].name = "CODE";
        f[2].width = 4;
        f[2].offset = 19;
        return f;
    }();
    return f;
}

// Index files this engine writes (0, 3, 40 and 400 rows, two tags, keys
// with shared prefixes, duplicates and trailing blanks) as the first
// corpus: the fuzzer mutates real pages from there.
void write_seeds(const std::filesystem::path& corpus) {
    for (int rows : {0, 3, 40, 400}) {
        std::vector<std::string> records;
        for (int i = 0; i < rows; ++i) {
            char rec[32];
            std::snprintf(rec, sizeof rec, " %-10.10s%8.2f%-4.4s",
                          ("k" + std::to_string(i % 97 * 31 % 1000)).c_str(), i * 0.5,
                          i % 5 == 0 ? "" : std::to_string(i % 13).c_str());
            records.emplace_back(rec, 23);
        }
        std::size_t next = 0;
        std::string image =
            xbase::CdxIndex::build_bytes(fields(), {{"NAME", "NAME"}, {"CODENAME", "CODE+NAME"}},
                                         [&](std::uint32_t& recno, std::string& record) {
                                             if (next >= records.size()) return false;
                                             record = records[next++];
                                             recno = static_cast<std::uint32_t>(next);
                                             return true;
                                         });
        std::ofstream out(corpus / ("seed-" + std::to_string(rows) + "-rows.cdx"),
                          std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzseed::seed_empty_corpus(*argc, *argv, write_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& fields = ::fields();
    try {
        auto idx = xbase::CdxIndex::open_bytes(
            std::string(reinterpret_cast<const char*>(data), size), fields);
        const std::string record = " abc       12.5    k7  ";
        for (const auto& tag : idx->tags()) {
            (void)idx->tag_expression(tag);
            auto cur = idx->cursor(tag);
            for (auto r = cur->first(); r != 0; r = cur->next()) (void)cur->current_key();
            for (auto r = cur->last(); r != 0; r = cur->prev()) {
            }
            bool prefix = false;
            cur->seek("ab", &prefix);
            cur->seek("", &prefix);
            cur->position_at(1, record);
        }
    } catch (const xbase::Error&) {
        // A damaged file: the expected outcome for most inputs.
    }
    return 0;
}
