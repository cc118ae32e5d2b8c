#pragma once

// The print runner morva95p: prints the one job waiting in the hand-off files
// of the program folder with the layout of its report name, then deletes the
// two files.

#include <filesystem>
#include <string>
#include <vector>

#include "printrunner/compose.h"
#include "printrunner/parsers.h"

namespace printrunner {

namespace fs = std::filesystem;

struct RunOptions {
    fs::path program_folder;               // the hand-off files and morva.ini
    std::vector<fs::path> layout_folders;  // searched in order for <report>.json
    // When set, every print or preview is written to this PDF file instead.
    fs::path pdf_file;
    // With a PDF file: whether "prompt" still asks the printer dialog.
    bool ask_printer = true;
};

enum class RunResult {
    nothing_to_do,  // one or both hand-off files missing: nothing touched
    no_title,       // Title missing or empty: nothing printed, nothing deleted
    done            // the job was handled (printed, cancelled or failed) and removed
};

// Output of a job.
enum class OutputKind { preview, prompt, direct };
OutputKind output_for(const Dispatch& family, std::string_view mode);

// The printer of morva.ini (section PrivatePrinter, key Printer), trimmed;
// empty: the system's default printer.
std::string configured_printer(const fs::path& program_folder);

// The error handler: 1957 (the printer cannot be reached) tells the user
// that the job was not printed; every other error is shown with its number
// and message. The run goes on with its next step either way.
void errhand(int code, const std::string& message, const std::string& printer = {});

// The common output step: the rows of doprint.dbf through the layout of the
// report name to the output of the mode. The daily-log family hides the
// first row (its unit row) first.
void ldoprint(const std::string& report, OutputKind kind, const Dispatch& family,
              const PrintValues& values, const std::string& printer, const RunOptions& options);

// The whole run (steps after the program folder is set).
RunResult run(const RunOptions& options);

}  // namespace printrunner

namespace printrunner {

// The error number of a printer that cannot be reached.
inline constexpr int printer_unreachable = 1957;

// setpath: the program folder (MORVA_HOME when set, else the folder of the
// runner's own executable) made the current folder, the layouts searched in
// its "reports" and then in the "reports" beside the executable;
// MORVA_PRINT_PDF=<file> turns every output into that PDF file.
RunOptions setpath();

}  // namespace printrunner
