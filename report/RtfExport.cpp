/*
 * Writes a prepared report as one RTF document, built in memory and then handed to a TargetFile.
 * RtfWriter goes through the pages and appends each object to the body through the Draw overload
 * for its type. These end in Shape, which opens a shape's groups and leaves the caller to add
 * properties and close them, so the braces must balance across methods. Colours are numbered as
 * the body meets them, which is why the header with the colour table is made after the body and
 * put in front of it.
 */
#include "report/ReportExports.h"

#include "platform/Utf8.h"
#include "report/FontMetrics.h"
#include "report/PngEncoder.h"
#include "report/TargetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace rpt {

// Every object becomes a floating shape anchored in one paragraph per page:
// shapes take no room in the text flow, so nothing on the page can push
// the page break onto another page, and each line stands where the layout
// put it. Text lines are text boxes a little wider than the line, so that
// a word processor measuring differently still keeps the line whole.
namespace {

// There are 1440 twips to an inch of 25.4 mm, so 10 mm is 566.9, rounded to 567.
constexpr double kTwipsPerMm = 1440.0 / 25.4;
// Used for line widths, which shape properties take in EMU rather than twips: 0.5 mm is 18000.
constexpr double kEmuPerMm = 36000.0;
constexpr double kLineSlackMm = 2.0;
// SectionOf repeats this number inside its text, so the two have to change together.
constexpr int kMarginTwips = 567;  // 10 mm

// A face's place in kFaces is its font number: Header writes the font table in that order and
// FontIndex returns the same index for the text.
struct FamilyFace {
    std::string_view family;
    std::string_view rtfFamily;
    std::string_view face;
};

// The embedded faces; any other family is drawn as the first.
constexpr FamilyFace kFaces[] = {
    {"Sans", "fswiss", "Liberation Sans"},
    {"Serif", "froman", "Liberation Serif"},
    {"Mono", "fmodern", "Liberation Mono"},
};

int FontIndex(const Font& font)
{
    for (std::size_t i = 0; i < std::size(kFaces); ++i)
        if (kFaces[i].family == font.family)
            return static_cast<int>(i);
    return 0;
}

long Twips(double mm) { return std::lround(mm * kTwipsPerMm); }
long Emu(double mm) { return std::lround(mm * kEmuPerMm); }

// Shape colours are 0xBBGGRR.
long ShapeColor(Color c) { return static_cast<long>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); }

// \, { and } escaped; everything outside ASCII as \uN? (signed 16-bit,
// surrogate pairs beyond the basic plane), for any reader's code page.
void AppendEscaped(std::string& out, std::string_view utf8)
{
    const auto unicode = [&out](unsigned unit) {
        out += "\\u" + std::to_string(static_cast<int>(static_cast<std::int16_t>(unit))) + "?";
    };
    // The loop has no step of its own; it relies on Decode to move i on.
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = plat::utf8::Decode(utf8, i);
        if (cp == plat::utf8::kInvalid)
            cp = '?';
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\t') {
            // The space ends the control word and is not printed; without it, letters that follow
            // would be read as part of the word.
            out += "\\tab ";
        } else if (cp < 0x20) {
            out += ' ';
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            unicode(static_cast<unsigned>(cp));
        } else {
            // A pair carries ten bits in each half: U+1F600 leaves 0xF600, which gives 0xD83D and
            // 0xDE00, written as -10179 and -8704.
            const char32_t v = cp - 0x10000;
            unicode(0xD800 + static_cast<unsigned>(v >> 10));
            unicode(0xDC00 + static_cast<unsigned>(v & 0x3FF));
        }
    }
}

// Good for one report: the body, colours and shape count grow during Write and are not reset, so a
// second call would add to the first document.
class RtfWriter {
public:
    std::string Write(const PreparedReport& report)
    {
        for (std::size_t i = 0; i < report.pages.size(); ++i) {
            const Page& page = report.pages[i];
            if (i == 0)
                body_ += SectionOf(page);
            else if (page.width != report.pages[i - 1].width || page.height != report.pages[i - 1].height)
                body_ += "\\sect" + SectionOf(page);
            else
                body_ += "\\page\n";
            // The paragraph that anchors the page's shapes is kept to a line of exactly 20 twips,
            // one point, with a one-point font, so it takes almost no room.
            body_ += "\\pard\\plain\\sl-20\\slmult0\\fs2 ";
            for (const PageObject& object : page.objects)
                std::visit([this](const auto& o) { Draw(o); }, object);
        }
        // The last brace closes the group that Header opens with \rtf1, so a report without pages
        // still comes out balanced.
        body_ += "\\par\n}\n";
        return Header(report) + body_;
    }

private:
    // The key is the address of the pixels, which holds because the report keeps its buffers alive
    // throughout Write.
    std::map<const std::uint8_t*, std::vector<std::uint8_t>> pngs_;  // by pixel buffer
    static std::string SectionOf(const Page& page)
    {
        return "\\sectd\\sbkpage\\pgwsxn" + std::to_string(Twips(page.width)) + "\\pghsxn" +
               std::to_string(Twips(page.height)) + "\\marglsxn567\\margrsxn567\\margtsxn567\\margbsxn567\n";
    }

