/*
 * Builds the heading texts of the meal reports: title and approval boxes, place, week and day
 * captions, and the joined lines of an export. The title, the boxes and the place come from
 * configuration records, while the rest is plain byte slicing of the arguments. place_text borrows
 * the shared lconfig area and puts its order and record back before returning.
 */
#include "mealreports/report_rules.h"

#include <optional>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/config_rules.h"
#include "xbase/codepage.h"
#include "xbase/workareas.h"

namespace mealreports {

namespace {

using xbase::K;

bool blank(std::string_view s) { return xbase::trim(s).empty(); }

// The name of a work-path tree record, trimmed; nothing when missing.
struct TreeSeek {
    xbase::Table* lc = nullptr;
    std::string device = xbase::pad_bytes(K("작업경로"), 20);

    // The record whose code is exactly `code`, the selected one first.
    std::optional<std::string> whole(std::string_view code) const {
        for (const char* id1 : {"g@", "g "})
            if (lc->seek(core::lconfig_key(id1, device, xbase::pad_bytes(code, 5))))
                return std::string(xbase::trim(lc->str("model")));
        return std::nullopt;
    }
    // The first unselected record in code order whose code begins with `prefix`.
    std::optional<std::string> first_under(std::string_view prefix) const {
        // The key without a code lands on the first record of the group; the walk ends as soon as
        // id1 or the device changes.
        if (!lc->seek(core::lconfig_key("g ", device))) return std::nullopt;
        for (; !lc->eof() && lc->str("id1") == "g " && lc->str("device") == device; lc->skip(1))
            if (lc->str("id2").starts_with(prefix))
                return std::string(xbase::trim(lc->str("model")));
        return std::nullopt;
    }
};

}  // namespace

ReportHeading sfddate51(int number, std::string_view code, std::string_view default_title) {
    const std::string n = std::to_string(number);
    ReportHeading h;
    h.title = datastore::report_title(datastore::report_title_device(n), code, default_title);
    const auto slots = datastore::approval_slots(datastore::approval_device(n), code);
    for (std::size_t i = 0; i < 4; ++i) h.boxes[i] = slots[i];
    return h;
}

std::string place_text(std::string_view code_in) {
    xbase::Table* lc = xbase::WorkAreas::global().find("lconfig");
    if (!lc) return {};
    const std::string code = xbase::pad_bytes(code_in, 5);
    // Other code shares this area, so its record and order are noted here and restored after the
    // lookups.
    const auto at = lc->recno();
    const std::string order = lc->order();
    if (!xbase::ascii_iequals(order, "lc")) lc->set_order("lc");
    TreeSeek tree{lc};
    std::string out;
    auto add = [&](const std::optional<std::string>& name) {
        if (!name || name->empty()) return;
        if (!out.empty()) out += ".";
        out += *name;
    };
    // Each pass adds one level. For "1234" the names come from the first record under "12", the
    // first under "123", then "1234" itself; for "12" the rest is blank at once, so only the whole
    // code is looked up.
    for (std::size_t i = 2; i <= 4; ++i) {
        if (i == 4 || blank(code.substr(i, 4 - i))) {
            add(tree.whole(code));
            break;
        }
        if (code[i - 1] != ' ') add(tree.first_under(code.substr(0, i)));
    }
    if (!xbase::ascii_iequals(order, "lc")) lc->set_order(order);
    lc->go(at);
    if (!out.empty() && core::g().ldata(1).starts_with(out)) out.clear();
    return out;
}

std::string week_text(std::string_view saturday, std::string_view ymd8) {
    const std::string s(saturday);
    if (s.size() < 6) return {};
    // An empty ymd8 leaves the week digit out, while a Saturday shorter than six bytes gives no
    // text at all.
    return s.substr(0, 4) + K("년") + s.substr(4, 2) + K("월") +
           std::string(ymd8.substr(0, std::min<std::size_t>(1, ymd8.size()))) + K("주");
}

std::string day_header(std::string_view date, int weekday) {
    const std::string d(date);
    if (d.size() < 8 || weekday < 1 || weekday > 7) return {};
    // A Hangul syllable takes two bytes in CP949, so weekday 4 reads bytes 6 and 7, "수".
    return d.substr(4, 2) + "/" + d.substr(6, 2) + "(" +
           K("일월화수목금토").substr(static_cast<std::size_t>(weekday - 1) * 2, 2) + ")";
}

std::string cr_lf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace mealreports
