/*
 * Turns the span between two moments into short texts.
 */
#include "forms/TiempoProceso.h"

#include "platform/DateFormat.h"

#include <string>

std::string TextoTiempoTranscurrido(plat::TDateTime desde, plat::TDateTime hasta)
{
    return plat::FormatDateTime("h\"h\":nn\"m\":ss\"s\"", hasta - desde);
}

std::string TextoUltimoTiempo(plat::TDateTime desde, plat::TDateTime hasta)
{
    const plat::TimeParts t = plat::DecodeTime(hasta - desde);
    // The hour is left out, so 1:01:05.020 gives the same 1m:5s:20ms as 0:01:05.020.
    return std::to_string(t.minute) + "m:" + std::to_string(t.second) + "s:" + std::to_string(t.msec) + "ms";
}
