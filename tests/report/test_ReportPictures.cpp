/*
 * Checks logo pictures from raw bytes to the prepared page. Small builders write BMP and PNG files
 * byte by byte, so a test knows which pixels must come back and can damage one header field at a
 * time. The decoder is tried first on good files, then on damaged ones that must raise a Spanish
 * error, then at its size limit. The last two tests send a logo through template, bindings and
 * engine, where a good picture is fitted to its box and a bad one is left out without stopping the
 * report.
 */
#include "report/PictureDecoder.h"
#include "report/PngEncoder.h"
#include "report/ReportEngine.h"

#include "tests/MalformedInput.h"
#include "ReportTestData.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Appends the low bytes of v, least significant first: 0x0102 in 2 bytes gives 02 01.
void PutLe(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A Windows bitmap, bottom-up, rows padded to four bytes; pixels RGB from the top.
std::string Bmp(int w, int h, int bpp, const std::vector<std::uint8_t>& pixels, const std::vector<std::uint32_t>& palette = {})
{
    // Rounds the row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32
    // = 3 words, 12 bytes.
    const int stride = (w * bpp + 31) / 32 * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // palette colour; with no palette that is 54.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + 4 * palette.size());
    std::string s = "BM";
    PutLe(s, offset + static_cast<std::uint32_t>(stride * h), 4);
    PutLe(s, 0, 4);
    PutLe(s, offset, 4);
    PutLe(s, 40, 4);
    PutLe(s, static_cast<std::uint32_t>(w), 4);
    PutLe(s, static_cast<std::uint32_t>(h), 4);
    PutLe(s, 1, 2);
    PutLe(s, static_cast<std::uint32_t>(bpp), 2);
    PutLe(s, 0, 4);
    // The five closing fields of the info header stay zero except the fourth, the number of
    // colours in use, which lands at byte 46 of the file.
    for (int i = 0; i < 5; ++i)
        PutLe(s, i == 3 ? static_cast<std::uint32_t>(palette.size()) : 0, 4);
    for (std::uint32_t c : palette)
        PutLe(s, c, 4);  // blue, green, red, 0
    // The format stores the bottom row first, while the pixels argument starts at the top, so the
    // rows are walked backwards.
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            if (bpp == 24) {
                const std::uint8_t* p = &pixels[i * 3];
                row += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            } else {
                row += static_cast<char>(pixels[i]);  // 8 bits: palette indexes
            }
        }
        // Fills the row up to the stride: 9 bytes of colour become 12.
        row.resize(static_cast<std::size_t>(stride), '\0');
        s += row;
    }
    return s;
}

const std::vector<std::uint8_t> kRgb{255, 0, 0, 0, 255, 0, 0, 0, 255,  // top row: red, green, blue
                                     10, 20, 30, 40, 50, 60, 70, 80, 90};

TEST(ReportPictures, DecodesBitmapsAndPng)
{
    const rpt::DecodedPicture bmp24 = rpt::DecodePicture(Bmp(3, 2, 24, kRgb));
    EXPECT_EQ(bmp24.width, 3);
    EXPECT_EQ(bmp24.height, 2);
    EXPECT_EQ(bmp24.rgb, kRgb);

    // Index 1 comes first, so 0x00336699, stored as 99 66 33 00, must decode to red 33, green 66,
    // blue 99; index 0 then gives white.
    const rpt::DecodedPicture bmp8 = rpt::DecodePicture(Bmp(2, 1, 8, {1, 0}, {0x00FFFFFF, 0x00336699}));
    EXPECT_EQ(bmp8.rgb, (std::vector<std::uint8_t>{0x33, 0x66, 0x99, 255, 255, 255}));

    const std::vector<std::uint8_t> png = rpt::EncodePng(3, 2, kRgb);
    const rpt::DecodedPicture decoded = rpt::DecodePicture(std::string(png.begin(), png.end()));
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.rgb, kRgb);
}

