/*
 * Builds a page's operators by appending to one string while tracking the state a viewer would
 * hold at that point: open text object, line start, font, colours and line width. Drawing calls
 * compare their arguments with that state and leave out settings that would change nothing. Text
 * opens a text object on demand; rectangles, stroke settings and pictures close it first. Take
 * closes the last one, hands the string over and resets the state for the next page.
 */
#include "report/PdfPageContent.h"

#include <cmath>
#include <utility>

namespace rpt {

namespace {

std::int64_t Thousandths(double v)
{
    return std::llround(v * 1000.0);
}

// As the shortest decimal: 548460 -> "548.46", -12756 -> "-12.756", 0 -> "0".
void AppendNumber(std::string& out, std::int64_t thousandths)
{
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    out += std::to_string(thousandths / 1000);
    int fraction = static_cast<int>(thousandths % 1000);
    if (fraction == 0)
        return;
    // A point and up to three digits, ending as soon as the rest is zero: 460 gives '4', then '6',
    // and stops with n = 3, so ".46". Leading zeros survive: 5 gives ".005".
    char digits[4] = {'.', 0, 0, 0};
    int n = 1;
    for (int div = 100; fraction != 0; div /= 10) {
        digits[n++] = static_cast<char>('0' + fraction / div);
        fraction %= div;
    }
    out.append(digits, static_cast<std::size_t>(n));
}

void AppendValue(std::string& out, double v)
{
    AppendNumber(out, Thousandths(v));
    out += ' ';
}

void AppendColor(std::string& out, Color c, const char* op)
{
    // Red, green and blue from the high byte down, scaled to 0..1: 0x800000 with "rg" becomes
    // "0.502 0 0 rg".
    for (const int shift : {16, 8, 0})
        AppendValue(out, ((c >> shift) & 0xFF) / 255.0);
    out += op;
    out += '\n';
}

// A literal string: parentheses and the backslash escaped, and every byte
// outside printable ASCII as three octal digits.
void AppendLiteral(std::string& out, std::string_view bytes)
{
    out += '(';
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b > 0x7E) {
            // Three digits even for small values, so that a digit following in the text cannot be
            // read as part of the escape. 0xE9 becomes \351.
            const char octal[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                                   static_cast<char>('0' + (b & 7))};
            out.append(octal, 4);
        } else {
            out += ch;
        }
    }
    out += ')';
}

}  // namespace

void PdfPageContent::Text(int font, double size, Color color, double x, double y, std::string_view winAnsi)
{
    if (!inText_) {
        content_ += "BT\n";
        inText_ = true;
        lineX_ = lineY_ = 0;
        // No valid index equals -1, so the first text of a text object writes its own Tf.
        font_ = -1;
    }
    Fill(color);
    if (font != font_ || size != size_) {
        content_ += "/F" + std::to_string(font + 1) + ' ';
        AppendNumber(content_, Thousandths(size));
        content_ += " Tf\n";
        font_ = font;
        size_ = size;
    }
    const std::int64_t tx = Thousandths(x), ty = Thousandths(y);
    // Subtracting positions already rounded makes the moves add up exactly to tx and ty; rounding
    // the differences instead would let the errors pile up down the page.
    AppendNumber(content_, tx - lineX_);
    content_ += ' ';
    AppendNumber(content_, ty - lineY_);
    content_ += " Td\n";
    lineX_ = tx;
    lineY_ = ty;
    AppendLiteral(content_, winAnsi);
    content_ += " Tj\n";
}

void PdfPageContent::FillRect(double x, double y, double width, double height, Color color)
{
    EndText();
    Fill(color);
    AppendValue(content_, x);
    AppendValue(content_, y);
    AppendValue(content_, width);
    AppendValue(content_, height);
    content_ += "re\nf\n";
}

void PdfPageContent::StrokeStyle(double width, Color color)
{
    EndText();
    if (color != stroke_) {
        AppendColor(content_, color, "RG");
        stroke_ = color;
    }
    if (width != lineWidth_) {
        AppendValue(content_, width);
        content_ += "w\n";
        lineWidth_ = width;
    }
}

void PdfPageContent::MoveTo(double x, double y)
{
    // Path operators may not stand inside a text object, and this call does not close one:
    // StrokeStyle has to come between the last Text and the path.
    Point(x, y, "m\n");
}

void PdfPageContent::LineTo(double x, double y)
{
    Point(x, y, "l\n");
}

void PdfPageContent::Stroke()
{
    content_ += "S\n";
}

void PdfPageContent::Image(int image, double x, double y, double width, double height)
{
    EndText();
    // The picture is a unit square that cm scales and moves into place; q and Q confine that
    // matrix to it, so later coordinates are unaffected.
    content_ += "q\n";
    AppendValue(content_, width);
    content_ += "0 0 ";
    AppendValue(content_, height);
    AppendValue(content_, x);
    AppendValue(content_, y);
    content_ += "cm\n/Im" + std::to_string(image + 1) + " Do\nQ\n";
}

std::string PdfPageContent::Take()
{
    // Must precede the move, or the ET would be missing from the page returned.
    EndText();
    std::string out = std::move(content_);
    *this = PdfPageContent();
    content_.reserve(out.size());  // pages of a report are alike: no growing by copies
    return out;
}

std::string PdfPageContent::Number(double v)
{
    std::string out;
    AppendNumber(out, Thousandths(v));
    return out;
}

void PdfPageContent::EndText()
{
    if (inText_)
        content_ += "ET\n";
    inText_ = false;
}

void PdfPageContent::Fill(Color color)
{
    if (color != fill_) {
        AppendColor(content_, color, "rg");
        fill_ = color;
    }
}

void PdfPageContent::Point(double x, double y, const char* op)
{
    AppendValue(content_, x);
    AppendValue(content_, y);
    content_ += op;
}

}  // namespace rpt
