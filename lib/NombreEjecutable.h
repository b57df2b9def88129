#pragma once
// The running program's file name without a ".exe" ending: the program code
// the log and the flag trail take when none was given.

#include <string>

std::string NombreEjecutable();
