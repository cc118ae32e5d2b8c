/*
 * Reads and writes `lconfig` through its work area, so open_login_tables has to run before the row
 * functions. The list readers go through sorted_rows, which scans the table, keeps the rows a test
 * on the key accepts and sorts them in memory. The rows handed out are copies: after
 * set_config_field or append_config a caller reads again to see the change. Writers address a row
 * by its record number, which ConfigRow carries for that purpose.
 */
#include "shell/login_records.h"

#include <algorithm>

#include "core/globals.h"
#include "core/utility.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace shell {

using xbase::K;

LoginDevices login_devices() {
    const std::string lang = core::g().clanguage;
    auto name = [&](const char* keyword, const char* english, const char* korean) {
        // Padded to 20 bytes because the names are compared with the padded device field and
        // joined into keys, where a shorter name would shift id2.
        return xbase::pad_bytes(core::changedefine("lconfig", keyword, english, K(korean), lang),
                                20);
    };
    LoginDevices d;
    d.workpath = name("workpath", "WorkPath", "작업경로");
    d.term = name("accountterm", "AccountTerm", "회계기간");
    d.basedrive = name("basedatadrive", "BaseData Drive", "기초자료 Drive");
    d.workdrive = name("workdrive", "Work Drive", "작업 Drive");
    d.menufile = name("menufile", "Menu File", "메뉴 File");
    d.standard = name("standardsetting", "StandardSetting", "기준환경");
    d.comn_order = name("comnpathorder", "ComnPathOrder", "공통경로발주");
    d.comn_dayrep = name("comnpathdayrep", "ComnPathDayRep", "공통경로일지");
    d.comn_inout = name("comnpathinout", "ComnPathInOut", "공통경로입출");
    return d;
}

void open_login_tables() {
    auto& areas = xbase::WorkAreas::global();
    const auto folder = platform::program_folder();
    if (xbase::Table* t = areas.find("lconfig")) {
        // A table that is already open stays open as it is; just its order is switched, and then
        // only when it differs.
        if (t->order() != "lc") t->set_order("lc");
    } else {
        areas.use(folder, "lconfig", "lconfig", xbase::OpenMode::shared, "lc");
    }
    if (xbase::Table* t = areas.find("ldefine")) {
        if (t->order() != "ldefine") t->set_order("ldefine");
    } else {
        areas.use(folder, "ldefine", "ldefine", xbase::OpenMode::shared, "ldefine");
    }
}

namespace {

xbase::Table& lconfig() { return xbase::WorkAreas::global().get("lconfig"); }

// The record number and the key fields.
ConfigRow read_key(const xbase::Table& t) {
    // Padding to 2, 20 and 5 bytes gives a 27-byte key with id2 at offset 22. It also lets callers
    // index id1[0] and the code digits on blank fields.
    ConfigRow r;
    r.recno = t.recno();
    r.id1 = xbase::pad_bytes(t.str("id1"), 2);
    r.device = xbase::pad_bytes(t.str("device"), 20);
    r.id2 = xbase::pad_bytes(t.str("id2"), 5);
    return r;
}

void read_rest(const xbase::Table& t, ConfigRow& r) {
    r.model = xbase::pad_bytes(t.str("model"), 20);
    r.modelid = xbase::pad_bytes(t.str("modelid"), 20);
}

ConfigRow read_row(const xbase::Table& t) {
    ConfigRow r = read_key(t);
    read_rest(t, r);
    return r;
}

// The rows `keep` accepts, in key order (ties in record order); `keep` sees
// the record number and the key fields only. Rows are filtered while read
// and each key is built once: the login seeks a dozen times in a row, and
// reading and sorting every row each time was most of its cost.
template <class Keep>
std::vector<ConfigRow> sorted_rows(Keep&& keep) {
    struct Keyed {
        std::string key;
        ConfigRow row;
    };
    std::vector<Keyed> rows;
    xbase::Table& t = lconfig();
    // The scan moves the table's current record, so its number is kept here and restored once the
    // rows are collected.
    const auto at = t.recno();
    t.scan([&](xbase::Table& row) {
        ConfigRow r = read_key(row);
        if (keep(r)) {
            read_rest(row, r);
            std::string key = r.key();
            rows.push_back({std::move(key), std::move(r)});
        }
        return true;
    });
    t.go(at);
    // Record numbers are unique, so this order is total: as a stable sort.
    std::sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.row.recno < b.row.recno;
    });
    std::vector<ConfigRow> out;
    out.reserve(rows.size());
    for (auto& k : rows) out.push_back(std::move(k.row));
    return out;
}

}  // namespace

std::vector<ConfigRow> config_rows() {
    return sorted_rows([](const ConfigRow&) { return true; });
}

std::vector<ConfigRow> config_rows(std::string_view prefix) {
    // The prefix is matched against the joined key: "p@" plus a 20-byte device name accepts that
    // device with any id2, and an empty prefix accepts every row.
    return sorted_rows([&](const ConfigRow& r) { return r.key().starts_with(prefix); });
}

std::optional<ConfigRow> first_config_row(std::string_view prefix) {
    auto rows = config_rows(prefix);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::vector<ConfigRow> workpath_nodes(const LoginDevices& dev) {
    // Testing just the first byte of id1 accepts both "g " and "g@", so the marked node is found
    // along with the others.
    return sorted_rows(
        [&](const ConfigRow& r) { return r.id1[0] == 'g' && r.device == dev.workpath; });
}

// Leaves the table positioned on the written row.
void set_config_field(std::uint32_t recno, std::string_view field, std::string_view value) {
    xbase::Table& t = lconfig();
    t.go(recno);
    t.replace(field, value);
}

std::uint32_t append_config(std::string_view id1, std::string_view device, std::string_view id2,
                            std::string_view model, std::string_view modelid) {
    xbase::Table& t = lconfig();
    // The blank record becomes the current one, so the replaces below fill it and recno() at the
    // end names it.
    t.append_blank();
    t.replace("id1", id1);
    t.replace("device", device);
    t.replace("id2", id2);
    t.replace("model", model);
    t.replace("modelid", modelid);
    return t.recno();
}

ConfigRow config_row(std::uint32_t recno) {
    xbase::Table& t = lconfig();
    t.go(recno);
    return read_row(t);
}

}  // namespace shell
