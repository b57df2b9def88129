/*
 * Decodes a BMP or PNG held in memory into rows of 8-bit RGB from the top. DecodePicture picks the
 * decoder by the leading bytes and wraps them in a Blob, whose checked reads turn a short file
 * into an exception. Both decoders follow the same order: read the header, check the dimensions,
 * check that the data can fill them, and only then allocate and convert the pixels. PNG data is
 * also inflated and unfiltered before conversion, and its transparency is blended over white.
 */
#include "report/PictureDecoder.h"

#include "platform/Exception.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace rpt {

namespace {

// The blob, read only through checked offsets: every size in a picture's
// header is untrusted, so offsets are 64-bit and compared with the end.
class Blob {
public:
    Blob(std::string_view bytes, const char* format) : b_(bytes), format_(format) {}

    std::uint64_t Size() const { return b_.size(); }
    // Subtracts instead of adding, so a huge count cannot wrap round: with 100 bytes, offset 90
    // and count 2^64 - 1 the sum would be 89, while here the count is compared with 10.
    bool Has(std::uint64_t at, std::uint64_t count) const { return at <= b_.size() && count <= b_.size() - at; }

    void Need(std::uint64_t at, std::uint64_t count, const char* what) const
    {
        if (!Has(at, count))
            Fail(what);
    }

    std::uint8_t Byte(std::uint64_t at) const
    {
        Need(at, 1, "faltan datos de los píxeles");
        return static_cast<std::uint8_t>(b_[at]);
    }

    // Reads size bytes, lowest first, by starting from the last: 36 00 in hex gives 0x36, or 54.
    // The result has room for four bytes at most.
    std::uint32_t Le(std::uint64_t at, int size) const
    {
        Need(at, static_cast<std::uint64_t>(size), "faltan datos");
        std::uint32_t v = 0;
        for (int k = size - 1; k >= 0; --k)
            v = (v << 8) | static_cast<unsigned char>(b_[at + static_cast<std::uint64_t>(k)]);
        return v;
    }

    std::uint32_t Be(std::uint64_t at) const
    {
        Need(at, 4, "faltan datos");
        std::uint32_t v = 0;
        for (std::uint64_t k = 0; k < 4; ++k)
            v = (v << 8) | static_cast<unsigned char>(b_[at + k]);
        return v;
    }

    // Checked first because substr would quietly return a shorter piece when the count runs past
    // the end.
    std::string_view Sub(std::uint64_t at, std::uint64_t count) const
    {
        Need(at, count, "faltan datos");
        return b_.substr(at, count);
    }

    [[noreturn]] void Fail(const std::string& why) const
    {
        throw plat::Exception(std::string("El logotipo no es una imagen ") + format_ + " válida: " + why);
    }

private:
    // A view, not a copy: the bytes must outlive the Blob.
    std::string_view b_;
    const char* format_;
};

void CheckSize(const Blob& b, std::int64_t w, std::int64_t h)
{
    const std::string size = std::to_string(w) + " × " + std::to_string(h) + " píxeles";
    if (w <= 0 || h <= 0)
        b.Fail("tamaño de " + size);
    // The sides are tested before the product, which therefore cannot overflow. 16,384 × 1,024 is
    // exactly the total allowed; 16,384 × 1,025 is refused although each side fits.
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        b.Fail("mide " + size + "; se admiten hasta " + std::to_string(kMaxSide) + " por lado y " +
               std::to_string(kMaxPixels) + " en total");
}

// --- Windows bitmaps ------------------------------------------------------

struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    explicit Mask(std::uint32_t m) : mask(m)
    {
        // An empty mask has no lowest bit, so the loop below would not end; max stays 0 and Of
        // gives 0.
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        max = m >> shift;
    }
    std::uint8_t Of(std::uint32_t pixel) const
    {
        // Multiplied in 64 bits, as a wide mask times 255 would not fit in 32.
        return max ? static_cast<std::uint8_t>(((pixel & mask) >> shift) * std::uint64_t{255} / max) : 0;
    }
};

