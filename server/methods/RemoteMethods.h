#pragma once
// The remote methods of the application server besides the session ones,
// the providers and Generic: EjecutarSQL, DiviPol, BuscarFechaServidor,
// BuscarPathProgramaArreglo and GenerarReporte (methods/GenerarReporte.h).
//
// EjecutarSQL runs only the clean-up statements that the module sends (the
// two of the process log, the one of the process registration), which it
// recognises by their text with blanks and letter case normalised; it then
// runs its own copy with the input array's values bound, for the session's
// own user only. Anything else answers 1 with "Sentencia no permitida".

#include "server/ServerContext.h"

#include <string>
#include <string_view>

namespace server {

class RpcDispatcher;

void RegisterRemoteMethods(RpcDispatcher& dispatcher, ServerContext& context);

// The text EjecutarSQL compares: upper case, blanks collapsed to one and
// dropped beside parentheses, commas and "=", trimmed.
std::string NormalisedStatement(std::string_view sql);

}  // namespace server
