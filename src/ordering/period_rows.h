#pragma once

// The table helpers the period, allocation and posting code share: the
// open tables by alias, the scratch tables of tempx, the calendar days of a
// period and the order rows dated in it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"
#include "ordering/period.h"
#include "xbase/table.h"

namespace ordering {

// The table open under an alias (raises when it is not open).
xbase::Table& table(std::string_view alias);
// A scratch table of tempx, exclusive, opened when not open, in `tag`.
xbase::Table& scratch(std::string_view name, std::string_view tag);
// A shared table of a stored folder under its own name, opened when not
// open, in `tag`.
xbase::Table& shared_when_closed(std::string_view stored_folder, std::string_view name,
                                 std::string_view tag);
// The calendar days from first to last, both included, as date keys.
std::vector<std::string> days_of(std::string_view first, std::string_view last);
// The date key `days` calendar days after (before, when negative) a date key.
std::string day_after(std::string_view key, int days);
// The record numbers of ctdfood's rows dated from first to last, in ctdfy order.
std::vector<std::uint32_t> period_rows(xbase::Table& orders, std::string_view first,
                                       std::string_view last);
// A journal record of an operation on a period (path its work-path code,
// day its first day) with the period's values, and the period back.
core::JournalRecord period_record(std::string_view operation, const OrderPeriod& p);
OrderPeriod period_of_record(const core::JournalRecord& r);
// The order file's row of a key: found, or added with the key and `namen`.
void order_file_row(std::string_view key, std::string_view namen);

}  // namespace ordering
