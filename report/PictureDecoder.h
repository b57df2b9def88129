#pragma once

// The company logo and other blob pictures, decoded to 8-bit RGB for the
// prepared report: Windows bitmaps (1, 4, 8, 24 and 32 bits, uncompressed)
// and PNG (8-bit channels or palettes, not interlaced; transparency over
// white). Anything else, or damaged bytes, gives nothing: a report prints
// without the picture rather than fail.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rpt {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row by row from the top
};

std::optional<DecodedPicture> DecodePicture(std::string_view bytes);

}  // namespace rpt
