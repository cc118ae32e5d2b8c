#pragma once

// What the reports' logic reaches its tables and keys through.

#include <string>

#include "core/globals.h"
#include "xbase/workareas.h"

namespace mealreports {

// The work areas every report opens its tables in.
inline xbase::WorkAreas& areas() { return xbase::WorkAreas::global(); }

// A key held as a number or as a text: a number by its whole digits.
inline std::string key_text(const core::Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(static_cast<long long>(*d));
    return core::text_of(v);
}

}  // namespace mealreports
