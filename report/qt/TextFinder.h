#pragma once
// Finds text in a prepared report for the preview: case-insensitive,
// within one laid-out line, page after page, starting over at the other
// end once. Reads the report given, which must outlive the finder. The
// box of a match is measured with the line's font and scaled to the
// line's laid-out width. Never raises.

#include "report/PreparedReport.h"

#include <QString>

#include <tuple>
#include <vector>

namespace rpt {

struct TextMatch {
    int page = -1;  // -1: nothing found
    int object = 0;
    int line = 0;
    int start = 0;  // in UTF-16 units of the line's text
    int length = 0;
    Rect box;  // mm on its page

    bool Found() const { return page >= 0; }
    auto Position() const { return std::tie(page, object, line, start); }
};

class TextFinder {
public:
    explicit TextFinder(const PreparedReport& report);

    // The match after (forward) or before `from`; with `from` not found,
    // the first match of `startPage` onwards (or the last of it backwards).
    TextMatch Find(const QString& needle, const TextMatch& from, bool forward, int startPage) const;

private:
    std::vector<TextMatch> matchesOn(int page, const QString& needle) const;

    const PreparedReport& report_;
};

}  // namespace rpt
