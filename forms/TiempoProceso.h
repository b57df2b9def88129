#pragma once
// The elapsed-time texts of the progress windows. Pure; never raise.

#include "platform/DateTime.h"

#include <string>

// "0h:01m:05s" for one minute and five seconds; hours past a day wrap.
std::string TextoTiempoTranscurrido(plat::TDateTime desde, plat::TDateTime hasta);
// Minutes, seconds and milliseconds without leading zeros, hours dropped:
// "1m:5s:20ms".
std::string TextoUltimoTiempo(plat::TDateTime desde, plat::TDateTime hasta);
