#pragma once

#include <stdexcept>
#include <string>

namespace xbase {

// Error numbers the application acts on; they follow the xBase numbering
// that stored handlers and messages expect.
namespace errc {
constexpr int file_missing = 1;
constexpr int not_a_table = 15;
constexpr int numeric_overflow = 39;
constexpr int field_not_found = 12;
constexpr int alias_not_found = 13;
constexpr int file_create = 102;
constexpr int file_io = 1002;  // read or write of an open file failed
constexpr int invalid_argument = 11;
constexpr int type_mismatch = 9;
constexpr int memo_missing = 41;  // memo file is missing or invalid
constexpr int read_only = 111;    // cannot update a file opened read-only
constexpr int exclusive_required = 110;  // the operation needs an exclusive open
constexpr int program_not_started = 1405;
constexpr int file_in_use = 1705;
constexpr int damaged = 2091;
constexpr int index_missing = 1707;
constexpr int index_expression = 1162;  // a key expression we cannot build
}  // namespace errc

class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

}  // namespace xbase
