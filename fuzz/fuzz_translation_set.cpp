// Translation sets as the translation service sends them: any text either
// reads into the three dictionaries or raises our Spanish error.

#include "services/TVLngTraducciones.h"

#include "platform/Exception.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        TVLngTraducciones::Leer(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const plat::Exception&) {
    }
    return 0;
}
