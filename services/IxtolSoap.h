#pragma once
// The translation service's answers (document/literal SOAP 1.1, interface
// IVWsIxtol), read from the body the client received: no network here.
//
// Reading raises plat::Exception with a Spanish message for a text that is
// not XML, an answer without the envelope or the operation's elements, a
// SOAP fault (its faultstring), a code that is not an integer and arrays of
// anyType items nested deeper than kMaxDepth levels.

#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace services::ixtol {

// As deep as the transport's variants may nest.
inline constexpr int kMaxDepth = 64;

// "GetEspecificactionByLenguage": the ExitCode and the translation set text.
struct Especificacion {
    int32_t ExitCode = 0;
    std::string Texto;
};
Especificacion LeerEspecificacion(std::string_view cuerpo, const std::string& operacion);

// "Diccionario", "Translate": the operation's result, pStError and pDataOUT.
struct RespuestaMatriz {
    int32_t Resultado = 0;
    std::string pStError;
    plat::Variant pDataOUT;
};
RespuestaMatriz LeerMatriz(std::string_view cuerpo, const std::string& operacion);

}  // namespace services::ixtol
