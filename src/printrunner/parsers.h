#pragma once

// The parsers that rebuild a job's header values (the pdata matrix and the
// institution in ldata) from doprint.txt, and the dispatch by report name.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace printrunner {

// A print cell: empty (false until filled), a text (CP949), a number or a flag.
using Cell = std::variant<std::monostate, std::string, double, bool>;

// Text of a cell as a layout shows it when no number format applies.
std::string cell_text(const Cell& c);
// True for a set flag, a non-zero number, a text with more than blanks.
bool cell_truthy(const Cell& c);
// A field as a number: leading blanks ignored, empty gives 0 (like VAL).
double field_number(std::string_view text);

// The runner's own copy of the print parameters: 11 rows by 15 columns,
// indexed from 1, and the one ldata cell (the institution).
struct PrintValues {
    static constexpr int rows = 11;
    static constexpr int cols = 15;
    std::array<Cell, rows * cols> cells{};
    std::string ldata;

    Cell& pdata(int row, int col);
    const Cell& pdata(int row, int col) const;
};

// The header as the parsers read it: one key at a time, fields split at ";".
class HeaderSource {
public:
    virtual ~HeaderSource() = default;
    // The value of key (at most 199 bytes, blanks around it removed), "" when absent.
    virtual std::string value(std::string_view key) const = 0;
};

// A header held in memory (key -> value), for building jobs without a file.
class MemoryHeader : public HeaderSource {
public:
    void set(std::string key, std::string value);
    std::string value(std::string_view key) const override;

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

// doprint.txt on disk.
class FileHeader : public HeaderSource {
public:
    explicit FileHeader(std::filesystem::path path);
    std::string value(std::string_view key) const override;

private:
    std::filesystem::path path_;
};

using Parser = void (*)(const HeaderSource&, PrintValues&);

void lpricelist(const HeaderSource& h, PrintValues& v);
void lprintprint(const HeaderSource& h, PrintValues& v);
void lprinthaccp1(const HeaderSource& h, PrintValues& v);
void lprintsfrep1(const HeaderSource& h, PrintValues& v);
void lprintsfrep2(const HeaderSource& h, PrintValues& v);
void lprintsfrep3(const HeaderSource& h, PrintValues& v);
void lprintsford411(const HeaderSource& h, PrintValues& v);
void lprintsfrep4(const HeaderSource& h, PrintValues& v);
void lprintm(const HeaderSource& h, PrintValues& v);
void lprintsford211w(const HeaderSource& h, PrintValues& v);

// How a family's job is printed after parsing.
enum class Output {
    ldoprint,  // the common output step
    daily_log  // the daily log: first row hidden, preview or the printer dialog
};

struct Dispatch {
    std::string_view prefix;       // empty: matches any name (the last entry)
    std::string_view parser_name;  // "" when the family has no parser
    Parser parser;                 // nullptr when the family has no parser
    Output output;
};

// First entry whose prefix begins the report name (first match wins).
const Dispatch& dispatch_for(std::string_view report);
const std::vector<Dispatch>& dispatch_table();

// True when the daily-log job carries the combined-path name ("sfrep33...").
bool is_combined_daily_log(std::string_view report);

}  // namespace printrunner
