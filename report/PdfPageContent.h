#pragma once

// The content stream of one PDF page, written as operators straight into
// a string: text (BT, Tf, Td, Tj, ET), colours, lines, filled rectangles
// and pictures. Positions in points from the page's bottom left; numbers
// in thousandths of a point, the text's relative to the last line's start
// so they never drift; strings in 7 bits with octal escapes. Fonts and
// pictures are named by their index in the document's shared resources
// (/F1, /Im1, ...). Touches no file: pages are built on one thread and
// compressed on others.

#include "report/PreparedReport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rpt {

class PdfPageContent {
public:
    // At (x, y), in the font's WinAnsi bytes.
    void Text(int font, double size, Color color, double x, double y, std::string_view winAnsi);
    void FillRect(double x, double y, double width, double height, Color color);
    // Segments drawn by MoveTo/LineTo until Stroke, in this width and colour.
    void StrokeStyle(double width, Color color);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Stroke();
    // The picture's lower left corner at (x, y).
    void Image(int image, double x, double y, double width, double height);

    // What was written; the next page starts from the initial state.
    std::string Take();

    // A number as the content writes its own, to the thousandth and as
    // short as it goes ("548.46", "0"): for the document's other objects.
    static std::string Number(double v);

private:
    void EndText();
    void Fill(Color color);
    void Point(double x, double y, const char* op);

    std::string content_;
    bool inText_ = false;
    std::int64_t lineX_ = 0, lineY_ = 0;  // thousandths of a point
    int font_ = -1;
    double size_ = 0;
    Color fill_ = kNoColor;
    Color stroke_ = kNoColor;
    double lineWidth_ = -1;
};

}  // namespace rpt
