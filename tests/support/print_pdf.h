#pragma once

// A print job checked the way the user sees it: the hand-off put through
// the real print runner into a PDF, and that PDF read back with pdftotext.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "printrunner/runner.h"

namespace testsupport {

// What a shell command writes to its standard output.
inline std::string command_output(const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    return text;
}

// Text without blanks and control bytes: how pdftotext renders the gaps
// between words varies.
inline std::string squeezed(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') out += c;
    return out;
}
inline bool shows(const std::string& pdf_text, std::string_view word) {
    return squeezed(pdf_text).find(squeezed(word)) != std::string::npos;
}

// Renders the job waiting in `folder` to `pdf` with the project's layouts,
// without asking for a printer.
inline printrunner::RunResult render_pdf(const std::filesystem::path& folder,
                                         const std::filesystem::path& pdf) {
    printrunner::RunOptions run;
    run.program_folder = folder;
    run.layout_folders = {std::filesystem::path(MORVA_BUILD_SOURCE_DIR) / "reports"};
    run.pdf_file = pdf;
    run.ask_printer = false;
    return printrunner::run(run);
}

// What pdftotext reads of a PDF, with its page layout kept when asked.
inline std::string pdf_text(const std::filesystem::path& pdf, bool layout = false) {
    return command_output(std::string("pdftotext ") + (layout ? "-layout " : "") + "'" +
                          pdf.string() + "' - 2>/dev/null");
}

// The PDF's number of pages (0 when pdfinfo cannot tell).
inline int pdf_pages(const std::filesystem::path& pdf) {
    const std::string info = command_output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
    if (const auto at = info.find("Pages:"); at != std::string::npos)
        return std::stoi(info.substr(at + 6));
    return 0;
}

}  // namespace testsupport
