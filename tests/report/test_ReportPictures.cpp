#include "report/PictureDecoder.h"
#include "report/PngEncoder.h"
#include "report/ReportEngine.h"

#include "ReportTestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void PutLe(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A Windows bitmap, bottom-up, rows padded to four bytes; pixels RGB from the top.
std::string Bmp(int w, int h, int bpp, const std::vector<std::uint8_t>& pixels, const std::vector<std::uint32_t>& palette = {})
{
    const int stride = (w * bpp + 31) / 32 * 4;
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
    for (int i = 0; i < 5; ++i)
        PutLe(s, i == 3 ? static_cast<std::uint32_t>(palette.size()) : 0, 4);
    for (std::uint32_t c : palette)
        PutLe(s, c, 4);  // blue, green, red, 0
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
        row.resize(static_cast<std::size_t>(stride), '\0');
        s += row;
    }
    return s;
}

const std::vector<std::uint8_t> kRgb{255, 0, 0, 0, 255, 0, 0, 0, 255,  // top row: red, green, blue
                                     10, 20, 30, 40, 50, 60, 70, 80, 90};

TEST(ReportPictures, DecodesBitmapsAndPng)
{
    const auto bmp24 = rpt::DecodePicture(Bmp(3, 2, 24, kRgb));
    ASSERT_TRUE(bmp24);
    EXPECT_EQ(bmp24->width, 3);
    EXPECT_EQ(bmp24->height, 2);
    EXPECT_EQ(bmp24->rgb, kRgb);

    const auto bmp8 = rpt::DecodePicture(Bmp(2, 1, 8, {1, 0}, {0x00FFFFFF, 0x00336699}));
    ASSERT_TRUE(bmp8);
    EXPECT_EQ(bmp8->rgb, (std::vector<std::uint8_t>{0x33, 0x66, 0x99, 255, 255, 255}));

    const std::vector<std::uint8_t> png = rpt::EncodePng(3, 2, kRgb);
    const auto decoded = rpt::DecodePicture(std::string(png.begin(), png.end()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->rgb, kRgb);
}

TEST(ReportPictures, DamagedOrUnknownBytesGiveNothing)
{
    std::string truncated = Bmp(3, 2, 24, kRgb);
    truncated.resize(truncated.size() - 4);
    const std::vector<std::uint8_t> png = rpt::EncodePng(3, 2, kRgb);
    std::string badPng(png.begin(), png.end());
    badPng[badPng.size() / 2] ^= 0x55;
    for (const std::string& bytes : {std::string(), std::string("GIF89a"), truncated, badPng}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(rpt::DecodePicture(bytes));
    }
}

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
    EXPECT_NEAR(centred.box.x, 10 + (40 - 15) / 2.0, 1e-9);
    EXPECT_NEAR(pictures[1]->box.x, 10 + 50, 1e-9);
    EXPECT_NEAR(pictures[1]->box.y, 10, 1e-9);
}

TEST(ReportPictures, UndecodableLogoPrintsNothingAndTheReportGoesOn)
{
    rptfx::ReportTestData data({}, "no es una imagen");
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(kLogo, "logo.json");
    const rpt::PreparedReport r = rpt::ReportEngine(t, data.Bindings()).Prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    for (const rpt::PageObject& o : r.pages[0].objects)
        EXPECT_FALSE(std::holds_alternative<rpt::PictureObject>(o));
    EXPECT_EQ(rptfx::TextOf(r.pages[0], "Caption"), "Empresa de Prueba S.A.");
}

}  // namespace
