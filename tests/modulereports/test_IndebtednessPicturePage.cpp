// The picture's pages: colours that stay apart in grey, every cost centre
// once however many pages they take, and no page without rows.

#include "modulereports/IndebtednessPicturePage.h"

#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <variant>

namespace {

// Brightness from 0 to 255 of a colour packed as red, green, blue from the high byte down. The
// weights add up to 1, so pure white gives 255.
double grey(rpt::Color c)
{
    return 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
}

TEST(PicturePage, BandColoursStayApartInGrey)
{
    for (std::size_t a = 0; a < IndebtednessPicture::kBands; ++a)
        for (std::size_t b = a + 1; b < IndebtednessPicture::kBands; ++b)
            EXPECT_GE(std::abs(grey(rpt::PictureBandColor(a)) - grey(rpt::PictureBandColor(b))), 20)
                << IndebtednessPicture::BandName(a) << " / " << IndebtednessPicture::BandName(b);
    // No absolute value here: the colour with capacity must be the lighter one.
    EXPECT_GE(grey(rpt::kPictureWithCapacity) - grey(rpt::kPictureWithoutCapacity), 100);
}

TEST(PicturePage, EveryCostCentreOnceAndWithinThePage)
{
    std::vector<PictureRow> rows;
    // Ninety centres, CC-100 to CC-189, are enough to need a second page; every fourth has 0 as
    // its last figure.
    for (int i = 0; i < 90; ++i)
        rows.push_back({"CC-" + std::to_string(100 + i), 5.0 * (i % 12), i % 4 == 0 ? 0.0 : 100.0});
    const rpt::PreparedReport r = rpt::PreparePicturePage(CountPicture(rows), {"Empresa", "900", "junio"});
    ASSERT_GE(r.pages.size(), 2U);
    std::map<std::string, int> seen;
    for (const rpt::Page& page : r.pages)
        for (const rpt::PageObject& o : page.objects) {
            if (const auto* t = std::get_if<rpt::TextObject>(&o)) {
                // True only when the text begins with CC-, so titles and figures are not counted.
                if (t->text.rfind("CC-", 0) == 0)
                    ++seen[t->text];
                // The lower edge of each text must stay at least 10 units above the page's end.
                EXPECT_LE(t->box.y + t->box.height, page.height - 10) << t->text;
                EXPECT_FALSE(t->lines.empty()) << "cut: " << t->text;
            }
        }
    // With the loop below, rules out both a lost centre and one repeated on the next page.
    EXPECT_EQ(seen.size(), 90U);
    for (const auto& [name, times] : seen)
        EXPECT_EQ(times, 1) << name;
}

TEST(PicturePage, NoRowsNoPicture)
{
    TDtmGnLibre lib;
    TDtmNmQolba dm(lib);
    plat::TClientDataSet company;
    // Caught by hand because the message is checked too; FAIL covers the case where nothing is
    // thrown.
    try {
        rpt::PreparePicture(dm, company);
        FAIL() << "a picture without rows";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "No hay resultados para el panorama: genere primero el reporte");
    }
}

}  // namespace