DecodedPicture DecodeBmp(const Blob& b)
{
    // The 14 bytes of the file header and the 12 of the smallest information header.
    b.Need(0, 26, "la cabecera está incompleta");
    const std::uint64_t dataOffset = b.Le(10, 4);
    const std::uint64_t headerSize = b.Le(14, 4);
    const bool core = headerSize == 12;
    if (!core && headerSize < 40)
        b.Fail("cabecera de " + std::to_string(headerSize) + " bytes desconocida");
    b.Need(14, headerSize, "la cabecera está incompleta");
    // The 12-byte header keeps width and height as unsigned 16-bit values; the longer ones use
    // signed 32-bit values, where a negative height means rows stored from the top.
    const std::int64_t width = core ? b.Le(18, 2) : static_cast<std::int32_t>(b.Le(18, 4));
    const std::int64_t rawHeight = core ? b.Le(20, 2) : static_cast<std::int32_t>(b.Le(22, 4));
    const int bpp = static_cast<int>(b.Le(core ? 24 : 28, 2));
    const std::uint32_t compression = core ? 0 : b.Le(30, 4);
    const bool topDown = rawHeight < 0;
    // Taken in 64 bits, so even the lowest 32-bit height has a positive counterpart, which
    // CheckSize then refuses.
    const std::int64_t height = std::llabs(rawHeight);
    CheckSize(b, width, height);

    std::array<Mask, 3> masks{Mask(0xFF0000), Mask(0xFF00), Mask(0xFF)};
    if (compression == 3 && bpp == 32) {
        // Headers of 52 bytes or more hold the masks 40 bytes in, at 14 + 40 = 54. A 40-byte
        // header is followed by them, which is again 54.
        const std::uint64_t at = headerSize >= 52 ? 54 : 14 + headerSize;  // in the header, or after it
        masks = {Mask(b.Le(at, 4)), Mask(b.Le(at + 4, 4)), Mask(b.Le(at + 8, 4))};
    } else if (compression != 0) {
        b.Fail("compresión " + std::to_string(compression) + " no soportada");
    } else if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
        b.Fail(std::to_string(bpp) + " bits por píxel no soportados");
    }

    std::vector<std::array<std::uint8_t, 3>> palette;
    if (bpp <= 8) {
        const std::uint64_t entry = core ? 3 : 4;
        const std::uint64_t used = core ? 0 : b.Le(46, 4);
        // A count of 0 stands for the full palette: 16 colours at 4 bits. The limit on count also
        // keeps the size computed below small.
        const std::uint64_t count = used ? used : (std::uint64_t{1} << bpp);
        if (count > 256)
            b.Fail("paleta de " + std::to_string(count) + " colores");
        const std::uint64_t at = 14 + headerSize;
        b.Need(at, count * entry, "la paleta está incompleta");
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t p = at + i * entry;
            // Stored blue first; kept here as red, green, blue.
            palette.push_back({b.Byte(p + 2), b.Byte(p + 1), b.Byte(p)});
        }
    }

    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored
    // in 16.
    const std::uint64_t stride = (w * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4;
    // The whole pixel area is checked before the output is allocated, so a small file cannot claim
    // a large picture.
    b.Need(dataOffset, stride * h, "faltan datos de los píxeles");
    DecodedPicture pic{static_cast<int>(width), static_cast<int>(height), std::vector<std::uint8_t>(w * h * 3)};
    for (std::uint64_t y = 0; y < h; ++y) {
        // Unless stored from the top, the first output row is the last one stored: of 3 rows, row
        // 0 comes from stored row 2.
        const std::uint64_t row = dataOffset + (topDown ? y : h - 1 - y) * stride;
        std::uint8_t* out = pic.rgb.data() + y * w * 3;
        for (std::uint64_t x = 0; x < w; ++x, out += 3) {
            if (bpp <= 8) {
                const std::uint64_t bit = x * static_cast<std::uint64_t>(bpp);
                const std::uint8_t byte = b.Byte(row + bit / 8);
                // The leftmost pixel sits in the high bits: at 4 bits, pixel 0 is shifted by 4 and
                // pixel 1 by 0. The palette may be shorter than the bits allow, hence the check
                // that follows.
                const std::size_t index = (byte >> (8 - bpp - static_cast<int>(bit % 8))) & ((1u << bpp) - 1);
                if (index >= palette.size())
                    b.Fail("color " + std::to_string(index) + " fuera de la paleta");
                std::copy(palette[index].begin(), palette[index].end(), out);
            } else if (bpp == 24) {
                const std::uint64_t p = row + x * 3;
                out[0] = b.Byte(p + 2);
                out[1] = b.Byte(p + 1);
                out[2] = b.Byte(p);
            } else {
                const std::uint32_t pixel = b.Le(row + x * 4, 4);
                for (std::size_t c = 0; c < 3; ++c)
                    out[c] = masks[c].Of(pixel);
            }
        }
    }
    return pic;
}

