/*
 * Finds the nutrition standard of a work path by trying ever more general records of `lconfig`
 * until one is found, with a fixed name as the last resort. The look-up borrows the shared cursor:
 * it notes the selected alias, the order and the row first, and puts them back once `modelid` has
 * been read.
 */
#include "basedata/nutrition_standard.h"

#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace basedata {

namespace {

std::string standard_device(datastore::DeviceNames names) {
    if (names == datastore::DeviceNames::korean) return xbase::K("기준환경");
    return core::changedefine("lconfig", "standardsetting", "StandardSetting", xbase::K("기준환경"),
                              core::g().clanguage);
}

bool blank(std::string_view s) { return xbase::trim(s).empty(); }

}  // namespace

std::string nutrition_standard(const StandardQuery& query) {
    auto& areas = xbase::WorkAreas::global();
    // Taken before the device is named, because changedefine itself changes the selected area.
    const std::string selected = areas.current_alias();
    // changedefine selects ldefine: name the device before lconfig is touched.
    const std::string device(xbase::rtrim(standard_device(query.names)));
    xbase::Table& lc = areas.get("lconfig");
    const std::string order = lc.order();
    const std::uint32_t at = lc.recno();
    if (order != "lc") lc.set_order("lc");

    // The code as id2 stores it, five bytes: the whole code is no prefix of a child's.
    const std::string code = xbase::pad_bytes(query.code ? *query.code : core::g().ldata(7), 5);
    bool found = false;
    for (int n : query.prefixes) {
        // A negative length would turn into a huge size_t and take the whole code.
        if (n <= 0) continue;
        const std::string prefix = code.substr(0, static_cast<std::size_t>(n));
        if (blank(prefix)) continue;
        // With the default prefixes, code "1234 " is sought as "1234", "123", "12" and "1"; the
        // first hit ends the search.
        if ((found = lc.seek(core::lconfig_key("u ", device, prefix)))) break;
    }
    if (!found) found = lc.seek(core::lconfig_key("u@", device));
    const std::string standard = found ? std::string(xbase::trim(lc.str("modelid"))) : "dbf";

    if (lc.order() != order) lc.set_order(order);
    lc.go(at);
    if (!selected.empty()) areas.select(selected);
    return standard;
}

std::string intake_table(std::string_view standard) { return "sf" + std::string(standard) + "5a"; }

}  // namespace basedata
