// The attachment service's SOAP answers: any body either reads as a result
// record, as base64 bytes and as a fault, or raises our Spanish error.

#include "services/MTOMSoap.h"

#include "platform/Exception.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace mtom = services::mtom;
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    try {
        mtom::LeerSalida(answer, "DropFileOnNativeStorage");
    } catch (const plat::Exception&) {
    }
    try {
        mtom::LeerBytes(answer, "GetFileFromNativeStorage");
    } catch (const plat::Exception&) {
    }
    mtom::TextoFalla(answer);  // never raises
    return 0;
}
