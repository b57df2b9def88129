/*
 * Turns a string into positioned lines in three stages. PlainText or StripBoldTags first
 * normalises line breaks and sets bold flags; BreakLines then cuts the text into byte ranges;
 * LayoutText finally decides how many ranges the box holds and gives each an x, a baseline and,
 * where bold occurs, spans. Measure is shared by breaking and span placement, so both use the same
 * widths. Ranges are offsets into the one StyledText, which must stay unchanged until the lines
 * have been copied out.
 */
#include "report/TextLayout.h"

#include "report/FontMetrics.h"

#include "platform/StrUtils.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>

namespace rpt {

namespace {

// Widths of byte ranges of one text in the box's font and its bold face.
class Measure {
public:
    Measure(const StyledText& text, const Font& font) : text_(text), regular_(font), bold_(font)
    {
        bold_.bold = true;
    }

    // Without flags the range is measured in one call. Otherwise it is split into runs of equal
    // flag, each measured in its own face and summed.
    double Width(std::size_t begin, std::size_t end) const
    {
        const FontMetrics& m = FontMetrics::Shared();
        const std::string_view s(text_.text);
        if (text_.bold.empty())
            return m.TextWidth(regular_, s.substr(begin, end - begin));
        double width = 0;
        for (std::size_t run = begin; run < end;) {
            std::size_t stop = run;
            while (stop < end && text_.bold[stop] == text_.bold[run])
                ++stop;
            width += m.TextWidth(text_.bold[run] ? bold_ : regular_, s.substr(run, stop - run));
            run = stop;
        }
        return width;
    }

    // The end of the longest run of whole characters from begin that fits
    // width; at least one character, so that a line always advances.
    std::size_t Fit(std::size_t begin, std::size_t end, double width) const
    {
        std::size_t last = begin;
        double used = 0;
        for (std::size_t i = begin; i < end;) {
            std::size_t next = i;
            plat::utf8::Next(text_.text, next);
            // Keeps a multi-byte character from reaching past the range.
            next = std::min(next, end);
            used += Width(i, next);
            // The first character is accepted even when too wide, and the second test then stops
            // the loop. With width 10 and characters of 4 each, used goes 4, 8, 12, so two
            // characters fit.
            if (used > width && last > begin)
                break;
            last = next;
            i = next;
            if (used > width)
                break;
        }
        return last;
    }

