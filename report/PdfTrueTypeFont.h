#pragma once

// A TrueType face embedded in a PDF as a simple font in the WinAnsi
// encoding: the font dictionary with the widths the layout measured with,
// its descriptor read from the file's own tables, and the file itself,
// compressed and cut down to the glyphs of the characters shown (the
// tables a PDF reader needs, the outlines of the other glyphs left empty). A file that cannot be read, or lacks the tables a
// descriptor needs, raises plat::Exception "Error al generar el PDF: ...".

#include "report/PdfFile.h"
#include "report/PreparedReport.h"

#include <array>
#include <string>

namespace rpt {

class PdfTrueTypeFont {
public:
    explicit PdfTrueTypeFont(const Font& font);

    // The dictionary under number, its descriptor and file under numbers of
    // their own; shown marks the WinAnsi bytes the pages show in it. tag
    // (six capitals) names the subset.
    void Write(PdfFile& file, int number, const std::array<bool, 256>& shown, const std::string& tag) const;

private:
    std::string Subset(const std::array<bool, 256>& shown) const;

    Font font_;
    std::string file_;
    std::string bytes_;
    std::string postScriptName_;
    double scale_ = 1;  // font units to thousandths of the em
    int bbox_[4] = {0, 0, 0, 0};
    int ascent_ = 0, descent_ = 0, capHeight_ = 0;
    double italicAngle_ = 0;
    bool fixedPitch_ = false;
};

}  // namespace rpt
