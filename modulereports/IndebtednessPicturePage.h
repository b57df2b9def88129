#pragma once
// The company's picture as pages of the report engine, drawn with its own
// rectangles, lines and texts (vector in the PDF, the preview and print):
// a bar per level band, then a row per cost centre with its contracts
// split into those with and without capacity, its average level and the
// count without capacity. The centres go on as many pages as they need.
// The colours are a light-to-dark ramp that stays apart in grey.

#include "calc/IndebtednessPicture.h"
#include "report/PreparedReport.h"

#include <cstddef>
#include <string>

class TDtmNmQolba;

namespace plat {
class TClientDataSet;
}

namespace rpt {

struct PictureHeading {
    std::string company;
    std::string nit;
    std::string period;  // as shown: "01/06/2026 a 30/06/2026"
};

PreparedReport PreparePicturePage(const IndebtednessPicture& picture, const PictureHeading& heading);

// The band's fill; kWithoutCapacity is the darkest.
Color PictureBandColor(std::size_t band);
// The two parts of a cost centre's bar.
inline constexpr Color kPictureWithCapacity = 0xFED976u;
inline constexpr Color kPictureWithoutCapacity = 0x1A1A1Au;

// The module's last run: its result rows, its period, and the company's
// name and NIT (nom_empr, nit_empr of the given dataset). Raises
// plat::Exception "No hay resultados ..." when there are no rows.
PreparedReport PreparePicture(TDtmNmQolba& module, plat::TClientDataSet& company);

// The same into a PDF file that appears under path only when complete.
void WritePicturePdf(TDtmNmQolba& module, plat::TClientDataSet& company, const std::string& path);

}  // namespace rpt