// --- PNG --------------------------------------------------------------------

// Deflate never packs more than 1,032 bytes into one, so image data that
// small cannot fill the picture its header announces: refused before the
// buffer is allocated.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For 10, 20 and 12 the
// estimate is 18, so b wins. The tie order is part of the format; changing it would corrupt the
// rows.
int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Reverses the per-row filters in place; rows start with their filter byte.
// Gives the first unknown filter, or -1.
int Unfilter(std::vector<std::uint8_t>& data, std::size_t rowBytes, std::size_t rows, std::size_t bpp)
{
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = data.data() + y * (rowBytes + 1);
        // The row above without its filter byte. It has already been restored, as the filters
        // require, so rows must be handled from the top.
        const std::uint8_t* prev = y ? row - (rowBytes + 1) + 1 : nullptr;
        const int filter = row[0];
        if (filter > 4)
            return filter;
        std::uint8_t* cur = row + 1;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The same byte of the pixel to the left, already restored in this row; it counts as 0
            // for the first pixel.
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int up = prev ? prev[i] : 0;
            const int c = prev && i >= bpp ? prev[i - bpp] : 0;
            int add = 0;
            switch (filter) {
            case 1: add = a; break;
            case 2: add = up; break;
            // Added as int, so the sum keeps its ninth bit before halving.
            case 3: add = (a + up) / 2; break;
            case 4: add = Paeth(a, up, c); break;
            default: break;
            }
            // Filters work modulo 256: 200 + 100 is stored as 44.
            cur[i] = static_cast<std::uint8_t>(cur[i] + add);
        }
    }
    return -1;
}

std::uint8_t OverWhite(int value, int alpha)
{
    // Alpha 255 keeps the value and 0 gives white; black at alpha 128 becomes 127.
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha)) / 255);
}

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    // A colour type of -1 means that no IHDR has been read yet.
    int depth = 0, colorType = -1, interlace = 0;
};