    const StyledText& Text() const { return text_; }

private:
    const StyledText& text_;
    Font regular_;
    Font bold_;
};

struct Range {
    std::size_t begin = 0, end = 0;
    double width = 0;
};

// Greedy breaking of one paragraph: as many words on a line as fit.
void WrapParagraph(const Measure& m, std::size_t begin, std::size_t end, double avail, std::vector<Range>& out)
{
    const std::string& s = m.Text().text;
    std::size_t pos = begin;
    do {
        // An empty range (end equal to begin) means no word has been taken yet.
        Range line{pos, pos, 0};
        std::size_t i = pos;
        while (i < end) {
            const std::size_t spaceStart = i;
            while (i < end && s[i] == ' ')
                ++i;
            const std::size_t wordStart = i;
            while (i < end && s[i] != ' ')
                ++i;
            // Blanks up to the paragraph's end stay outside the line's range and width, so they do
            // not shift centred or right-aligned text. Setting pos to the end also finishes the
            // outer loop.
            if (wordStart == i) {  // trailing blanks
                pos = i;
                break;
            }
            // The width includes the blanks before the word, so indentation at the start of a
            // paragraph is kept and counted.
            const double w = m.Width(spaceStart, i);
            if (line.end == line.begin) {
                if (w > avail) {  // a word wider than the box
                    // Only the part that fits is taken; the rest starts the next line, where
                    // further words may join it.
                    line.end = m.Fit(line.begin, i, avail);
                    line.width = m.Width(line.begin, line.end);
                    pos = line.end;
                    break;
                }
                line.end = i;
                line.width = w;
            } else if (line.width + w <= avail) {
                line.end = i;
                line.width += w;
            } else {
                // The next line starts at the word itself, dropping the blanks at the break. With
                // avail 30, a first word of 15 and a second of 20 with its blank make 35, so the
                // second moves down.
                pos = wordStart;
                break;
            }
            pos = i;
        }
        out.push_back(line);
    } while (pos < end);
}

std::vector<Range> BreakLines(const Measure& m, double avail, bool wordWrap)
{
    std::vector<Range> lines;
    const std::string& s = m.Text().text;
    std::size_t begin = 0;
    for (;;) {
        // When no line break is left, find returns npos and min turns it into the text's end.
        const std::size_t stop = std::min(s.find('\n', begin), s.size());
        // Empty paragraphs take the other branch and still yield one empty line. So an empty text
        // gives one range and "a\n" gives two; LayoutText relies on there being at least one.
        if (wordWrap && stop > begin) {
            WrapParagraph(m, begin, stop, avail, lines);
        } else {
            const double width = m.Width(begin, stop);
            if (width <= avail) {
                lines.push_back(Range{begin, stop, width});
            } else {
                const std::size_t end = m.Fit(begin, stop, avail);
                lines.push_back(Range{begin, end, m.Width(begin, end)});
            }
        }
        if (stop >= s.size())
            break;
        begin = stop + 1;
    }
    return lines;
}

std::vector<TextSpan> SpansOf(const Measure& m, const Range& r, double x)
{
    const StyledText& t = m.Text();
    std::vector<TextSpan> spans;
    // No spans tells the renderer to draw the whole line in the box's font.
    if (t.bold.empty() || std::none_of(t.bold.begin() + static_cast<long>(r.begin), t.bold.begin() + static_cast<long>(r.end),
                                       [](bool b) { return b; }))
        return spans;
    for (std::size_t run = r.begin; run < r.end;) {
        std::size_t stop = run;
        while (stop < r.end && t.bold[stop] == t.bold[run])
            ++stop;
        spans.push_back(TextSpan{x, t.text.substr(run, stop - run), t.bold[run]});
        // Each span starts where the measured width of the previous one ends.
        x += m.Width(run, stop);
        run = stop;
    }
    return spans;
}

double LineX(HAlign align, const Rect& box, double width)
{
    // Centring needs no padding term because it is equal on both sides. In a box at x 10, 40 wide,
    // a text of 20 starts at 20 when centred and at 29.5 when right-aligned. Other alignments
    // start at the left padding.
    switch (align) {
    case HAlign::Center: return box.x + (box.width - width) / 2;
    case HAlign::Right: return box.x + box.width - kTextPadding - width;
    default: return box.x + kTextPadding;
    }
}

}  // namespace

StyledText PlainText(std::string_view value)
{
    StyledText t;
    if (value.find('\r') == std::string_view::npos) {
        t.text = value;
        return t;
    }
    // Pairs go first; replacing each '\r' first would turn CR LF into two breaks.
    t.text = plat::StringReplaceAll(value, "\r\n", "\n");
    std::replace(t.text.begin(), t.text.end(), '\r', '\n');
    return t;
}

// Tags do not nest: one "</b>" ends bold however many "<b>" came before. "a<b>b</b>" gives the
// text "ab" with flags false, true. Any other '<' stays as text.
StyledText StripBoldTags(std::string_view value)
{
    StyledText t;
    bool bold = false;
    bool any = false;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '<') {
            if (plat::SameText(value.substr(i, 3), "<b>")) {
                bold = any = true;
                i += 3;
                continue;
            }
            if (plat::SameText(value.substr(i, 4), "</b>")) {
                bold = false;
                i += 4;
                continue;
            }
        }
        if (value[i] == '\r') {
            t.text += '\n';
            // Every byte added to text gets its flag at once, keeping both the same length.
            t.bold.push_back(bold);
            i += value.substr(i, 2) == "\r\n" ? 2 : 1;
            continue;
        }
        t.text += value[i++];
        t.bold.push_back(bold);
    }
    if (!any)
        t.bold.clear();
    return t;
}

std::vector<TextLine> LayoutText(const StyledText& text, const TextBoxStyle& style, Rect& box)
{
    const Measure m(text, style.font);
    const FontMetrics& metrics = FontMetrics::Shared();
    // The floor keeps the width positive in boxes narrower than their padding.
    const double avail = std::max(box.width - 2 * kTextPadding, 0.1);
    const std::vector<Range> ranges = BreakLines(m, avail, style.wordWrap);

    const double lineHeight = metrics.LineHeight(style.font);
    const double ascent = metrics.Ascent(style.font);
    const double glyphs = ascent + metrics.Descent(style.font);
    const double needed = static_cast<double>(ranges.size()) * lineHeight + 2 * kTextPaddingTop;
    if (style.stretch)
        box.height = std::max(box.height, needed);
    // The small addend absorbs rounding, so a box stretched to exactly its needed height keeps its
    // last line. With height 10 and line height 4, 9.5 / 4 gives 2 lines.
    const auto fitting = static_cast<std::size_t>(std::floor((box.height - 2 * kTextPaddingTop + 1e-6) / lineHeight));
    const std::size_t kept = std::clamp<std::size_t>(fitting, 1, ranges.size());

    const double used = static_cast<double>(kept) * lineHeight;
    double top = box.y + kTextPaddingTop;
    // Vertical placement uses the kept lines, not all the broken ones.
    if (style.valign == VAlign::Center)
        top = box.y + (box.height - used) / 2;
    else if (style.valign == VAlign::Bottom)
        top = box.y + box.height - kTextPaddingTop - used;

    std::vector<TextLine> lines;
    lines.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const Range& r = ranges[i];
        TextLine line;
        line.width = r.width;
        line.x = LineX(style.halign, box, r.width);
        // The glyph height is centred in the line height. With line height 5, ascent 3 and descent
        // 1, the baseline lies 0.5 + 3 = 3.5 below the line's top.
        line.baseline = top + static_cast<double>(i) * lineHeight + (lineHeight - glyphs) / 2 + ascent;
        line.text = text.text.substr(r.begin, r.end - r.begin);
        line.spans = SpansOf(m, r, line.x);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace rpt
