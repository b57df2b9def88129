/*
 * Searches the laid-out lines of a prepared report and measures where each match sits on its page.
 * Find walks the pages from the current match or the start page, and matchesOn lists one page's
 * matches in reading order of object, line and start. That order agrees with TextMatch::Position,
 * which Find compares to step past the current match.
 */
#include "report/qt/TextFinder.h"

#include "report/qt/QtFont.h"

#include <QFontMetricsF>

#include <algorithm>
#include <variant>

namespace rpt {

namespace {

// Fine enough that rounding does not show, coarse enough for Qt's metrics.
constexpr double kMeasurePixelsPerMm = 20;
constexpr int kMeasureDpi = 96;

Rect matchBox(const TextObject& text, const TextLine& line, const QString& lineText, int start, int length)
{
    const QFontMetricsF metrics(QtFont(text.font, kMeasurePixelsPerMm, kMeasureDpi));
    const auto mm = [&](double pixels) { return pixels / kMeasurePixelsPerMm; };
    const double whole = mm(metrics.horizontalAdvance(lineText));
    // Qt's measure can differ from the layout's, so offsets are scaled: a line laid out 50 mm wide
    // but measured at 40 gives 1.25, and a match measured 8 mm in lands at 10. Zero widths keep
    // 1.0, which avoids dividing by zero.
    const double stretch = line.width > 0 && whole > 0 ? line.width / whole : 1.0;
    const double before = mm(metrics.horizontalAdvance(lineText.left(start))) * stretch;
    const double width = mm(metrics.horizontalAdvance(lineText.mid(start, length))) * stretch;
    const double ascent = mm(metrics.ascent()), descent = mm(metrics.descent());
    return {line.x + before, line.baseline - ascent, width, ascent + descent};
}

}  // namespace

TextFinder::TextFinder(const PreparedReport& report) : report_(report) {}

TextMatch TextFinder::Find(const QString& needle, const TextMatch& from, bool forward, int startPage) const
{
    const int pages = static_cast<int>(report_.pages.size());
    if (needle.isEmpty() || pages == 0)
        return {};
    // The clamp brings a page number beyond the report back into range; it needs at least one
    // page, which the return above ensures.
    startPage = std::clamp(from.Found() ? from.page : startPage, 0, pages - 1);
    const auto isAfter = [&](const TextMatch& m) { return !from.Found() || m.Position() > from.Position(); };
    const auto isBefore = [&](const TextMatch& m) { return !from.Found() || m.Position() < from.Position(); };
    // k runs over every page once from the start page, and over the start
    // page again at the end for the matches on the far side of `from`.
    for (int k = 0; k <= pages; ++k) {
        // With 5 pages, going back from page 1 visits 1, 0, 4, 3, 2, 1. The added `pages` keeps
        // the remainder from going negative.
        const int page = forward ? (startPage + k) % pages : (startPage - k % pages + pages) % pages;
        const std::vector<TextMatch> found = matchesOn(page, needle);
        if (forward) {
            // Only the first pass compares with `from`. The last pass may return `from` itself
            // when it is the sole match.
            for (const TextMatch& m : found)
                if (k > 0 || isAfter(m))
                    return m;
        } else {
            for (auto m = found.rbegin(); m != found.rend(); ++m)
                if (k > 0 || isBefore(*m))
                    return *m;
        }
    }
    return {};
}

std::vector<TextMatch> TextFinder::matchesOn(int page, const QString& needle) const
{
    std::vector<TextMatch> found;
    const auto& objects = report_.pages[static_cast<std::size_t>(page)].objects;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const auto* text = std::get_if<TextObject>(&objects[o]);
        if (!text)
            continue;
        for (std::size_t l = 0; l < text->lines.size(); ++l) {
            const TextLine& line = text->lines[l];
            const QString lineText = QString::fromStdString(line.text);
            // Advancing by one character finds overlapping matches too: "aa" in "aaa" starts at 0
            // and at 1.
            for (qsizetype at = lineText.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
                 at = lineText.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
                const int start = static_cast<int>(at);
                found.push_back({page, static_cast<int>(o), static_cast<int>(l), start,
                                 static_cast<int>(needle.size()),
                                 matchBox(*text, line, lineText, start, static_cast<int>(needle.size()))});
            }
        }
    }
    return found;
}

}  // namespace rpt
