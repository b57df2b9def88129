#include "report/PictureDecoder.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <string>

namespace rpt {

namespace {

// Larger pictures are refused rather than decoded into a huge buffer.
constexpr std::int64_t kMaxPixels = 40'000'000;

std::uint32_t Le(std::string_view b, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int k = size - 1; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
    return v;
}

std::uint32_t Be(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = (v << 8) | static_cast<unsigned char>(b[at + k]);
    return v;
}

bool SaneSize(std::int64_t w, std::int64_t h)
{
    return w > 0 && h > 0 && w * h <= kMaxPixels;
}

// --- Windows bitmaps ------------------------------------------------------

struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Mask(std::uint32_t m) : mask(m)
    {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        max = m >> shift;
    }
    std::uint8_t Of(std::uint32_t pixel) const
    {
        return max ? static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max) : 0;
    }
};

std::optional<DecodedPicture> DecodeBmp(std::string_view b)
{
    if (b.size() < 26)
        return std::nullopt;
    const std::uint32_t dataOffset = Le(b, 10, 4);
    const std::uint32_t headerSize = Le(b, 14, 4);
    const bool core = headerSize == 12;
    if (!core && (headerSize < 40 || b.size() < 14 + headerSize))
        return std::nullopt;
    const std::int64_t width = core ? Le(b, 18, 2) : static_cast<std::int32_t>(Le(b, 18, 4));
    const std::int64_t rawHeight = core ? Le(b, 20, 2) : static_cast<std::int32_t>(Le(b, 22, 4));
    const int bpp = static_cast<int>(Le(b, core ? 24 : 28, 2));
    const std::uint32_t compression = core ? 0 : Le(b, 30, 4);
    const bool topDown = rawHeight < 0;
    const std::int64_t height = std::llabs(rawHeight);
    if (!SaneSize(width, height))
        return std::nullopt;

    std::array<Mask, 3> masks{Mask(0xFF0000), Mask(0xFF00), Mask(0xFF)};
    if (compression == 3 && bpp == 32) {
        const std::size_t at = headerSize >= 52 ? 54 : 14 + headerSize;  // in the header, or after it
        if (b.size() < at + 12)
            return std::nullopt;
        masks = {Mask(Le(b, at, 4)), Mask(Le(b, at + 4, 4)), Mask(Le(b, at + 8, 4))};
    } else if (compression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
        return std::nullopt;
    }

    std::vector<std::array<std::uint8_t, 3>> palette;
    if (bpp <= 8) {
        const std::size_t entry = core ? 3 : 4;
        const std::uint32_t used = core ? 0 : Le(b, 46, 4);
        const std::size_t count = used ? used : (std::size_t{1} << bpp);
        const std::size_t at = 14 + headerSize;
        if (count > 256 || b.size() < at + count * entry)
            return std::nullopt;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t p = at + i * entry;
            palette.push_back({static_cast<std::uint8_t>(b[p + 2]), static_cast<std::uint8_t>(b[p + 1]),
                               static_cast<std::uint8_t>(b[p])});
        }
    }

    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t stride = (w * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    if (dataOffset > b.size() || b.size() - dataOffset < stride * h)
        return std::nullopt;
    DecodedPicture pic{static_cast<int>(width), static_cast<int>(height), std::vector<std::uint8_t>(w * h * 3)};
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t row = dataOffset + (topDown ? y : h - 1 - y) * stride;
        std::uint8_t* out = pic.rgb.data() + y * w * 3;
        for (std::size_t x = 0; x < w; ++x, out += 3) {
            if (bpp <= 8) {
                const std::size_t bit = x * static_cast<std::size_t>(bpp);
                const auto byte = static_cast<unsigned char>(b[row + bit / 8]);
                const std::size_t index = (byte >> (8 - bpp - static_cast<int>(bit % 8))) & ((1u << bpp) - 1);
                if (index >= palette.size())
                    return std::nullopt;
                std::copy(palette[index].begin(), palette[index].end(), out);
            } else if (bpp == 24) {
                const std::size_t p = row + x * 3;
                out[0] = static_cast<std::uint8_t>(b[p + 2]);
                out[1] = static_cast<std::uint8_t>(b[p + 1]);
                out[2] = static_cast<std::uint8_t>(b[p]);
            } else {
                const std::uint32_t pixel = Le(b, row + x * 4, 4);
                for (std::size_t c = 0; c < 3; ++c)
                    out[c] = masks[c].Of(pixel);
            }
        }
    }
    return pic;
}

