/*
 * Reads and writes choices, report texts and window positions kept as rows of the shared lconfig
 * work area. Its key walks rely on order lc, which both openers set. Among the rows of one family
 * and device, "@" in the second byte of id1 marks the active choice; select_choice and
 * ensure_choice move that mark. The read walks put the cursor back by record number, whereas the
 * writers and window_position can leave it on another row.
 */
#include "datastore/config_rules.h"

#include <cstdio>

#include "core/utility.h"
#include "datastore/config_screen.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/workareas.h"

namespace datastore {

using xbase::K;
using xbase::pad_bytes;

namespace {

xbase::Table* open_lconfig() {
    xbase::Table* t = xbase::WorkAreas::global().find("lconfig");
    if (t && t->order() != "lc") t->set_order("lc");
    return t;
}

xbase::Table& lconfig() {
    xbase::Table& t = xbase::WorkAreas::global().get("lconfig");
    if (t.order() != "lc") t.set_order("lc");
    return t;
}

std::string id1_of(char family, bool marked) { return {family, marked ? '@' : ' '}; }

// Padding to the field widths lets callers cut by byte position.
ChoiceRecord read_choice(const xbase::Table& t) {
    return {t.recno(), t.str("id1")[1] == '@', pad_bytes(t.str("id2"), 5),
            pad_bytes(t.str("model"), 20), pad_bytes(t.str("modelid"), 20)};
}

// Every row whose key begins with prefix, in key order; the cursor ends
// where it was.
template <class Visit>
void each_with_prefix(xbase::Table& t, const std::string& prefix, Visit&& visit) {
    // visit must not change id1 or device: the row would move in the order being walked.
    const auto at = t.recno();
    if (t.seek(prefix))
        for (; !t.eof() && (t.str("id1") + t.str("device")).starts_with(prefix); t.skip(1))
            visit(t);
    t.go(at);
}

}  // namespace

std::vector<ChoiceRecord> choice_records(char family, std::string_view device) {
    xbase::Table& t = lconfig();
    std::vector<ChoiceRecord> out;
    // Unmarked rows come first in the result, then the marked ones.
    for (bool marked : {false, true})
        each_with_prefix(t, core::lconfig_key(id1_of(family, marked), device),
                         [&](xbase::Table& row) { out.push_back(read_choice(row)); });
    return out;
}

std::optional<ChoiceRecord> marked_choice(char family, std::string_view device) {
    xbase::Table& t = lconfig();
    std::optional<ChoiceRecord> out;
    each_with_prefix(t, core::lconfig_key(id1_of(family, true), device), [&](xbase::Table& row) {
        if (!out) out = read_choice(row);
    });
    return out;
}

// Record number 0, or one not among the rows, clears the mark and sets none.
void select_choice(char family, std::string_view device, std::uint32_t recno) {
    xbase::Table& t = lconfig();
    const auto records = choice_records(family, device);
    // Marks are moved by record number after the walk: a changed id1 moves
    // the row in the tag the walk follows.
    for (const auto& r : records)
        if (r.marked && r.recno != recno) {
            t.go(r.recno);
            t.replace("id1", id1_of(family, false));
        }
    for (const auto& r : records)
        if (r.recno == recno && recno != 0 && !r.marked) {
            t.go(r.recno);
            t.replace("id1", id1_of(family, true));
        }
}

ChoiceRecord ensure_choice(char family, std::string_view device,
                           const std::function<bool(const ChoiceRecord&)>& candidate,
                           const ChoiceDefault& fallback) {
    if (auto m = marked_choice(family, device)) return *m;
    xbase::Table& t = lconfig();
    // No row is marked at this point, so the first unmarked row that candidate accepts gets the
    // mark. An empty candidate goes straight to the new row.
    for (const auto& r : choice_records(family, device))
        if (candidate && candidate(r)) {
            t.go(r.recno);
            t.replace("id1", id1_of(family, true));
            return read_choice(t);
        }
    t.append_blank();
    t.replace("id1", id1_of(family, true));
    t.replace("device", device);
    t.replace("id2", fallback.id2);
    t.replace("model", fallback.model);
    t.replace("modelid", fallback.modelid);
    return read_choice(t);
}

ScannedValue scan_config(char family, std::string_view device, std::string_view code) {
    ScannedValue out;
    xbase::Table* t = open_lconfig();
    if (!t) return out;
    const std::string name = pad_bytes(device, 20);
    // Only four bytes count: "12" is sought as "12  ", and an empty code matches rows whose id2
    // starts with four blanks.
    const std::string code4 = pad_bytes(code.substr(0, 4), 4);
    auto take = [&](const xbase::Table& row, FoundIn where) {
        out = {where, row.recno(), pad_bytes(row.str("model"), 20),
               pad_bytes(row.str("modelid"), 20)};
    };
    const auto at = t->recno();
    // The walk covers the whole family and does not stop at a hit, so the last matching row in key
    // order wins.
    if (t->seek(std::string(1, family)))
        for (; !t->eof() && t->str("id1")[0] == family; t->skip(1))
            if (t->str("device") == name && t->str("id2").starts_with(code4))
                take(*t, t->str("id1")[1] == '@' ? FoundIn::general : FoundIn::work_path);
    // Without a row for the code, the marked row of the device serves, whatever its id2.
    if (out.found == FoundIn::nowhere && t->seek(core::lconfig_key(id1_of(family, true), device)))
        take(*t, FoundIn::general);
    t->go(at);
    return out;
}

// A hit gives exactly 40 bytes, model then modelid; the fallback is returned as given, without
// padding. The seek uses the current order, so lc must already be set.
std::string general_value(std::string_view id1, std::string_view device,
                          std::string_view fallback) {
    xbase::Table* t = xbase::WorkAreas::global().find("lconfig");
    if (!t) return std::string(fallback);
    const auto at = t->recno();
    std::string out(fallback);
    if (t->seek(core::lconfig_key(id1, device)))
        out = pad_bytes(t->str("model"), 20) + pad_bytes(t->str("modelid"), 20);
    t->go(at);
    return out;
}

std::string report_title_device(std::string_view number, std::string_view language) {
    return (language.starts_with("english") ? std::string("ReportTitle") : K("보고서명")) +
           std::string(number);
}

std::string approval_device(std::string_view digit, std::string_view language) {
    return (language.starts_with("english") ? std::string("ApprovalItem") : K("결재항목")) +
           std::string(digit);
}

std::string report_title(std::string_view device, std::string_view code, std::string_view fallback,
                         bool create) {
    const ScannedValue v = scan_config('l', device, code);
    if (v.found != FoundIn::nowhere) return std::string(xbase::rtrim(v.model + v.modelid));
    // The new row only serves later calls; this one still returns the fallback, trimmed.
    if (create && open_lconfig()) {
        const SplitText split = split_40(fallback);
        core::changeconfig("l@", device, "", split.model, split.modelid);
    }
    return std::string(xbase::rtrim(fallback));
}

ApprovalSlots default_approval_slots() {
    return {K(" 담당 "), K(" 실장 "), K(" 교감 "), K(" 교장 ")};
}

ApprovalSlots approval_slots(std::string_view device, std::string_view code,
                             const std::optional<ApprovalSlots>& fallback) {
    const ScannedValue v = scan_config('l', device, code);
    if (v.found == FoundIn::nowhere) return fallback ? *fallback : default_approval_slots();
    // Captions are six bytes with one separator byte, hence starts 0, 7 and 14; 14 + 6 ends at
    // byte 20. scan_config has padded both fields to 20, so no start lies out of range.
    return {v.model.substr(0, 6), v.model.substr(7, 6), v.model.substr(14, 6),
            v.modelid.substr(0, 6)};
}

std::optional<WindowPosition> window_position(std::string_view form) {
    xbase::Table* t = open_lconfig();
    if (!t || !t->seek(core::lconfig_key("yl", form))) return std::nullopt;
    return WindowPosition{static_cast<int>(xbase::parse_val(t->str("model"))),
                          static_cast<int>(xbase::parse_val(t->str("modelid")))};
}

void store_window_position(std::string_view form, WindowPosition position) {
    xbase::Table* t = open_lconfig();
    if (!t) return;
    // Either the seek or the append leaves the cursor on the row that the two replaces at the end
    // write to.
    if (!t->seek(core::lconfig_key("yl", form))) {
        t->append_blank();
        t->replace("id1", "yl");
        t->replace("device", form);
    }
    auto number = [](int n) {
        char text[32];
        // Right-aligned in ten characters: 120 becomes seven blanks and "120".
        std::snprintf(text, sizeof text, "%10d", n);
        return std::string(text);
    };
    t->replace("model", number(position.left));
    t->replace("modelid", number(position.top));
}

}  // namespace datastore
