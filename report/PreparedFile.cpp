/*
 * Saves a laid-out report to a file and loads it back. SavePrepared turns the report into lines
 * through the ToJson overloads and commits them in one piece; LoadPrepared reads the file whole
 * and hands it to ReportFrom, which takes the lines in the same order through the matching
 * readers. Both sides number pictures by first appearance, so pages and objects must be read in
 * the order they were written. Readers signal bad content by throwing Foreign or a JSON exception,
 * and LoadPrepared turns both into one error.
 */
#include "report/ReportExports.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "report/TargetFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <variant>

namespace rpt {

// The file: one header line naming the format and its version, a JSON line
// with the title, outline and page count, then one JSON line per page, so
// that no JSON document of the whole report is ever built. A picture's pixels
// (base64) are written the first time they appear; later copies (the logo
// of every page) point at the first one; a text's alignment, fill and frame
// are written only when they are not the usual ones. Any other key missing,
// of the wrong type or out of range makes the whole file foreign: a
// half-read report is never shown.
namespace {

using nlohmann::json;

constexpr std::string_view kHeader = "VARUNO REPORTE PREPARADO 1";

// The reason a file is not ours, caught once in LoadPrepared.
struct Foreign {};

// For what the JSON library does not check itself: array sizes, ranges and the division into
// lines. Missing keys and wrong types already throw json::exception from at and get.
void Require(bool ok)
{
    if (!ok)
        throw Foreign{};
}

// ---- enumerations by name ---------------------------------------------------

constexpr std::array<std::string_view, 4> kHAligns{"left", "center", "right", "justify"};
// The place of a name is the enumerator's value, so the order here must stay that of VAlign; the
// same holds for kHAligns and HAlign.
constexpr std::array<std::string_view, 3> kVAligns{"top", "center", "bottom"};

// Indexes by the enumerator's value with no range check: VAlign::Bottom is 2 and gives "bottom".
// ValueOf goes the other way and refuses a name that is not in the list.
template <class E, std::size_t N>
std::string NameOf(E value, const std::array<std::string_view, N>& names)
{
    return std::string(names[static_cast<std::size_t>(value)]);
}

template <class E, std::size_t N>
E ValueOf(const json& j, const std::array<std::string_view, N>& names)
{
    const std::string name = j.get<std::string>();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<E>(i);
    throw Foreign{};
}

// ---- base64 ------------------------------------------------------------------

constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four digits of six bits each, highest bits first. The single byte 0x4D is
// filled up with zeros to 0x4D0000, whose first two digits are 19 and 16; k <= n lets those two
// through and the rest become '=', giving "TQ==". No bytes give an empty string.
std::string Base64(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// The strict reverse of Base64: '=' passes only as the third or fourth character of the last
// group, no digit may follow it, and line breaks or other characters are refused. "TQ==" gives v =
// 0x4D0000 with pad 2, so just the top byte, 0x4D, is stored.
std::vector<std::uint8_t> FromBase64(std::string_view text)
{
    Require(text.size() % 4 == 0);
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        std::size_t pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool last = i + 4 == text.size();
            if (c == '=' && last && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            const std::size_t digit = kDigits.find(c);
            Require(digit != std::string_view::npos && pad == 0);
            v = v << 6 | static_cast<std::uint32_t>(digit);
        }
        for (std::size_t k = 0; k < 3 - pad; ++k)
            out.push_back(static_cast<std::uint8_t>(v >> (16 - 8 * k)));
    }
    return out;
}

// ---- report to JSON ------------------------------------------------------------

json ToJson(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// By position, so FontFrom must read the same six places; a new member has to be added to both.
json ToJson(const Font& f) { return {f.family, f.size, f.bold, f.italic, f.underline, f.color}; }

bool HasEdges(const Frame& f) { return f.left || f.top || f.right || f.bottom; }

json ToJson(const Frame& f)
{
    return {{"left", f.left},   {"top", f.top},     {"right", f.right},
            {"bottom", f.bottom}, {"width", f.width}, {"color", f.color}};
}

// [x, baseline, width, text] and, when it has spans, [[x, text, bold], ...].
json ToJson(const TextLine& l)
{
    json line{l.x, l.baseline, l.width, l.text};
    if (!l.spans.empty()) {
        json spans = json::array();
        for (const TextSpan& s : l.spans)
            spans.push_back({s.x, s.text, s.bold});
        line.push_back(std::move(spans));
    }
    return line;
}

json ToJson(const TextObject& t)
{
    json lines = json::array();
    for (const TextLine& l : t.lines)
        lines.push_back(ToJson(l));
    json j{{"kind", "text"}, {"box", ToJson(t.box)}, {"font", ToJson(t.font)},
           {"text", t.text}, {"lines", lines},       {"name", t.name}};
    // Most objects are plain texts: what they leave as it is stays out.
    if (t.halign != HAlign::Left)
        j["halign"] = NameOf(t.halign, kHAligns);
    if (t.valign != VAlign::Top)
        j["valign"] = NameOf(t.valign, kVAligns);
    if (t.fill != kNoColor)
        j["fill"] = t.fill;
    if (HasEdges(t.frame))
        j["frame"] = ToJson(t.frame);
    return j;
}

// Pictures already written, by their place in the file.
using PicturesSeen = std::vector<const PictureObject*>;

// A repeated picture is stored as "like", its place among the pictures written with their pixels:
// with logo A, photo B and A again, the third gets like 0. Its box and name are still written as
// its own.
json ToJson(const PictureObject& p, PicturesSeen& seen)
{
    json j{{"kind", "picture"},
           {"box", ToJson(p.box)},
           {"pixelWidth", p.pixelWidth},
           {"pixelHeight", p.pixelHeight},
           {"name", p.name}};
    // The sizes count too, since 2 x 3 and 3 x 2 pixels can have equal bytes. Copies that share a
    // buffer compare equal without their bytes being read.
    const auto same = std::find_if(seen.begin(), seen.end(), [&p](const PictureObject* other) {
        return other->pixelWidth == p.pixelWidth && other->pixelHeight == p.pixelHeight && other->rgb == p.rgb;
    });
    if (same != seen.end()) {
        j["like"] = same - seen.begin();
    } else {
        j["rgb"] = Base64(p.rgb);
        // Only a picture written with its pixels gets a number, as in PictureFrom. The pointer
        // holds while the report being saved stays unchanged.
        seen.push_back(&p);
    }
    return j;
}

json ToJson(const LineObject& l)
{
    return {{"kind", "line"}, {"points", {l.x1, l.y1, l.x2, l.y2}}, {"width", l.width}, {"color", l.color}};
}

json ToJson(const RectObject& r)
{
    return {{"kind", "rect"}, {"box", ToJson(r.box)}, {"fill", r.fill}, {"frame", ToJson(r.frame)}};
}

json ToJson(const Page& page, PicturesSeen& seen)
{
    json objects = json::array();
    for (const PageObject& o : page.objects)
        objects.push_back(std::visit(
            [&seen](const auto& object) {
                // Only pictures need the list. The other kinds have no overload that takes it, so
                // a plain if would not compile.
                if constexpr (std::is_same_v<std::decay_t<decltype(object)>, PictureObject>)
                    return ToJson(object, seen);
                else
                    return ToJson(object);
            },
            o));
    return {{"width", page.width}, {"height", page.height}, {"objects", objects}};
}

// The page count tells ReportFrom how many lines to expect, so a file that lacks whole pages is
// noticed.
json HeadOf(const PreparedReport& report)
{
    json outline = json::array();
    for (const OutlineItem& item : report.outline)
        outline.push_back({{"title", item.title}, {"page", item.page}, {"y", item.y}, {"level", item.level}});
    return {{"title", report.title}, {"outline", outline}, {"pages", report.pages.size()}};
}

// ---- JSON to report --------------------------------------------------------------

Rect RectFrom(const json& j)
{
    Require(j.is_array() && j.size() == 4);
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
}

Font FontFrom(const json& j)
{
    Require(j.is_array() && j.size() == 6);
    return {j[0].get<std::string>(), j[1].get<double>(), j[2].get<bool>(),
            j[3].get<bool>(),        j[4].get<bool>(),   j[5].get<Color>()};
}

Frame FrameFrom(const json& j)
{
    return {j.at("left").get<bool>(),    j.at("top").get<bool>(),     j.at("right").get<bool>(),
            j.at("bottom").get<bool>(), j.at("width").get<double>(), j.at("color").get<Color>()};
}

TextLine LineFrom(const json& j)
{
    Require(j.is_array() && (j.size() == 4 || j.size() == 5));
    TextLine l{j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<std::string>(), {}};
    if (j.size() == 5)
        for (const json& s : j[4]) {
            Require(s.is_array() && s.size() == 3);
            l.spans.push_back({s[0].get<double>(), s[1].get<std::string>(), s[2].get<bool>()});
        }
    return l;
}

// Keys that ToJson leaves out keep TextObject's own defaults, which must therefore match the
// values it compares with: Left, Top, kNoColor and a frame without edges.
TextObject TextFrom(const json& j)
{
    TextObject t;
    t.box = RectFrom(j.at("box"));
    t.font = FontFrom(j.at("font"));
    if (j.contains("halign"))
        t.halign = ValueOf<HAlign>(j["halign"], kHAligns);
    if (j.contains("valign"))
        t.valign = ValueOf<VAlign>(j["valign"], kVAligns);
    if (j.contains("fill"))
        t.fill = j["fill"].get<Color>();
    if (j.contains("frame"))
        t.frame = FrameFrom(j["frame"]);
    t.text = j.at("text").get<std::string>();
    for (const json& l : j.at("lines"))
        t.lines.push_back(LineFrom(l));
    t.name = j.at("name").get<std::string>();
    return t;
}

// Pixels read so far, by their place in the file.
using PicturesRead = std::vector<std::vector<std::uint8_t>>;

PictureObject PictureFrom(const json& j, PicturesRead& read)
{
    PictureObject p{RectFrom(j.at("box")), j.at("pixelWidth").get<int>(), j.at("pixelHeight").get<int>(), {},
                    j.at("name").get<std::string>()};
    if (j.contains("like")) {
        const std::size_t like = j["like"].get<std::size_t>();
        // Only an earlier picture can be meant: with two read so far, 0 and 1 pass and 2 is
        // refused.
        Require(like < read.size());
        p.rgb = read[like];
    } else {
        p.rgb = FromBase64(j.at("rgb").get<std::string>());
        read.push_back(p.rgb);
    }
    // Checked for copies as well, since a copy carries its own size: 10 x 4 pixels need 120 bytes.
    // The signs come first, before the casts to unsigned.
    Require(p.pixelWidth >= 0 && p.pixelHeight >= 0 &&
            p.rgb.size() == static_cast<std::size_t>(p.pixelWidth) * static_cast<std::size_t>(p.pixelHeight) * 3);
    return p;
}

LineObject LineObjectFrom(const json& j)
{
    const json& points = j.at("points");
    Require(points.is_array() && points.size() == 4);
    return {points[0].get<double>(), points[1].get<double>(), points[2].get<double>(), points[3].get<double>(),
            j.at("width").get<double>(), j.at("color").get<Color>()};
}

RectObject RectObjectFrom(const json& j)
{
    return {RectFrom(j.at("box")), j.at("fill").get<Color>(), FrameFrom(j.at("frame"))};
}

PageObject ObjectFrom(const json& j, PicturesRead& pictures)
{
    const std::string kind = j.at("kind").get<std::string>();
    // Apart from the table below because only this reader needs the pictures read so far.
    if (kind == "picture")
        return PictureFrom(j, pictures);
    using Reader = PageObject (*)(const json&);
    static const std::array<std::pair<std::string_view, Reader>, 3> kReaders{{
        {"text", [](const json& o) -> PageObject { return TextFrom(o); }},
        {"line", [](const json& o) -> PageObject { return LineObjectFrom(o); }},
        {"rect", [](const json& o) -> PageObject { return RectObjectFrom(o); }},
    }};
    for (const auto& [name, read] : kReaders)
        if (name == kind)
            return read(j);
    throw Foreign{};
}

Page PageFrom(const json& j, PicturesRead& pictures)
{
    Page page{j.at("width").get<double>(), j.at("height").get<double>(), {}};
    for (const json& o : j.at("objects"))
        page.objects.push_back(ObjectFrom(o, pictures));
    return page;
}

// The next line of the file, which must be there.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find('\n');
    // A last line without its line feed counts as missing, so a file cut in the middle of a line
    // is refused.
    Require(end != std::string_view::npos);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
}

// contents is a view that each NextLine shortens, so the calls must come in the file's order. The
// text behind it belongs to LoadPrepared and outlives the call.
PreparedReport ReportFrom(std::string_view contents)
{
    Require(NextLine(contents) == kHeader);
    const json head = json::parse(NextLine(contents));
    PreparedReport report;
    report.title = head.at("title").get<std::string>();
    for (const json& o : head.at("outline"))
        report.outline.push_back({o.at("title").get<std::string>(), o.at("page").get<int>(), o.at("y").get<double>(),
                                  o.at("level").get<int>()});
    PicturesRead pictures;
    // A count larger than the lines left fails in NextLine, a smaller one at the check after the
    // loop.
    for (std::size_t n = head.at("pages").get<std::size_t>(); n > 0; --n)
        report.pages.push_back(PageFrom(json::parse(NextLine(contents)), pictures));
    Require(contents.empty());
    return report;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw plat::EInOutError("No se puede leer el archivo " + path + ": " + plat::SystemErrorText(errno));
    std::ostringstream contents;
    contents << in.rdbuf();
    // An empty file sets the fail state of contents, not of in, so it gets through as an empty
    // string and is refused later for want of a header line.
    if (in.bad())
        throw plat::EInOutError("No se puede leer el archivo " + path + ": " + plat::SystemErrorText(errno));
    return std::move(contents).str();
}

}  // namespace

void SavePrepared(const PreparedReport& report, const std::string& path)
{
    std::string contents(kHeader);
    contents += '\n';
    // Without an indent, dump writes no line breaks and escapes those within strings, so each
    // document stays on one line, as NextLine needs.
    contents += HeadOf(report).dump();
    contents += '\n';
    PicturesSeen seen;
    for (const Page& page : report.pages) {
        contents += ToJson(page, seen).dump();
        contents += '\n';
    }
    // dump throws on text that is not valid UTF-8. Since path is first used here, such a failure
    // comes before anything happens to the target.
    TargetFile target(path);
    target.Commit(contents);
}

PreparedReport LoadPrepared(const std::string& path)
{
    const std::string contents = ReadAll(path);
    // Both empty handlers fall through to the one error below; other exceptions, such as running
    // out of memory, pass on unchanged.
    try {
        return ReportFrom(contents);
    } catch (const Foreign&) {
    } catch (const json::exception&) {
    }
    throw plat::EInOutError("El archivo " + path + " no es un reporte preparado");
}

}  // namespace rpt
