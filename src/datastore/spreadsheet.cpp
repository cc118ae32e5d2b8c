/*
 * Writes export files into the folder excel and starts the spreadsheet program named in morva.ini
 * on a workbook there. open_workbook reads the program's path from the same key that
 * choose_spreadsheet_program stores, so a choice made after a failed start is used by the next
 * call.
 */
#include "datastore/spreadsheet.h"

#include <fstream>
#include <system_error>

#include "core/globals.h"
#include "core/utility.h"
#include "datastore/morva_ini.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/programs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"

namespace datastore {

namespace fs = std::filesystem;

fs::path excel_file(std::string_view name) {
    const fs::path folder = platform::join_checked(platform::program_folder(), "excel");
    fs::create_directories(folder);
    return platform::join_checked(folder, name);
}

fs::path write_excel_file(std::string_view name, const std::string& bytes) {
    const fs::path file = excel_file(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is closed before it is tested, because bytes still in the buffer may fail to
    // reach the disk only at that point.
    out.close();
    if (!out) throw xbase::Error(xbase::errc::file_io, "cannot write " + file.string());
    return file;
}

bool choose_spreadsheet_program() {
    platform::FileQuery q;
    q.prompt = xbase::from_cp949(core::changedefine(
        "options", "excelexcutefile", "Please select Excel Execute file(.exe).",
        xbase::K("엑셀 실행 파일(.exe)을 선택하여 주십시오"), core::g().clanguage));
    // Programs here carry no extension: any file is offered and only one
    // that can be run is taken.
    const std::string chosen = platform::dialogs().open_file(q);
    if (chosen.empty()) return false;
    std::error_code ec;
    const fs::path file(chosen);
    const auto st = fs::status(file, ec);
    // One execute bit of the three classes is enough; a folder is refused although folders carry
    // such bits too.
    const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (ec || !fs::is_regular_file(st) || (st.permissions() & exec) == fs::perms::none)
        return false;
    return morva_ini_set("OfficeFile", "Excel", xbase::to_cp949(chosen));
}

bool open_workbook(std::string_view workbook, std::string_view fallback) {
    const fs::path program = platform::stored_program(morva_ini_get("OfficeFile", "Excel"));
    fs::path book = platform::host_path("excel\\" + std::string(workbook));
    if (!fallback.empty() && !fs::is_regular_file(book)) book = excel_file(fallback);
    try {
        // A missing program is raised as the same error a failed start gives, so both end in the
        // dialog. Other errors pass on to the caller. False is returned even when the user has
        // just picked a program: the workbook is not tried again.
        if (program.empty())
            throw xbase::Error(xbase::errc::program_not_started, "no spreadsheet program");
        platform::start_program(program, {book.string()});
        return true;
    } catch (const xbase::Error& e) {
        if (e.code() != xbase::errc::program_not_started) throw;
        choose_spreadsheet_program();
        return false;
    }
}

}  // namespace datastore