// A PNG with the given header fields and image data; the decoder reads no CRC.
std::string Png(std::uint32_t w, std::uint32_t h, int depth, int colorType, const std::string& idat)
{
    // A chunk is its data length in four big-endian bytes, the type, the data and four bytes of
    // CRC, left at zero here.
    const auto chunk = [](const char* type, const std::string& data) {
        std::string c;
        for (int i = 3; i >= 0; --i)
            c += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
        return c + type + data + std::string(4, '\0');
    };
    std::string ihdr;
    for (std::uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i)
            ihdr += static_cast<char>((v >> (8 * i)) & 0xFF);
    // Compression, filter and interlace methods follow the colour type, all zero.
    ihdr += {static_cast<char>(depth), static_cast<char>(colorType), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

struct Undecodable {
    const char* name;
    std::string bytes;
    const char* message;  // the start of the error
};

std::vector<Undecodable> UndecodableCases()
{
    // The file has 54 + 2 * 12 = 78 bytes. Dropping 4 removes the 3 padding bytes of the last
    // stored row and one byte of a real pixel, so the loss reaches the colours.
    std::string truncated = Bmp(3, 2, 24, kRgb);
    truncated.resize(truncated.size() - 4);
    const std::vector<std::uint8_t> png = rpt::EncodePng(3, 2, kRgb);
    std::string badPng(png.begin(), png.end());
    badPng[badPng.size() / 2] ^= 0x55;
    std::string bigPalette = Bmp(2, 1, 8, {1, 0}, {0x00FFFFFF, 0x00336699});
    // Bytes 46 and 47 hold the low half of the colour count; 01 01 reads as 256 + 1, one more than
    // 8-bit indexes can address.
    bigPalette[46] = 0x01;  // 257 colours in use
    bigPalette[47] = 0x01;
    constexpr const char* kBmp = "El logotipo no es una imagen BMP válida: ";
    constexpr const char* kPng = "El logotipo no es una imagen PNG válida: ";
    // The built PNGs sit close to the limits: 16,385 is one over the longest side, and 16,384 x
    // 1,025 is one row more than the 16,777,216 pixels of 4,096 x 4,096. That last size is paired
    // with 100 bytes of data, far too few for its rows.
    return {
        {"Empty", "", "El logotipo no es una imagen BMP ni PNG"},
        {"Gif", "GIF89a", "El logotipo no es una imagen BMP ni PNG"},
        {"BmpCutShort", truncated, kBmp},
        {"BmpPaletteOver256", bigPalette, kBmp},
        {"BmpHeaderSizeWraps", testfx::MalformedInput("report", "logo_bmp_header_size_wrap.bmp"), kBmp},
        {"BmpReadPastEnd", testfx::MalformedInput("report", "logo_bmp_out_of_bounds_2.bmp"), kBmp},
        {"PngDamagedData", badPng, kPng},
        {"PngSizeWrapsRowBuffer", testfx::MalformedInput("report", "logo_png_size_wrap_heap_write.png"), kPng},
        {"PngHugeSize", testfx::MalformedInput("report", "logo_png_huge_size_length_error.png"), kPng},
        {"PngHugeAllocation", testfx::MalformedInput("report", "logo_png_huge_size_alloc.png"), kPng},
        {"PngSideOverLimit", Png(16'385, 1, 8, 2, ""), kPng},
        {"PngPixelsOverLimit", Png(16'384, 1'025, 8, 0, ""), kPng},
        {"PngDataTooSmallForSize", Png(4'096, 4'096, 8, 6, std::string(100, '\0')), kPng},
        {"PngNoHeader", std::string("\x89PNG\r\n\x1a\n", 8), kPng},
    };
}

TEST(ReportPictures, DamagedOrUnknownBytesRaiseTheirSpanishError)
{
    for (const Undecodable& c : UndecodableCases()) {
        SCOPED_TRACE(c.name);
        try {
            rpt::DecodePicture(c.bytes);
            ADD_FAILURE() << "se decodificó";
        } catch (const plat::Exception& e) {
            // Only the start is compared, as the rest of the message tells the particular damage.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
}

TEST(ReportPictures, ASideAtTheLimitDecodes)
{
    // One row of 16,384 RGB pixels, 49,152 bytes, with the side exactly at the limit that 16,385
    // exceeds above.
    const std::vector<std::uint8_t> row(16'384 * 3, 200);
    const std::vector<std::uint8_t> png = rpt::EncodePng(16'384, 1, row);
    const rpt::DecodedPicture wide = rpt::DecodePicture(std::string(png.begin(), png.end()));
    EXPECT_EQ(wide.width, 16'384);
    EXPECT_EQ(wide.rgb, row);
}

// Both pictures read the same field and have boxes of the same size; they differ in position and
// in "center", which the first leaves at its default. The caption shows whether the band still
// prints when the pictures don't.
constexpr const char* kLogo = R"({"pageHeader": {"height": 20, "objects": [
  {"name": "Centred", "type": "picture", "box": [0, 0, 40, 10], "field": "QryGnEmpre.BMP_REPO"},
  {"name": "Left", "type": "picture", "box": [50, 0, 40, 10], "field": "QryGnEmpre.BMP_REPO", "center": false},
  {"name": "Caption", "box": [100, 0, 40, 10], "text": "[QryGnEmpre.\"NOM_EMPR\"]"}]}})";

TEST(ReportPictures, LogoKeepsItsAspectRatioInItsBox)
{
    rptfx::ReportTestData data({}, Bmp(3, 2, 24, kRgb));
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(kLogo, "logo.json");
    const rpt::PreparedReport r = rpt::ReportEngine(t, data.Bindings()).Prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    // Page objects are a variant, so pictures are picked out by type; they keep template order,
    // Centred before Left.
    std::vector<const rpt::PictureObject*> pictures;
    for (const rpt::PageObject& o : r.pages[0].objects)
        if (const auto* p = std::get_if<rpt::PictureObject>(&o))
            pictures.push_back(p);
    ASSERT_EQ(pictures.size(), 2u);
    const rpt::PictureObject& centred = *pictures[0];
    EXPECT_EQ(centred.name, "Centred");
    EXPECT_EQ(centred.rgb, kRgb);
    EXPECT_NEAR(centred.box.height, 10, 1e-9);  // 3 x 2 in 40 x 10: the height limits
    EXPECT_NEAR(centred.box.width, 15, 1e-9);
    // The scale is the smaller of 40 / 3 and 10 / 2, so 5, and the picture is 15 x 10. The 25 mm
    // left over are split in two, giving x = 10 + 12.5 = 22.5, where the first 10 is the page
    // margin.
    EXPECT_NEAR(centred.box.x, 10 + (40 - 15) / 2.0, 1e-9);
    // Without centring the picture stays at the left edge of its box.
    EXPECT_NEAR(pictures[1]->box.x, 10 + 50, 1e-9);
    EXPECT_NEAR(pictures[1]->box.y, 10, 1e-9);
}

TEST(ReportPictures, UndecodableLogoPrintsNothingAndTheReportGoesOn)
{
    // These bytes begin like neither a BMP nor a PNG, so decoding fails; the engine has to absorb
    // that error instead of letting it end Prepare.
    rptfx::ReportTestData data({}, "no es una imagen");
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(kLogo, "logo.json");
    const rpt::PreparedReport r = rpt::ReportEngine(t, data.Bindings()).Prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    for (const rpt::PageObject& o : r.pages[0].objects)
        EXPECT_FALSE(std::holds_alternative<rpt::PictureObject>(o));
    // The caption comes after both pictures in the band, so its text proves that the objects
    // behind a failed logo are still printed.
    EXPECT_EQ(rptfx::TextOf(r.pages[0], "Caption"), "Empresa de Prueba S.A.");
}

}  // namespace