// --- PNG --------------------------------------------------------------------

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Reverses the per-row filters in place; rows start with their filter byte.
bool Unfilter(std::vector<std::uint8_t>& data, std::size_t rowBytes, std::size_t rows, std::size_t bpp)
{
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = data.data() + y * (rowBytes + 1);
        const std::uint8_t* prev = y ? row - (rowBytes + 1) + 1 : nullptr;
        const int filter = row[0];
        std::uint8_t* cur = row + 1;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int up = prev ? prev[i] : 0;
            const int c = prev && i >= bpp ? prev[i - bpp] : 0;
            int add = 0;
            switch (filter) {
            case 0: break;
            case 1: add = a; break;
            case 2: add = up; break;
            case 3: add = (a + up) / 2; break;
            case 4: add = Paeth(a, up, c); break;
            default: return false;
            }
            cur[i] = static_cast<std::uint8_t>(cur[i] + add);
        }
    }
    return true;
}

std::uint8_t OverWhite(int value, int alpha)
{
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha)) / 255);
}

std::optional<DecodedPicture> DecodePng(std::string_view b)
{
    std::uint32_t width = 0, height = 0;
    int depth = 0, colorType = -1, interlace = 0;
    std::string idat;
    std::vector<std::array<std::uint8_t, 4>> palette;
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::uint32_t length = Be(b, at);
        if (length > b.size() - at - 12)
            return std::nullopt;
        const std::string_view type = b.substr(at + 4, 4);
        const std::string_view data = b.substr(at + 8, length);
        if (type == "IHDR" && length >= 13) {
            width = Be(data, 0);
            height = Be(data, 4);
            depth = static_cast<unsigned char>(data[8]);
            colorType = static_cast<unsigned char>(data[9]);
            interlace = static_cast<unsigned char>(data[12]);
        } else if (type == "PLTE") {
            for (std::size_t i = 0; i + 3 <= length; i += 3)
                palette.push_back({static_cast<std::uint8_t>(data[i]), static_cast<std::uint8_t>(data[i + 1]),
                                   static_cast<std::uint8_t>(data[i + 2]), 255});
        } else if (type == "tRNS" && colorType == 3) {
            for (std::size_t i = 0; i < length && i < palette.size(); ++i)
                palette[i][3] = static_cast<std::uint8_t>(data[i]);
        } else if (type == "IDAT") {
            idat.append(data);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    static const std::array<int, 7> kChannels{1, 0, 3, 1, 2, 0, 4};
    if (!SaneSize(width, height) || interlace != 0 || colorType < 0 || colorType > 6 || kChannels[static_cast<std::size_t>(colorType)] == 0)
        return std::nullopt;
    const bool paletted = colorType == 3;
    if (paletted ? (depth != 1 && depth != 2 && depth != 4 && depth != 8) : (depth != 8 && depth != 16))
        return std::nullopt;
    const auto channels = static_cast<std::size_t>(kChannels[static_cast<std::size_t>(colorType)]);
    const std::size_t bits = channels * static_cast<std::size_t>(depth);
    const std::size_t rowBytes = (width * bits + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, bits / 8);

    std::vector<std::uint8_t> raw(height * (rowBytes + 1));
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())) != Z_OK ||
        size != raw.size() || !Unfilter(raw, rowBytes, height, bpp))
        return std::nullopt;

    DecodedPicture pic{static_cast<int>(width), static_cast<int>(height), std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    const std::size_t step = static_cast<std::size_t>(depth) / 8;  // bytes per sample, 8 and 16 bits
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = raw.data() + y * (rowBytes + 1) + 1;
        std::uint8_t* out = pic.rgb.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            if (paletted) {
                const std::size_t bit = x * static_cast<std::size_t>(depth);
                const std::size_t index = (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
                if (index >= palette.size())
                    return std::nullopt;
                for (std::size_t c = 0; c < 3; ++c)
                    out[c] = OverWhite(palette[index][c], palette[index][3]);
                continue;
            }
            const std::uint8_t* px = row + x * channels * step;  // high byte of each sample
            const bool gray = channels <= 2;
            const int alpha = channels == 2 || channels == 4 ? px[(channels - 1) * step] : 255;
            for (std::size_t c = 0; c < 3; ++c)
                out[c] = OverWhite(px[(gray ? 0 : c) * step], alpha);
        }
    }
    return pic;
}

}  // namespace

std::optional<DecodedPicture> DecodePicture(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM")
        return DecodeBmp(bytes);
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
        return DecodePng(bytes);
    return std::nullopt;
}

}  // namespace rpt
