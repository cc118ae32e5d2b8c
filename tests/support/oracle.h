#pragma once

// Independent xBase readers run as child processes: Debian's python3-dbfread
// and python3-dbf (under the system Python), the Perl XBase module, pgdbf.
// Each dump gives one line per record in a common form, so that tests can
// compare what the readers saw with what was written.
//
// Line form: the deletion mark ("*" or " "), then for every field a tab and
// the value: "=" and the text when it is printable ASCII, "x" and hex digits
// of the CP949 bytes otherwise, "None" for a null. Text values lose their
// trailing blanks.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1;  // exit status, -1 when the program could not be run
    std::string out;
    std::string err;
};

// Runs argv[0] (searched on PATH) with the given arguments and waits.
RunResult run_program(const std::vector<std::string>& argv);
// Like run_program, but raises std::runtime_error unless it exits with 0.
std::string run_checked(const std::vector<std::string>& argv);

// The Python that sees the Debian modules (MORVA_PYTHON overrides it).
std::string system_python();
// True when the program can be found (absolute path, or on PATH).
bool have_program(const std::string& name);
// Runs a Python script with the system Python; raises unless it exits 0.
std::string run_python(const std::string& script, const std::vector<std::string>& args = {});

// Rows as python3-dbfread reads them (all records, deleted ones marked).
// The first line is "cp=<hex>", the code page mark dbfread found.
std::vector<std::string> dbfread_dump(const std::filesystem::path& dbf);
// Rows as Perl XBase reads them (all records, deleted ones marked).
std::vector<std::string> perl_xbase_dump(const std::filesystem::path& dbf);
// Rows of pgdbf's COPY block (deleted rows skipped), fields tab-separated as
// pgdbf writes them, converted from CP949 to UTF-8.
std::vector<std::string> pgdbf_rows(const std::filesystem::path& dbf,
                                    const std::filesystem::path& fpt = {});

// Hex digits of bytes, lower case.
std::string hex(const std::string& bytes);

}  // namespace testsupport
