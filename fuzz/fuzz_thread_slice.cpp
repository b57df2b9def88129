// The thread slice's text as the server reads it from a client: any text is
// read into keys or refused with our Spanish error, and the keys read are
// written and read again into the same keys.

#include "data/ThreadSlice.h"
#include "platform/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<data::ContractKey> keys;
    try {
        keys = data::ThreadSlice::Decode(text);
    } catch (const plat::EConvertError&) {
        return 0;
    }
    if (data::ThreadSlice::Decode(data::ThreadSlice::Encode(keys)) != keys)
        std::abort();
    return 0;
}
