#pragma once

// The spreadsheet exports every print screen shares: text files written
// into the folder `excel` under the program folder, and the spreadsheet
// program of morva.ini (section OfficeFile, key Excel) started on a workbook
// of that folder. The program is started with one argument and no shell;
// a program that cannot be started (error 1405) opens the program dialog,
// whose choice is stored back into morva.ini.
//
// Texts are CP949 bytes; the file names are plain names ("inout.txt").

#include <filesystem>
#include <string>
#include <string_view>

namespace datastore {

// The host path of excel\<name> under the program folder; the folder is
// made when missing. A name that would leave the folder is refused.
std::filesystem::path excel_file(std::string_view name);

// Writes `bytes` as the whole of excel\<name> (made or overwritten) and
// gives its path. Raises xbase::Error file_io when it cannot be written.
std::filesystem::path write_excel_file(std::string_view name, const std::string& bytes);

// The program dialog (the right click on an "Excel" command, and a failed
// start): asks for the program file with the localised prompt of screen
// "options", keyword "excelexcutefile"; a chosen file that can be run is
// written to morva.ini, OfficeFile, Excel. True when one was stored.
bool choose_spreadsheet_program();

// Starts the spreadsheet program of morva.ini (the built-in default when
// the key is missing) without waiting, with the host path of the workbook
// "excel\<workbook>" as its one argument. When it cannot be started the
// program dialog opens at once; false then. With a fallback, the export
// excel\<fallback> is opened instead when the workbook is not there (the
// workbook that reads the text files lies outside the system).
bool open_workbook(std::string_view workbook, std::string_view fallback = {});

}  // namespace datastore
