#pragma once

// The start program `main` of morva95: the main window, the global state,
// the program folder and the workstation name, the stale print files, the
// application object and its run.

#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

namespace fs = std::filesystem;

// The system's network identification of the logged-on user: host name,
// "#", user name.
std::string network_identification();

// The program folder: MORVA_HOME when it names one, else the folder of the
// executable.
fs::path program_folder_for(const fs::path& executable_folder, const char* morva_home);

// cuser from the network identification; the program folder made current
// and the platform's default for relative paths. Always succeeds.
bool setpath();

// pd<cuser> (table and text) and the print hand-off doprint.dbf and
// doprint.txt, each only when present.
void remove_stale_files(const fs::path& program_folder, std::string_view cuser);

// The program's name for the toolkit, without a display name, so that a
// window's title is its caption alone; the run goes on when the last
// window closes.
void name_application();

// The whole start program; the result is the process's exit status: 0, or
// 1 when an error the application object reported ended the run.
int main_program(int argc, char** argv);

// MORVA_EXIT_AT_LOGIN: "1" or "exit" ends the run through the pre-login
// Exit once the login form is first shown; "close" closes the main window
// instead (the shutdown question follows); "file:" and a path takes the
// pre-login Exit once that file exists. Empty: a normal run.
std::string exit_at_login();

}  // namespace shell
