/*
 * Collects a page's text operators in a string and hands them to the library's own content stream
 * in batches. StartPage sets the page, Show appends text and writes colour or font when they
 * differ from the last ones, and Flush closes the text object and passes the batch on. Two records
 * run alongside: the fonts' resource names, kept for the current page, and the bytes shown in each
 * font, kept across pages until MarkCharactersShown reports them to the library.
 */
#include "report/PdfPageText.h"

#include "platform/Exception.h"

#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <cmath>
#include <cstdlib>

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
    // Digits are taken from the hundreds down until nothing is left: 756 gives ".756", 50 gives
    // ".05".
    char digits[4] = {'.', 0, 0, 0};
    int n = 1;
    for (int div = 100; fraction != 0; div /= 10) {
        digits[n++] = static_cast<char>('0' + fraction / div);
        fraction %= div;
    }
    out.append(digits, static_cast<std::size_t>(n));
}

void AppendColor(std::string& out, Color c)
{
    // Components run from the high byte down, divided by 255 to reach 0..1: 0xFF8000 becomes "1
    // 0.502 0 rg".
    for (const int shift : {16, 8, 0}) {
        AppendNumber(out, Thousandths(((c >> shift) & 0xFF) / 255.0));
        out += ' ';
    }
    out += "rg\n";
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

void PdfPageText::StartPage(HPDF_Page page)
{
    page_ = page;
    // Text not flushed yet is dropped here, so Flush has to come before the next page starts.
    // shown_ is left alone because it covers the whole document.
    content_.clear();
    inText_ = false;
    font_ = nullptr;
    size_ = 0;
    color_ = kNoColor;
    pageFonts_.clear();
}

void PdfPageText::Show(HPDF_Font font, double size, Color color, double x, double y, std::string_view winAnsi)
{
    if (!inText_) {
        content_ += "BT\n";
        inText_ = true;
        // BT puts the line start back at the origin, so the first Td of a text object carries the
        // full position.
        lineX_ = lineY_ = 0;
    }
    if (color != color_) {
        AppendColor(content_, color);
        color_ = color;
    }
    if (font != font_ || size != size_) {
        content_ += '/';
        content_ += LocalName(font);
        content_ += ' ';
        AppendNumber(content_, Thousandths(size));
        content_ += " Tf\n";
        font_ = font;
        size_ = size;
    }
    const std::int64_t tx = Thousandths(x), ty = Thousandths(y);
    // The difference of two rounded positions, not a rounded difference: lines at 10.0004 and
    // 20.0008 become 10 and 20.001, and the second moves by 10.001.
    AppendNumber(content_, tx - lineX_);
    content_ += ' ';
    AppendNumber(content_, ty - lineY_);
    content_ += " Td\n";
    lineX_ = tx;
    lineY_ = ty;
    AppendLiteral(content_, winAnsi);
    content_ += " Tj\n";
    // Recorded by byte, before any encoding is looked up; escaping in the content stream makes no
    // difference here.
    Shown& shown = ShownIn(font);
    for (const char ch : winAnsi)
        shown.bytes[static_cast<unsigned char>(ch)] = true;
}

void PdfPageText::Flush()
{
    if (inText_)
        content_ += "ET\n";
    inText_ = false;
    // font_ and size_ stay as they are, since a font set by Tf outlives the text object within a
    // page.
    color_ = kNoColor;
    if (content_.empty())
        return;
    // Fetched only when there is something to write, so a Flush with nothing pending does not
    // touch page_.
    const HPDF_Stream stream = static_cast<HPDF_PageAttr>(page_->attr)->stream;
    if (HPDF_Stream_Write(stream, reinterpret_cast<const HPDF_BYTE*>(content_.data()),
                          static_cast<HPDF_UINT>(content_.size())) != HPDF_OK)
        throw plat::Exception("Error al generar el PDF: memoria insuficiente");
    content_.clear();
}

void PdfPageText::MarkCharactersShown()
{
    // The call is made for its side effect of marking the characters as used in the font; the
    // width it returns is ignored. One string with each byte once is enough, however often the
    // text repeated it. Byte 0 is left out.
    for (const Shown& s : shown_) {
        std::string bytes;
        for (int b = 1; b < 256; ++b)
            if (s.bytes[static_cast<std::size_t>(b)])
                bytes += static_cast<char>(b);
        if (!bytes.empty())
            HPDF_Font_TextWidth(s.font, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                                static_cast<HPDF_UINT>(bytes.size()));
    }
}

const char* PdfPageText::LocalName(HPDF_Font font)
{
    // A linear search over the fonts this page has used so far. The names belong to the page's
    // resources, which is why StartPage empties the list.
    for (const auto& [f, name] : pageFonts_)
        if (f == font)
            return name;
    const char* name = HPDF_Page_GetLocalFontName(page_, font);
    if (!name)
        throw plat::Exception("Error al generar el PDF: la fuente no se pudo registrar en la página");
    pageFonts_.emplace_back(font, name);
    return name;
}

PdfPageText::Shown& PdfPageText::ShownIn(HPDF_Font font)
{
    // Runs of text tend to stay in one font, so the last entry is tried before the search.
    if (lastShown_ && lastShown_->font == font)
        return *lastShown_;
    for (Shown& s : shown_)
        if (s.font == font)
            return *(lastShown_ = &s);
    lastShown_ = nullptr;  // the vector may move
    shown_.push_back(Shown{font, {}});
    return *(lastShown_ = &shown_.back());
}

}  // namespace rpt
