#pragma once
// The proxy of the attachment service: its address, the three header
// records the caller fills before a call, and the outcome of the last call.
//
// No call raises. Whatever goes wrong (no connection, timeout, an HTTP
// error, a SOAP fault, an answer that does not read) ends as the outcome
// code -1 with the error's message as description; the download then
// answers no bytes. A call that the service answers keeps its T_SALIDA.

#include "services/MTOMHttp.h"
#include "services/MTOMRegistros.h"

#include <string>
#include <string_view>

namespace services {

class TMTOMDBStoreNativeObject {
public:
    // An empty address means the service's development default.
    explicit TMTOMDBStoreNativeObject(const std::string& url, MTOMHttpOpciones opciones = {});

    const std::string& URL() const { return url_; }
    const T_SALIDA& Salida() const { return salida_; }

    T_KEY_HEADER_ATACHMENT KeyHeader;  // sent by ViewListOfAttachments
    T_KEY_DETAIL_ATACHMENT KeyDetail;  // sent by GetFileFromNativeStorage and DropFileOnNativeStorage
    T_KEY_ATACHINFO AtachInfo;         // sent by LoadFileOnNativeStorageLunavex

    T_SALIDA ViewListOfAttachments();
    std::string GetFileFromNativeStorage();
    T_SALIDA DropFileOnNativeStorage();
    T_SALIDA LoadFileOnNativeStorageLunavex(std::string_view bytes);

private:
    // The answer's body after a call; raises on transport and HTTP errors.
    std::string post(std::string_view operation, const std::string& envelope) const;
    T_SALIDA callSalida(std::string_view operation, const std::string& envelope);

    std::string url_;
    MTOMHttpOpciones opciones_;
    T_SALIDA salida_;
};

}  // namespace services
