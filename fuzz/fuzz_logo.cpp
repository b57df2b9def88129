// Company logos as the database holds them: any bytes either decode into a
// picture of the size they announce or raise our Spanish error.

#include "report/PictureDecoder.h"

#include "platform/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const rpt::DecodedPicture p = rpt::DecodePicture(bytes);
        if (p.width <= 0 || p.height <= 0 || p.width > rpt::kMaxSide || p.height > rpt::kMaxSide ||
            p.rgb.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3)
            std::abort();
    } catch (const plat::Exception&) {
    }
    return 0;
}
