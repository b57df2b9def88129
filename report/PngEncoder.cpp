/*
 * Builds a PNG in memory from packed RGB bytes. EncodePng checks the pixel count, then appends the
 * signature and three chunks. PutChunk frames what Header and Compressed return, and the whole
 * picture goes into a single IDAT chunk.
 */
#include "report/PngEncoder.h"

#include "platform/Exception.h"

#include <zlib.h>

#include <array>
#include <string>
#include <string_view>

namespace rpt {

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& out, std::uint32_t v)
{
    // High byte first, as PNG wants: 258 goes out as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void PutChunk(Bytes& out, std::string_view type, const Bytes& data)
{
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    // An offset and not a pointer, since the inserts may move the buffer. The CRC starts here and
    // so leaves out the length.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutU32(out, static_cast<std::uint32_t>(crc));
}

Bytes Header(int width, int height)
{
    Bytes ihdr;
    PutU32(ihdr, static_cast<std::uint32_t>(width));
    PutU32(ihdr, static_cast<std::uint32_t>(height));
    // 8 bits, truecolour, deflate, adaptive filtering, no interlace.
    for (std::uint8_t b : {8, 2, 0, 0, 0})
        ihdr.push_back(b);
    return ihdr;
}

// Each row behind filter byte 0 (none): pictures here are logos, and
// deflate alone keeps them small.
Bytes Compressed(int width, int height, const Bytes& rgb)
{
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    Bytes raw;
    raw.reserve((stride + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(y));
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    // size goes in as the worst-case room and comes back from compress2 as the bytes used, so the
    // resize below drops the unused tail.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw plat::Exception("No se pudo comprimir la imagen");
    out.resize(size);
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    // Compressed walks rgb by width and height without checking, so a wrong count must stop here:
    // 2 x 2 pixels need 12 bytes. The signs are tested before the casts to an unsigned type.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw plat::Exception("La imagen no tiene los píxeles de su tamaño (" + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes png(kSignature.begin(), kSignature.end());
    PutChunk(png, "IHDR", Header(width, height));
    PutChunk(png, "IDAT", Compressed(width, height, rgb));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace rpt
