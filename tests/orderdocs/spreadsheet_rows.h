#pragma once

// An order document's export as the spreadsheet program reads it: the text
// file converted headless with its separator (";" by default) and the Korean code page
// into UTF-8 CSV lines, and the cells of one such line.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace spreadsheet {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

inline bool available() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// The cells of a CSV line (quotes undone).
inline Rows cells(const std::string& line) {
    Rows out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The converted lines; empty when the conversion failed. `work` holds the
// program's profile and the output; `separator` is the export's field
// separator as a character code (";" unless given).
inline Rows rows(const fs::path& file, const fs::path& work, int separator = 59) {
    const std::string cmd =
        "cd '" + work.string() + "' && soffice -env:UserInstallation=file://" +
        (work / "profile").string() +
        " --headless --infilter='Text - txt - csv (StarCalc):" + std::to_string(separator) +
        ",34,62'"
        " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
        (work / "out").string() + "' '" + file.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    const std::string text = testsupport::read_file(work / "out" / (file.stem().string() + ".csv"));
    Rows lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        at = end + 1;
    }
    return lines;
}

}  // namespace spreadsheet
