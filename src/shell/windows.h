#pragma once

// The shell fills core's table of shared windows (core/windows.h) with the
// program's real windows.

#include "core/windows.h"

namespace shell {

using core::Windows;
using core::windows;

// Fills windows() with the program's real windows.
void wire_windows();

}  // namespace shell
