#pragma once

// A report after layout: pages of positioned objects, in millimetres from
// the page's top-left corner. Every output (PDF, RTF, spreadsheet, preview,
// printer) reads only this, so they all show the same pages. Text is
// already broken into lines with the embedded fonts' metrics; an output
// draws each line where it stands and never re-flows it.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rpt {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

// 0xRRGGBB; kNoColor leaves the area unpainted.
using Color = std::uint32_t;
inline constexpr Color kNoColor = 0xFFFFFFFFu;
inline constexpr Color kBlack = 0x000000u;

// The families are the embedded ones: "Sans" (metric-compatible with the
// usual proportional report face), "Serif" and "Mono".
struct Font {
    std::string family = "Sans";
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Color color = kBlack;
    bool operator==(const Font&) const = default;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

// A piece of a line in another weight (the "<b>" tags of log lines).
struct TextSpan {
    double x = 0;
    std::string text;  // UTF-8
    bool bold = false;
};

// One laid-out line: x is where its first glyph starts (alignment already
// applied), baseline its baseline, width its measured width. When a line
// has spans, they are drawn instead of its text (which still holds the
// whole line, for search and cells).
struct TextLine {
    double x = 0;
    double baseline = 0;
    double width = 0;
    std::string text;  // UTF-8
    std::vector<TextSpan> spans;
};

struct Frame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.25;  // mm
    Color color = kBlack;
};

struct TextObject {
    Rect box;          // after stretching
    Font font;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    Color fill = kNoColor;
    Frame frame;
    std::string text;  // the whole value, lines joined by '\n' (search, cells)
    std::vector<TextLine> lines;
    std::string name;  // the template object's name, for tests and exports
};

// Pixels of a decoded picture, 8-bit RGB, row by row from the top. Copies
// share one read-only buffer: the logo on every page of a long report is
// held once, and an output can tell by SameBuffer that it has seen it.
class Pixels {
public:
    Pixels() = default;
    Pixels(std::vector<std::uint8_t> bytes)  // NOLINT: pixels are built as a vector
        : data_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)))
    {
    }
    Pixels(std::initializer_list<std::uint8_t> bytes) : Pixels(std::vector<std::uint8_t>(bytes)) {}

    const std::vector<std::uint8_t>& bytes() const { return data_ ? *data_ : empty_(); }
    operator const std::vector<std::uint8_t>&() const { return bytes(); }  // NOLINT
    const std::uint8_t* data() const { return bytes().data(); }
    std::size_t size() const { return bytes().size(); }
    bool empty() const { return bytes().empty(); }
    bool SameBuffer(const Pixels& other) const { return data_ == other.data_; }
    bool operator==(const Pixels& other) const { return SameBuffer(other) || bytes() == other.bytes(); }

private:
    static const std::vector<std::uint8_t>& empty_()
    {
        static const std::vector<std::uint8_t> none;
        return none;
    }
    std::shared_ptr<const std::vector<std::uint8_t>> data_;
};

// The box is where the picture is drawn (aspect ratio already applied).
struct PictureObject {
    Rect box;
    int pixelWidth = 0;
    int pixelHeight = 0;
    Pixels rgb;
    std::string name;
};

struct LineObject {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.25;
    Color color = kBlack;
};

struct RectObject {
    Rect box;
    Color fill = kNoColor;
    Frame frame;
};

using PageObject = std::variant<TextObject, PictureObject, LineObject, RectObject>;

struct Page {
    double width = 215.9;   // letter, portrait
    double height = 279.4;
    std::vector<PageObject> objects;
};

// A title in the preview's outline, pointing at a page and height.
struct OutlineItem {
    std::string title;
    int page = 0;       // from 0
    double y = 0;
    int level = 0;
};

struct PreparedReport {
    std::string title;
    std::vector<Page> pages;
    std::vector<OutlineItem> outline;
};

}  // namespace rpt