DecodedPicture DecodePng(const Blob& b)
{
    PngHeader head;
    std::string idat;
    std::vector<std::array<std::uint8_t, 4>> palette;
    // Starts after the 8-byte signature. A block is 4 bytes of length, 4 of type, the data and 4
    // of checksum, hence the steps of 12 + length; the walk ends at IEND or when fewer than 12
    // bytes remain.
    for (std::uint64_t at = 8; b.Has(at, 12);) {
        const std::uint64_t length = b.Be(at);
        b.Need(at + 8, length + 4, "un bloque está incompleto");
        const std::string_view type = b.Sub(at + 4, 4);
        const std::string_view data = b.Sub(at + 8, length);
        if (type == "IHDR") {
            if (length < 13)
                b.Fail("la cabecera IHDR está incompleta");
            const Blob ihdr(data, "PNG");
            head = {ihdr.Be(0), ihdr.Be(4), ihdr.Byte(8), ihdr.Byte(9), ihdr.Byte(12)};
        } else if (type == "PLTE") {
            for (std::size_t i = 0; i + 3 <= length; i += 3)
                palette.push_back({static_cast<std::uint8_t>(data[i]), static_cast<std::uint8_t>(data[i + 1]),
                                   static_cast<std::uint8_t>(data[i + 2]), 255});
        } else if (type == "tRNS" && head.colorType == 3) {
            // Gives alpha to the first palette entries, so it has effect only after PLTE; entries
            // beyond its length stay opaque.
            for (std::size_t i = 0; i < length && i < palette.size(); ++i)
                palette[i][3] = static_cast<std::uint8_t>(data[i]);
        } else if (type == "IDAT") {
            // The blocks are pieces of one compressed stream, cut anywhere, so they are joined
            // before inflating.
            idat.append(data);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    // Channels by colour type; 0 marks the numbers that are not in use. Type 3 has one channel,
    // the palette index.
    static const std::array<int, 7> kChannels{1, 0, 3, 1, 2, 0, 4};
    if (head.colorType < 0)
        b.Fail("falta la cabecera IHDR");
    CheckSize(b, head.width, head.height);
    if (head.interlace != 0)
        b.Fail("las imágenes entrelazadas no están soportadas");
    if (head.colorType > 6 || kChannels[static_cast<std::size_t>(head.colorType)] == 0)
        b.Fail("tipo de color " + std::to_string(head.colorType) + " desconocido");
    const bool paletted = head.colorType == 3;
    const int depth = head.depth;
    if (paletted ? (depth != 1 && depth != 2 && depth != 4 && depth != 8) : (depth != 8 && depth != 16))
        b.Fail(std::to_string(depth) + " bits por muestra no soportados para el tipo de color " +
               std::to_string(head.colorType));
    const auto channels = static_cast<std::size_t>(kChannels[static_cast<std::size_t>(head.colorType)]);
    const std::size_t width = head.width, height = head.height;
    const std::size_t bits = channels * static_cast<std::size_t>(depth);
    // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes.
    const std::size_t rowBytes = (width * bits + 7) / 8;
    // The filters look back by whole bytes, so pixels smaller than a byte use the byte before.
    const std::size_t bpp = std::max<std::size_t>(1, bits / 8);
    const std::size_t rawSize = height * (rowBytes + 1);  // at most kMaxPixels × 8 bytes and a byte a row
    if (rawSize > idat.size() * kMaxDeflateRatio + 1024)
        b.Fail("los datos de la imagen no alcanzan para su tamaño");

    std::vector<std::uint8_t> raw(rawSize);
    uLongf size = static_cast<uLongf>(raw.size());
    // Too much data makes the call fail, as the buffer holds exactly rawSize; too little shows in
    // size. Either way the picture is refused rather than left part blank.
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())) != Z_OK ||
        size != raw.size())
        b.Fail("los datos comprimidos están dañados");
    if (const int filter = Unfilter(raw, rowBytes, height, bpp); filter >= 0)
        b.Fail("filtro de fila " + std::to_string(filter) + " desconocido");

    DecodedPicture pic{static_cast<int>(width), static_cast<int>(height), std::vector<std::uint8_t>(width * height * 3)};
    const std::size_t step = static_cast<std::size_t>(depth) / 8;  // bytes per sample, 8 and 16 bits
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = raw.data() + y * (rowBytes + 1) + 1;
        std::uint8_t* out = pic.rgb.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            if (paletted) {
                const std::size_t bit = x * static_cast<std::size_t>(depth);
                // At 2 bits, pixel 5 starts at bit 10: byte 1, shifted right by 4.
                const std::size_t index = (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
                if (index >= palette.size())
                    b.Fail("color " + std::to_string(index) + " fuera de la paleta");
                for (std::size_t c = 0; c < 3; ++c)
                    out[c] = OverWhite(palette[index][c], palette[index][3]);
                continue;
            }
            // Samples of 16 bits store the high byte first, so reading one byte at each step
            // reduces them to 8 bits.
            const std::uint8_t* px = row + x * channels * step;  // high byte of each sample
            const bool gray = channels <= 2;
            // Alpha is the last channel of the 2- and 4-channel types; gray pixels repeat channel
            // 0 in all three outputs.
            const int alpha = channels == 2 || channels == 4 ? px[(channels - 1) * step] : 255;
            for (std::size_t c = 0; c < 3; ++c)
                out[c] = OverWhite(px[(gray ? 0 : c) * step], alpha);
        }
    }
    return pic;
}

}  // namespace

// The format is told by the leading bytes alone. The result owns its pixels, so the bytes are
// needed only during the call.
DecodedPicture DecodePicture(std::string_view bytes)
{
    if (bytes.starts_with("BM"))
        return DecodeBmp(Blob(bytes, "BMP"));
    if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return DecodePng(Blob(bytes, "PNG"));
    throw plat::Exception("El logotipo no es una imagen BMP ni PNG");
}

}  // namespace rpt
