/*
 * Folds a waiting lconfiga table into the open lconfig work area and then removes its files. The
 * rows are first read into memory, so that the table is closed before lconfig is changed and
 * before its files are deleted. Each row then either updates a local record of the same family,
 * meaning the same first character of id1, or is appended.
 */
#include "datastore/import_merge.h"

#include <string>
#include <system_error>
#include <vector>

#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace datastore {

namespace fs = std::filesystem;

namespace {

struct Incoming {
    std::string id1, device, id2, model, modelid;
};

}  // namespace

bool merge_lconfiga(const fs::path& program_folder) {
    const fs::path path = xbase::find_nocase(program_folder, "lconfiga.dbf");
    if (!fs::exists(path)) return false;
    std::vector<Incoming> incoming;
    {
        auto a = xbase::Table::open(path, xbase::OpenMode::shared);
        a->scan(
            [&](xbase::Table& r) {
                incoming.push_back({r.str("id1"), r.str("device"), r.str("id2"), r.str("model"),
                                    r.str("modelid")});
                return true;
            },
            true);
    }
    auto& areas = xbase::WorkAreas::global();
    xbase::Table& lc = areas.get("lconfig");
    if (lc.order() != "lc") lc.set_order("lc");
    for (const auto& r : incoming) {
        const std::string family = r.id1.substr(0, 1);
        const bool marked = r.id1.size() > 1 && r.id1[1] == '@';
        bool matched = false;
        lc.seek_near(family);
        while (!lc.eof() && lc.str("id1").starts_with(family)) {
            if (marked && lc.str("id1")[1] == '@' && lc.str("device") == r.device) {
                // The mark passes to the incoming record; the local one moves
                // before the marked records and the walk goes on from there.
                lc.replace("id1", family);
            }
            // Only the first four characters of id2 take part in the match and the rest comes from
            // the import: a local "0105A" and an incoming "0105B" meet and end as "0105B".
            if (lc.str("device") == r.device && lc.str("id2").substr(0, 4) == r.id2.substr(0, 4) &&
                lc.str("model") == r.model && lc.str("modelid") == r.modelid) {
                lc.replace("id1", r.id1);
                lc.replace("id2", r.id2);
                matched = true;
                // The new id1 may have moved the record within the order, so the walk must not go
                // on from it.
                break;
            }
            lc.skip(1);
        }
        if (!matched) {
            lc.append_blank();
            lc.replace("id1", r.id1);
            lc.replace("device", r.device);
            lc.replace("id2", r.id2);
            lc.replace("model", r.model);
            lc.replace("modelid", r.modelid);
        }
    }
    std::error_code ec;
    // The .dbf goes first, since its absence is what makes a later call return false at once.
    for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
        const fs::path f = xbase::find_nocase(program_folder, std::string("lconfiga") + ext);
        if (fs::exists(f) && !fs::remove(f, ec))
            throw xbase::Error(xbase::errc::file_io, "cannot delete " + f.string());
    }
    return true;
}

}  // namespace datastore
