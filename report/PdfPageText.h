#pragma once

// The text of a PDF page written straight into the page's content stream:
// the operators the PDF library writes for text (BT, Tf, Td, Tj, rg, ET),
// without its checks and number formatting per operator, which in a long
// report cost more than the text itself. Positions go in thousandths of a
// point relative to the last line's start (so they never drift), strings
// in 7 bits with octal escapes. The library still owns the page, its
// resources and every other drawing: Flush before anything is drawn
// through it. Fonts are named in the page's resources by the library, and
// the characters shown are marked in each font (MarkCharactersShown,
// before the document is saved) so that its embedded subset holds them.
//
// Reaches into libharu 2.3's page record (its installed hpdf_pages.h) for
// the content stream. Only the thread that owns the document calls in.

#include "report/PreparedReport.h"

#include <hpdf.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rpt {

class PdfPageText {
public:
    void StartPage(HPDF_Page page);
    // At (x, y) in points from the page's bottom left, in the font's
    // WinAnsi bytes.
    void Show(HPDF_Font font, double size, Color color, double x, double y, std::string_view winAnsi);
    // Ends the text object and hands what was written to the page's stream.
    // The library may change the fill colour afterwards: it is set again.
    void Flush();
    // Every character shown in each font, for the embedded subsets.
    void MarkCharactersShown();

private:
    struct Shown {
        HPDF_Font font;
        std::array<bool, 256> bytes{};
    };

    const char* LocalName(HPDF_Font font);
    Shown& ShownIn(HPDF_Font font);

    HPDF_Page page_ = nullptr;
    std::string content_;
    bool inText_ = false;
    std::int64_t lineX_ = 0, lineY_ = 0;  // thousandths of a point
    HPDF_Font font_ = nullptr;
    double size_ = 0;
    Color color_ = kNoColor;
    std::vector<std::pair<HPDF_Font, const char*>> pageFonts_;
    std::vector<Shown> shown_;
    Shown* lastShown_ = nullptr;
};

}  // namespace rpt
