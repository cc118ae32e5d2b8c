#pragma once

// The look-up rules of `lconfig` that every screen and print shares: the
// marked choice among the records of one name, the report records found
// for the work path with the general record behind them, and the
// window-position memory. All work on the open `lconfig` (alias "lconfig")
// in its tag order `lc`; names, codes and values are CP949 bytes, and a
// device name is padded to its 20 bytes here, so callers pass it as text.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datastore {

// ---- Marked choice
//
// Where several records of one family letter and one device compete (the
// work-path nodes, the account terms, the common folders, the order form
// format, the meal days), the chosen one has "@" as the second byte of
// `id1` and the others a blank.

struct ChoiceRecord {
    std::uint32_t recno = 0;
    bool marked = false;
    std::string id2, model, modelid;  // as stored, blank-padded
};

// The records of that family and device, in key order: the unmarked ones
// first, the marked one(s) last. Deleted rows count only while they are
// visible (during a set-up run).
std::vector<ChoiceRecord> choice_records(char family, std::string_view device);

// The first marked record, or nothing.
std::optional<ChoiceRecord> marked_choice(char family, std::string_view device);

// Moves the mark to the record `recno`: every other record of that family
// and device that carries the mark loses it. With `recno` 0 no record keeps
// it. A record of another family or device is not marked.
void select_choice(char family, std::string_view device, std::uint32_t recno);

// What a choice gets when it has no record to mark.
struct ChoiceDefault {
    std::string id2, model, modelid;
};

// Makes sure a record is marked and gives it back: the marked one; else the
// first record in key order that `candidate` accepts gets the mark; else a
// record is appended in the marked form with the default.
ChoiceRecord ensure_choice(char family, std::string_view device,
                           const std::function<bool(const ChoiceRecord&)>& candidate,
                           const ChoiceDefault& fallback);

// ---- Report records: the work path's record, else the general one
//
// The records of the family whose device is the name and whose `id2`
// begins with the first four bytes of the work-path code are taken in key
// order, and the last one wins; without one, the first "@" record of the
// name (whatever its `id2`).

enum class FoundIn { work_path, general, nowhere };

struct ScannedValue {
    FoundIn found = FoundIn::nowhere;
    std::uint32_t recno = 0;
    std::string model, modelid;  // 20 bytes each when found; empty otherwise
};
// With `lconfig` closed nothing is found.
ScannedValue scan_config(char family, std::string_view device, std::string_view code);

// `model` followed by `modelid` (20 bytes each, as stored) of the first
// record of `id1` and the name in the table's current order; the fallback
// when there is none or `lconfig` is closed. The record pointer is kept.
std::string general_value(std::string_view id1, std::string_view device,
                          std::string_view fallback);

// The names of the report records: "보고서명" / "ReportTitle" followed by
// the report number, "결재항목" / "ApprovalItem" followed by the document
// digit. Most readers use the Korean names ("local"); the configuration
// screen stores under the names of the language in force.
std::string report_title_device(std::string_view number, std::string_view language = "local");
std::string approval_device(std::string_view digit, std::string_view language = "local");

// A report title: `model` followed by `modelid`, trailing blanks cut and
// leading blanks kept (they centre the printed title). Without a record the
// fallback text; with `create`, the general record is then appended with
// the fallback split at byte 20.
std::string report_title(std::string_view device, std::string_view code, std::string_view fallback,
                         bool create = false);

// The four approval boxes: bytes 1-6, 8-13 and 15-20 of `model` and bytes
// 1-6 of `modelid`, as stored. Without a record the fallback, by default
// the Korean boxes " 담당 ", " 실장 ", " 교감 ", " 교장 ".
using ApprovalSlots = std::array<std::string, 4>;
ApprovalSlots default_approval_slots();
ApprovalSlots approval_slots(std::string_view device, std::string_view code,
                             const std::optional<ApprovalSlots>& fallback = std::nullopt);

// ---- Window positions: the record "yl" + form name, `model` the left edge
// and `modelid` the top edge, each a number right-aligned in 10 characters.

struct WindowPosition {
    int left = 0;
    int top = 0;
    bool operator==(const WindowPosition&) const = default;
};
// The stored position, read as numbers; nothing without a record (the
// screen then keeps its own start position) or with `lconfig` closed.
std::optional<WindowPosition> window_position(std::string_view form);
// Stores the position, appending the record when missing. With `lconfig`
// closed nothing is stored.
void store_window_position(std::string_view form, WindowPosition position);

}  // namespace datastore
