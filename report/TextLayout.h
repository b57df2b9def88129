#pragma once

// Text in a box: broken into lines with the embedded fonts' metrics,
// aligned, and cut where the box ends (a text never spills onto its
// neighbours; a stretching box grows downwards instead). Pure functions:
// safe in any thread.

#include "report/PreparedReport.h"

#include <string>
#include <string_view>
#include <vector>

namespace rpt {

// Space between a box's edges and its text, in mm: left and right, and
// top and bottom (smaller, so that a 5 mm box holds a line of 10 points).
inline constexpr double kTextPadding = 0.5;
inline constexpr double kTextPaddingTop = 0.25;

// A value ready for layout: CR LF read as one line break; bold has one flag
// per byte of text, or is empty for text all in the box's own weight.
struct StyledText {
    std::string text;
    std::vector<bool> bold;
};
StyledText PlainText(std::string_view value);
// "<b>" and "</b>" (any case) taken out and turned into bold flags.
StyledText StripBoldTags(std::string_view value);

struct TextBoxStyle {
    Font font;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;
};

// Lays text out in box. With stretch the box grows to the text's height
// (never shrinks); lines that do not fit the final box are dropped, except
// the first. Lines break at '\n' (CR LF too) and, with wordWrap, between
// words, a word wider than the box between characters; without wordWrap a
// line wider than the box is cut.
std::vector<TextLine> LayoutText(const StyledText& text, const TextBoxStyle& style, Rect& box);

}  // namespace rpt
