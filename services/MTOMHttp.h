#pragma once
// One SOAP call over HTTP(S) with libcurl: POST of the envelope with its
// SOAPAction, the answer's status and body back.
//
// Certificates are always verified (the system's authorities, plus caFile
// when given). No proxy and no redirects: the address names the service.
// Both timeouts bound every call, so a service that is down or stalls
// ends the call. A call that gets no complete answer raises
// plat::EInOutError "No fue posible comunicarse con el servicio de adjuntos
// <url>: <detail>". A fresh handle per call: calls are few and large.

#include <chrono>
#include <string>

namespace services {

struct MTOMHttpOpciones {
    std::chrono::milliseconds conexion{10'000};  // to establish the connection
    std::chrono::milliseconds llamada{120'000};  // the whole call, transfer included
    std::string caFile;                          // PEM of an extra authority
};

struct MTOMHttpRespuesta {
    long estado = 0;  // HTTP status
    std::string cuerpo;
};

MTOMHttpRespuesta PostSoap(const std::string& url, const std::string& soapAction, const std::string& envelope,
                           const MTOMHttpOpciones& opciones);

}  // namespace services