    std::string Header(const PreparedReport& report) const
    {
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
        for (std::size_t i = 0; i < std::size(kFaces); ++i)
            out += "{\\f" + std::to_string(i) + "\\" + std::string(kFaces[i].rtfFamily) + "\\fcharset0 " +
                   std::string(kFaces[i].face) + ";}";
        // The lone semicolon is entry 0, the automatic colour, so the first colour in colors_ gets
        // number 1, as ColorIndex returns it.
        out += "}\n{\\colortbl;";
        for (const Color c : colors_) {
            char entry[48];
            // Colours here are 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. The longest
            // entry is 25 characters, well within the buffer.
            std::snprintf(entry, sizeof entry, "\\red%u\\green%u\\blue%u;", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            out += entry;
        }
        out += "}\n{\\info{\\title ";
        AppendEscaped(out, report.title);
        // The document's paper size comes from the first page; an empty report falls back on a
        // default Page.
        const Page first = report.pages.empty() ? Page{} : report.pages.front();
        out += "}}\n\\paperw" + std::to_string(Twips(first.width)) + "\\paperh" + std::to_string(Twips(first.height)) +
               "\\margl" + std::to_string(kMarginTwips) + "\\margr" + std::to_string(kMarginTwips) + "\\margt" +
               std::to_string(kMarginTwips) + "\\margb" + std::to_string(kMarginTwips) + "\\viewkind1\n";
        return out;
    }

    // Index in the colour table (1-based: 0 is the reader's automatic colour).
    int ColorIndex(Color c)
    {
        // Colours are added at the end and not moved or removed, because the numbers handed out
        // are already written into the body.
        const auto found = std::find(colors_.begin(), colors_.end(), c);
        if (found != colors_.end())
            return static_cast<int>(found - colors_.begin()) + 1;
        colors_.push_back(c);
        return static_cast<int>(colors_.size());
    }

    void Draw(const TextObject& t)
    {
        // Goes first so that the fill and frame get lower stacking numbers than the text lines.
        Box(t.box, t.fill, t.frame);
        const FontMetrics& metrics = FontMetrics::Shared();
        const double ascent = metrics.Ascent(t.font);
        const double height = ascent + metrics.Descent(t.font);
        for (const TextLine& line : t.lines) {
            if (line.text.empty())
                continue;
            // The layout gives a baseline but a shape needs its top, hence the subtraction:
            // baseline 20 with ascent 4 and descent 1 gives a box from 16 to 21.
            Shape(Rect{line.x, line.baseline - ascent, line.width + kLineSlackMm, height}, 202, false);
            // The inner margins are set to zero because a text box otherwise has its own, which
            // would shift the text away from its place. The negative \sl fixes the line height
            // exactly to that of the box.
            body_ += "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn dxTextLeft}{\\sv 0}}"
                     "{\\sp{\\sn dyTextTop}{\\sv 0}}{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}"
                     "{\\shptxt\\pard\\plain\\ql\\sl-" +
                     std::to_string(Twips(height)) + "\\slmult0" + CharFormat(t.font) + " ";
            if (line.spans.empty()) {
                AppendEscaped(body_, line.text);
            } else {
                for (const TextSpan& span : line.spans) {
                    // Each span states its weight outright, since the base format may already be
                    // bold, and its group keeps the setting from leaking into the next span.
                    body_ += span.bold ? "{\\b " : "{\\b0 ";
                    AppendEscaped(body_, span.text);
                    body_ += "}";
                }
            }
            // Closes three groups: the text opened here and the two that Shape left open.
            body_ += "\\par}}}\n";
        }
    }

    std::string CharFormat(const Font& font)
    {
        // Font size is in half points, so 9.5 becomes 19. ColorIndex may add to the colour table,
        // which is why this method is not const.
        std::string out = "\\f" + std::to_string(FontIndex(font)) + "\\fs" +
                          std::to_string(std::lround(font.size * 2)) + "\\cf" + std::to_string(ColorIndex(font.color));
        if (font.bold)
            out += "\\b";
        if (font.italic)
            out += "\\i";
        if (font.underline)
            out += "\\ul";
        return out;
    }

    void Draw(const PictureObject& p)
    {
        // The logo of every page is encoded once: its pages share the pixels.
        auto cached = pngs_.find(p.rgb.data());
        if (cached == pngs_.end())
            cached = pngs_.emplace(p.rgb.data(), EncodePng(p.pixelWidth, p.pixelHeight, p.rgb)).first;
        const std::vector<std::uint8_t>& png = cached->second;
        Shape(p.box, 75, false);
        body_ += "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw" +
                 std::to_string(p.pixelWidth) + "\\pich" + std::to_string(p.pixelHeight) + "\\picwgoal" +
                 std::to_string(Twips(p.box.width)) + "\\pichgoal" + std::to_string(Twips(p.box.height)) + "\n";
        static constexpr char kHex[] = "0123456789abcdef";
        // Two hex digits a byte, high half first, with a break after every 64 bytes to keep lines
        // short; RTF readers skip line breaks within picture data.
        for (std::size_t i = 0; i < png.size(); ++i) {
            body_ += kHex[png[i] >> 4];
            body_ += kHex[png[i] & 0xF];
            if (i % 64 == 63)
                body_ += '\n';
        }
        // Five groups are open here: the two from Shape, the property, its value and the picture.
        body_ += "}}}}}\n";
    }

    void Draw(const LineObject& l) { Line(l.x1, l.y1, l.x2, l.y2, l.width, l.color); }

    void Draw(const RectObject& r) { Box(r.box, r.fill, r.frame); }

    // A fill behind the text, then each framed edge as a line.
    void Box(const Rect& box, Color fill, const Frame& frame)
    {
        // The fill is the one shape placed behind the text. An object with neither fill nor framed
        // edges adds nothing to the body.
        if (fill != kNoColor) {
            Shape(box, 1, true);
            body_ += "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv " +
                     std::to_string(ShapeColor(fill)) + "}}}}\n";
        }
        const double right = box.x + box.width, bottom = box.y + box.height;
        if (frame.left)
            Line(box.x, box.y, box.x, bottom, frame.width, frame.color);
        if (frame.top)
            Line(box.x, box.y, right, box.y, frame.width, frame.color);
        if (frame.right)
            Line(right, box.y, right, bottom, frame.width, frame.color);
        if (frame.bottom)
            Line(box.x, bottom, right, bottom, frame.width, frame.color);
    }

    // A line's shape is its bounding box, flipped when it rises.
    void Line(double x1, double y1, double x2, double y2, double width, Color color)
    {
        // Putting the left end first keeps the box's width from being negative and leaves just one
        // question, whether the line rises. From (50, 10) to (20, 30) becomes (20, 30) to (50,
        // 10): a box at (20, 10), 30 wide and 20 high, flipped.
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        Shape(Rect{x1, std::min(y1, y2), x2 - x1, std::abs(y2 - y1)}, 20, false);
        body_ += "{\\sp{\\sn fFlipV}{\\sv " + std::string(y2 < y1 ? "1" : "0") +
                 "}}{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn lineColor}{\\sv " + std::to_string(ShapeColor(color)) +
                 "}}{\\sp{\\sn lineWidth}{\\sv " + std::to_string(Emu(width)) + "}}}}\n";
    }

    // Opens a shape placed on the page, in front of or behind the text and
    // never displacing it; the caller adds its properties and closes it.
    void Shape(const Rect& box, int type, bool behind)
    {
        // The count gives each shape its stacking order and a distinct id, starting at 1 and 1025,
        // so shapes drawn later lie above earlier ones.
        ++shapes_;
        body_ += "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(Twips(box.x)) + "\\shptop" +
                 std::to_string(Twips(box.y)) + "\\shpright" + std::to_string(Twips(box.x + box.width)) +
                 "\\shpbottom" + std::to_string(Twips(box.y + box.height)) +
                 "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt" + (behind ? "1" : "0") +
                 "\\shpz" + std::to_string(shapes_) + "\\shplid" + std::to_string(1024 + shapes_) +
                 "{\\sp{\\sn shapeType}{\\sv " + std::to_string(type) +
                 "}}{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}";
    }

    std::string body_;
    std::vector<Color> colors_;
    long shapes_ = 0;
};

}  // namespace

void ExportRtf(const PreparedReport& report, const std::string& path)
{
    TargetFile target(path);
    // The document is complete before Commit is called, so an exception while building it means
    // Commit is not reached. A fresh writer for each export keeps colours and shape numbers from
    // carrying over.
    target.Commit(RtfWriter().Write(report));
}

}  // namespace rpt
