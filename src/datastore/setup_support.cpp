/*
 * Reads the support telephone settings from lconfig records and seeds those records where they are
 * absent. Writing and reading start from the same defaults, so an untouched set-up shows the same
 * numbers whether or not the records were written. Both find a record through with_record, which
 * hands the positioned table to a callback and calls nothing when the seek misses.
 */
#include "datastore/setup_support.h"

#include <cstdlib>
#include <exception>

#include "core/maker.h"
#include "core/utility.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace datastore {

namespace {

const char* const phone_device = "지원전화";
const char* const area_device = "지원지역";

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

// Seeks a "z@" record on the lc order, the table's order put back after.
template <typename F>
void with_record(xbase::Table& t, const char* device, F&& found) {
    const std::string order = t.order();
    if (order != "lc") t.set_order("lc");
    const bool hit = t.seek(core::lconfig_key("z@", xbase::K(device)));
    if (hit) found(t);
    if (order != "lc") t.set_order(order);
}

}  // namespace

SupportNumbers default_support_numbers() {
    SupportNumbers d;
    const char* env = std::getenv("MORVA_SUPPORT_PHONE");
    std::string phone = env ? trimmed(env) : std::string();
    if (phone.empty()) phone = core::maker_phone;
    d.full_number = phone;
    // The area code is cut off only where a second dash shows that there is one: "012-345-6789"
    // gives "345-6789", while "345-6789" has one dash and stays whole.
    const std::size_t dash = phone.find('-');
    d.local_number = dash != std::string::npos && phone.find('-', dash + 1) != std::string::npos
                         ? phone.substr(dash + 1)
                         : phone;
    return d;
}

void write_support_defaults(xbase::Table& lconfig) {
    const SupportNumbers d = default_support_numbers();
    auto ensure = [&](const char* device, const std::string& model, const std::string& modelid) {
        bool present = false;
        // The callback runs only on a hit, so `present` tells whether the record exists without
        // its contents being looked at: a record the user emptied counts as present.
        with_record(lconfig, device, [&](xbase::Table&) { present = true; });
        if (present) return;
        lconfig.append_blank();
        lconfig.replace("id1", "z@");
        lconfig.replace("device", xbase::K(device));
        lconfig.replace("model", model);
        lconfig.replace("modelid", modelid);
    };
    ensure(phone_device, d.local_number, d.full_number);
    ensure(area_device, d.area, "");
}

SupportNumbers support_numbers() {
    // Each record replaces its own defaults, so a missing area record leaves the telephone numbers
    // read from lconfig in place. A record found with blank fields gives blank values, not the
    // defaults.
    SupportNumbers n = default_support_numbers();
    try {
        auto& areas = xbase::WorkAreas::global();
        if (!areas.used("lconfig"))
            areas.use(platform::program_folder(), "lconfig", "lconfig", xbase::OpenMode::shared,
                      "lc");
        xbase::Table& t = areas.get("lconfig");
        with_record(t, phone_device, [&](xbase::Table& r) {
            n.local_number = trimmed(r.str("model"));
            n.full_number = trimmed(r.str("modelid"));
        });
        with_record(t, area_device, [&](xbase::Table& r) { n.area = trimmed(r.str("model")); });
    } catch (const std::exception&) {
        // No configuration to read: the defaults stand.
    }
    return n;
}

}  // namespace datastore
