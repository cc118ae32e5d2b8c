// morva95: the main program.

#include "shell/main_program.h"

int main(int argc, char** argv) { return shell::main_program(argc, argv); }
