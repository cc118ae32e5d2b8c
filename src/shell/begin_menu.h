#pragma once

// The pre-login menu bar `begin`: Help and Exit, standing in the main
// window whenever no working context is in force.

class QMenuBar;

namespace shell {

// Empties the main window's bar and puts `begin` in it.
void install_begin_menu();
// The same into any bar.
void build_begin_menu(QMenuBar* bar);

// "Help": the help file at its contents; a message when it is missing.
void begin_help();
// "Exit": the event loop ended, the run flag cleared, the bar emptied; the
// application object then cleans up without safety copies.
void begin_exit();

// The system's default bar: the program's pads removed.
void restore_system_menu();

}  // namespace shell
