/*
 * Keeps the screen's source choice, line counts and export options as rows of lconfig, each
 * holding two texts, model and modelid. Readers and writers alike go through record(), which finds
 * the row by its device text in the running language or makes it, so that even a read may write.
 * store() then overwrites both fields. With lconfig closed, readers answer with the defaults and
 * writers do nothing.
 */
#include "haccp/settings.h"

#include <algorithm>
#include <cstdio>

#include "core/globals.h"
#include "core/utility.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace haccp {
namespace {

constexpr int default_lines[page_count] = {13, 15, 4, 6, 4, 14, 14, 12, 12, 11, 5, 4, 12};

struct Device {
    std::string keyword, english, korean;  // korean as UTF-8
};

std::string device_text(const Device& d, std::string_view language) {
    return core::changedefine("haccp", d.keyword, d.english, xbase::to_cp949(d.korean), language);
}

bool english() { return core::g().clanguage.starts_with("english"); }

// Seeks the record of the running language's device text in the open
// `lconfig`; when missing it is made, with the values of the other
// language's record when that exists (so a language change keeps what the
// user set), else with the defaults. Null with `lconfig` closed.
xbase::Table* record(const Device& d, std::string_view model, std::string_view modelid) {
    // Example: after a change from Korean to English, a Korean line count of 20 seeds the new
    // English row. From then on the two rows are separate, and an edit changes that of the running
    // language. The table is returned standing on the row, ready for reading or replacing.
    auto& areas = xbase::WorkAreas::global();
    xbase::Table* t = areas.find("lconfig");
    if (!t) return nullptr;
    const std::string device = device_text(d, english() ? "english" : "local");
    if (t->order() != "lc") t->set_order("lc");
    if (t->seek(core::lconfig_key("h ", device))) return t;
    std::string m(model), id(modelid);
    const std::string other = device_text(d, english() ? "local" : "english");
    if (other != device && t->seek(core::lconfig_key("h ", other))) {
        // Read before append_blank, which moves the table to the new row.
        m = t->str("model");
        id = t->str("modelid");
    }
    t->append_blank();
    t->replace("id1", "h ");
    t->replace("device", device);
    t->replace("model", m);
    t->replace("modelid", id);
    t->commit();
    t->flush();
    return t;
}

// The defaults dm and did merely let record() make a missing row; both fields are overwritten
// right after, so a caller must pass the full pair.
void store(const Device& d, std::string_view dm, std::string_view did, std::string_view model,
           std::string_view modelid) {
    xbase::Table* t = record(d, dm, did);
    if (!t) return;
    t->replace("model", model);
    t->replace("modelid", modelid);
    t->commit();
    t->flush();
}

const Device source_device{"combobox1-caption", "HACCP SourceData", "HACCP 기준자료"};
const Device export_device{"Excel-Option", "HACCP ExcelOption", "HACCP 엑셀옵션"};

Device lines_device(int page) {
    const std::string n = std::to_string(page);
    return {"spinner" + n + "1-value", "Lines of HACCPpage" + n, "HACCP page" + n + " Line수"};
}

// Pads on the left, so 4 becomes a blank and 4; a number above 99 would take three characters,
// hence the clamp in store_line_count.
std::string two_digits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%2d", n);
    return text;
}

std::string trimmed(std::string_view s) { return std::string(xbase::trim(s)); }

}  // namespace

Source source_setting() {
    xbase::Table* t = record(source_device, "", "1");
    if (!t) return {};
    const int digit = static_cast<int>(xbase::parse_val(t->str("modelid")));
    // A digit outside 1 to 4 reads as source 1.
    return {std::string(xbase::rtrim(t->str("model"))), digit >= 1 && digit <= 4 ? digit : 1};
}

void store_source(std::string_view model, int source) {
    store(source_device, "", "1", model, std::to_string(source));
}

int default_line_count(int page) {
    return page >= 1 && page <= page_count ? default_lines[page - 1] : 0;
}

std::string line_count_device(int page) {
    return std::string(xbase::rtrim(device_text(lines_device(page), english() ? "english" : "local")));
}

int line_count(int page) {
    const int fallback = default_line_count(page);
    xbase::Table* t = record(lines_device(page), "", two_digits(fallback));
    if (!t) return fallback;
    return static_cast<int>(xbase::parse_val(t->str("modelid")));
}

void store_line_count(int page, int lines) {
    const int fallback = default_line_count(page);
    // Clamping turns 120 into 99 and -3 into 0; the model field is stored empty.
    store(lines_device(page), "", two_digits(fallback), "", two_digits(std::clamp(lines, 0, 99)));
}

ExportOptions export_options() {
    const ExportOptions defaults;
    xbase::Table* t = record(export_device, defaults.files, defaults.existing);
    if (!t) return defaults;
    return {trimmed(t->str("model")), trimmed(t->str("modelid"))};
}

void store_export_options(const ExportOptions& options) {
    const ExportOptions defaults;
    store(export_device, defaults.files, defaults.existing, options.files, options.existing);
}

}  // namespace haccp
