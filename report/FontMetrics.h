#pragma once

// Text measurement with the embedded fonts' own metrics, so that the layout
// and every output agree on where a line ends. Widths come from the TrueType
// files the PDF embeds (FontFile), for the WinAnsi code page the PDF writes.
// Loaded once per face and immutable afterwards: safe to share between the
// server's threads. A missing font file raises plat::Exception.

#include "report/PreparedReport.h"

#include <string>
#include <string_view>

namespace rpt {

// The TrueType file of a family ("Sans", "Serif", "Mono"; anything else is
// "Sans") in its weight and slant.
std::string FontFile(const Font& font);

// UTF-8 to the WinAnsi (code page 1252) bytes the PDF writes; a character
// outside it becomes '?'.
std::string ToWinAnsi(std::string_view utf8);
// The same into out (replacing what it held), keeping its storage.
void ToWinAnsi(std::string_view utf8, std::string& out);
// The character a WinAnsi byte stands for; 0 for the five bytes the code page leaves unassigned.
char32_t FromWinAnsi(unsigned char byte);

class FontMetrics {
public:
    static const FontMetrics& Shared();

    // In millimetres, at the font's size.
    double TextWidth(const Font& font, std::string_view utf8) const;
    double Ascent(const Font& font) const;
    double Descent(const Font& font) const;     // positive, below the baseline
    double LineHeight(const Font& font) const;  // ascent + descent + line gap
    // The advance of one WinAnsi byte in thousandths of the em, as the PDF's widths give it.
    double CharWidth(const Font& font, unsigned char winAnsi) const;
};

}  // namespace rpt
