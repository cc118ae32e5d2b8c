// Feeds arbitrary bytes to the index reader as a .cdx file and walks every
// tag both ways. Damage must end in xbase::Error, never in a crash or hang.

#include <cstddef>
#include <cstdint>
#include <string>

#include "xbase/cdx.h"
#include "xbase/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<xbase::FieldInfo> fields = [] {
        std::vector<xbase::FieldInfo> f(2);
        f[0].name = "NAME";
        f[0].width = 10;
        f[0].offset = 1;
        f[1].name = "AMT";
        f[1].type = 'N';
        f[1].width = 8;
        f[1].offset = 11;
        return f;
    }();
    try {
        auto idx = xbase::CdxIndex::open_bytes(
            std::string(reinterpret_cast<const char*>(data), size), fields);
        const std::string record = " abc       12.5    ";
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
