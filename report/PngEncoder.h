#pragma once

// PNG bytes of an 8-bit RGB picture (PictureObject's pixels), for the
// outputs that embed pictures as files: RTF and the spreadsheet. Lossless;
// pixels that do not fill width x height raise plat::Exception.

#include <cstdint>
#include <vector>

namespace rpt {

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace rpt
