#pragma once
// The client of the translation service (interface IVWsIxtol, document /
// literal SOAP 1.1 over HTTP, UTF-8). One object serves one call sequence;
// each call opens its own HTTP transfer at URL.
//
// Calls never raise: a failure (service down, no answer within the
// timeouts, a SOAP fault, a reply that does not read) returns 1 with the
// Spanish message in pStError. Arrays travel as "anyType" items.

#include "platform/Variant.h"

#include <chrono>
#include <cstdint>
#include <string>

class TIXTOLClientObject {
public:
    // Where the service answers when no address is given.
    static constexpr const char* kUrlPredeterminada = "http://localhost/VWsIxtol/VWsIxtol.svc";
    // The service's namespace and its records' data-contract namespace.
    static constexpr const char* kEspacioServicio = "http://tempuri.org/";
    static constexpr const char* kEspacioRegistros = "http://schemas.datacontract.org/2004/07/Varuno.Ixtol";

    std::string URL;  // FURL; blank: kUrlPredeterminada
    std::chrono::milliseconds TiempoConexion{5000};
    std::chrono::milliseconds TiempoRespuesta{20000};  // the whole call, connection included

    // pDataIN = [language id, program id]. 0: pDataOUT[0] is the translation set
    // text. A service answer with a non-zero ExitCode gives 1 and no error text.
    int32_t Especificacion(const plat::Variant& pDataIN, plat::Variant& pDataOUT, std::string& pStError) const;
    // The service's own result, pDataOUT and pStError; 1 on a failure here.
    int32_t Diccionario(const plat::Variant& pDataIN, plat::Variant& pDataOUT, std::string& pStError) const;
    int32_t Traducir(const plat::Variant& pDataIN, plat::Variant& pDataOUT, std::string& pStError) const;

private:
    int32_t llamarConMatriz(const char* operacion, const plat::Variant& pDataIN, plat::Variant& pDataOUT,
                            std::string& pStError) const;
    // The body of the reply (HTTP 200, or a SOAP fault's body); raises.
    std::string enviar(const std::string& operacion, const std::string& sobre) const;
};
