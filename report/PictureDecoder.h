#pragma once

// The company logo and other blob pictures, decoded to 8-bit RGB for the
// prepared report: Windows bitmaps (1, 4, 8, 24 and 32 bits, uncompressed)
// and PNG (8-bit channels or palettes, not interlaced; transparency over
// white). The bytes come from the database, so every size is checked
// before it is used: a picture is at most kMaxSide pixels a side and
// kMaxPixels in all.
//
// Anything else, or damaged bytes, raise plat::Exception with a Spanish
// message ("El logotipo no es una imagen PNG válida: ..."); the engine
// prints the report without the picture rather than fail.

#include <cstdint>
#include <string_view>
#include <vector>

namespace rpt {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row by row from the top
};

inline constexpr std::int64_t kMaxSide = 16'384;
inline constexpr std::int64_t kMaxPixels = 16'777'216;  // 48 MB of RGB

DecodedPicture DecodePicture(std::string_view bytes);

}  // namespace rpt
