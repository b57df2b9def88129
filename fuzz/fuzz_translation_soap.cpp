// The translation service's SOAP answers: any body either reads as each
// operation's answer or raises our Spanish error.

#include "services/IxtolSoap.h"

#include "platform/Exception.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        services::ixtol::LeerEspecificacion(body, "GetEspecificactionByLenguage");
    } catch (const plat::Exception&) {
    }
    for (const char* operation : {"Diccionario", "Translate"}) {
        try {
            (void)services::ixtol::LeerMatriz(body, operation).pDataOUT.ToText();
        } catch (const plat::Exception&) {
        }
    }
    return 0;
}
