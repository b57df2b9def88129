#pragma once
// Spanish wording of the operating system's error numbers, for the messages
// of file, folder and library errors.

#include <string>

namespace plat {

// "permiso denegado", "no existe", ...; unknown numbers read
// "error del sistema <n>".
std::string SystemErrorText(int errorNumber);

}  // namespace plat
