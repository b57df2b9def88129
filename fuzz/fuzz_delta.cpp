// Delta packets as the server reads them from AS_ApplyUpdates: any text is
// read or refused with our Spanish error, and every row holds a value (or
// Empty) for every field.

#include "platform/DataPacket.h"
#include "platform/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const plat::DeltaPacket delta =
            plat::ReadDeltaPacket(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const plat::DeltaRow& row : delta.rows)
            if (row.values.size() != static_cast<std::size_t>(delta.fields.Count()))
                std::abort();
        for (const int k : delta.primaryKey)
            if (k < 0 || k >= delta.fields.Count())
                std::abort();
    } catch (const plat::Exception&) {
    }
    return 0;
}
