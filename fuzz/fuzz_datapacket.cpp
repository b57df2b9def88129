// Data packets as the module receives them from the server: any text either
// loads or raises our Spanish error, and what loads writes out a packet that
// reads back to the same packet.

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::string saved;
    try {
        plat::TClientDataSet ds;
        plat::LoadDataPacket(ds, xml);
        saved = plat::SaveDataPacket(ds);
    } catch (const plat::Exception&) {
        return 0;
    }
    plat::TClientDataSet again;
    plat::LoadDataPacket(again, saved);  // an error here is a finding
    if (plat::SaveDataPacket(again) != saved) {
        std::abort();
    }
    return 0;
}
