/*
 * Turns a TrueType file into the three PDF objects of an embedded font. The constructor loads the
 * whole file and reads the descriptor's values from its tables, scaled to thousandths of the em,
 * while ascent, descent and widths come from FontMetrics. Write emits the font dictionary, the
 * descriptor and the compressed font file, in that order. For the last it calls Subset, which
 * parses the kept bytes again and rebuilds the file with the outlines that are needed. Reads of
 * table fields go through Reader, so a truncated file ends in an exception instead of a read past
 * the end.
 */
#include "report/PdfTrueTypeFont.h"

#include "report/Deflate.h"
#include "report/FontMetrics.h"

#include "platform/Exception.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace rpt {

namespace {

// The range the /Widths array covers; the dictionary's /FirstChar and /LastChar must match the
// loop that fills it.
constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;

[[noreturn]] void Invalid(const std::string& file, const std::string& why)
{
    throw plat::Exception("Error al generar el PDF: el archivo de fuente " + file + " " + why);
}

// Big-endian reads inside the file's bytes; past the end is an invalid file.
class Reader {
public:
    // Keeps references: both strings must outlive the Reader, and the bytes must not change while
    // it is in use.
    Reader(const std::string& bytes, const std::string& file) : bytes_(bytes), file_(file) {}

    // Takes one to four bytes, the first being the most significant: 0x01 0x02 gives 258.
    std::uint32_t U(std::size_t at, int size) const
    {
        if (at + static_cast<std::size_t>(size) > bytes_.size())
            Invalid(file_, "está incompleto");
        std::uint32_t v = 0;
        for (int k = 0; k < size; ++k)
            v = (v << 8) | static_cast<unsigned char>(bytes_[at + static_cast<std::size_t>(k)]);
        return v;
    }
    // The cast brings back the sign: 0xFFE0 reads as -32, not 65504.
    int S16(std::size_t at) const { return static_cast<std::int16_t>(U(at, 2)); }

private:
    const std::string& bytes_;
    const std::string& file_;
};

struct Table {
    std::size_t offset = 0, length = 0;
};

std::map<std::string, Table> Tables(const Reader& r)
{
    std::map<std::string, Table> tables;
    const std::uint32_t count = r.U(4, 2);
    for (std::uint32_t t = 0; t < count; ++t) {
        // The directory follows a 12-byte header, 16 bytes an entry: tag, checksum, offset,
        // length. The checksum is skipped, and offsets are not compared with the file's size here;
        // that happens when a table is read or copied.
        const std::size_t entry = 12 + 16 * static_cast<std::size_t>(t);
        std::string tag;
        for (int k = 0; k < 4; ++k)
            tag += static_cast<char>(r.U(entry + static_cast<std::size_t>(k), 1));
        tables[tag] = Table{r.U(entry + 8, 4), r.U(entry + 12, 4)};
    }
    return tables;
}

// The PostScript name (name id 6), from the Macintosh record or the
// Windows one (UTF-16, ASCII in practice); letters and digits kept.
std::string PostScriptName(const Reader& r, std::size_t name)
{
    const std::uint32_t count = r.U(name + 2, 2);
    const std::size_t strings = name + r.U(name + 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t rec = name + 6 + 12 * static_cast<std::size_t>(i);
        if (r.U(rec + 6, 2) != 6)
            continue;
        const std::uint32_t platform = r.U(rec, 2);
        const std::uint32_t length = r.U(rec + 8, 2);
        const std::size_t at = strings + r.U(rec + 10, 2);
        // Macintosh records hold one byte a character, the others two: a Windows record of length
        // 10 gives five characters.
        const int step = platform == 1 ? 1 : 2;
        std::string out;
        for (std::uint32_t k = 0; k + static_cast<std::uint32_t>(step) <= length; k += static_cast<std::uint32_t>(step)) {
            const std::uint32_t ch = r.U(at + k, step);
            if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '-')
                out += static_cast<char>(ch);
        }
        // A record whose characters were all dropped does not end the search; a later one may
        // still give a name.
        if (!out.empty())
            return out;
    }
    return {};
}

// The glyph of a character through the Windows Unicode map (format 4); 0
// (the missing glyph) where it has none.
std::uint32_t GlyphOf(const Reader& r, std::size_t cmap, char32_t cp)
{
    const std::uint32_t count = r.U(cmap + 2, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t rec = cmap + 4 + 8 * static_cast<std::size_t>(i);
        const std::size_t sub = cmap + r.U(rec + 4, 4);
        if (r.U(rec, 2) != 3 || r.U(rec + 2, 2) != 1 || r.U(sub, 2) != 4)
            continue;
        const std::size_t segments = r.U(sub + 6, 2) / 2;
        // Parallel arrays of two-byte entries after a 14-byte header; the extra 2 skips a padding
        // word behind the end codes. With four segments they start at 14, 24, 32 and 40.
        const std::size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                          ranges = deltas + 2 * segments;
        for (std::size_t s = 0; s < segments; ++s) {
            // Segments are sorted by end code, so the first one that ends at or after cp is the
            // only one that can hold it; if it starts later, cp lies in a gap.
            if (cp > r.U(ends + 2 * s, 2))
                continue;
            const std::uint32_t start = r.U(starts + 2 * s, 2), delta = r.U(deltas + 2 * s, 2);
            const std::uint32_t range = r.U(ranges + 2 * s, 2);
            if (cp < start)
                return 0;
            // Delta works modulo 65536, which lets it act as a negative number: cp 65 with delta
            // 65507 gives glyph 36.
            if (range == 0)
                return (cp + delta) & 0xFFFF;
            // The range offset counts from the position of its own entry in the array, not from
            // the start of the table. A zero found there means the missing glyph and must not have
            // delta added.
            const std::uint32_t g = r.U(ranges + 2 * s + range + 2 * (cp - start), 2);
            return g == 0 ? 0 : (g + delta) & 0xFFFF;
        }
        return 0;
    }
    return 0;
}

void Append32(std::string& out, std::uint32_t v)
{
    for (const int shift : {24, 16, 8, 0})
        out += static_cast<char>((v >> shift) & 0xFF);
}

void Append16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

// Sums big-endian 32-bit words, wrapping on overflow. The table must be padded first: one to three
// bytes left at the end would not be counted.
std::uint32_t CheckSum(const std::string& padded)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 3 < padded.size(); i += 4)
        sum += static_cast<std::uint32_t>(static_cast<unsigned char>(padded[i])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(padded[i + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(padded[i + 2])) << 8 |
               static_cast<unsigned char>(padded[i + 3]);
    return sum;
}

void Pad(std::string& table)
{
    while (table.size() % 4 != 0)
        table += '\0';
}

// The tables a PDF reader uses to draw a TrueType font's glyphs.
constexpr const char* kKeptTables[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                       "hmtx", "loca", "maxp", "name", "post", "prep"};

}  // namespace

PdfTrueTypeFont::PdfTrueTypeFont(const Font& font) : font_(font)
{
    file_ = FontFile(font);
    const std::string& file = file_;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        Invalid(file, "no se puede leer");
    // Opened at the end, the stream's position is the file's size. A failed tellg gives -1, which
    // would turn into an enormous size without the lower limit of 0.
    bytes_.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    if (!in.read(bytes_.data(), static_cast<std::streamsize>(bytes_.size())))
        Invalid(file, "no se puede leer");
    const Reader r(bytes_, file);
    const auto tables = Tables(r);
    const auto table = [&](const char* tag) {
        const auto found = tables.find(tag);
        if (found == tables.end())
            Invalid(file, std::string("no tiene la tabla ") + tag);
        return found->second.offset;
    };
    const std::size_t head = table("head"), post = table("post");
    const double unitsPerEm = r.U(head + 18, 2);
    if (unitsPerEm <= 0)
        Invalid(file, "no da sus unidades por eme");
    // PDF font measures are in thousandths of the em: with 2048 units per em, 1854 units become
    // 905.
    scale_ = 1000.0 / unitsPerEm;
    for (int k = 0; k < 4; ++k)
        bbox_[k] = static_cast<int>(std::lround(r.S16(head + 36 + 2 * static_cast<std::size_t>(k)) * scale_));
    // The layout's own ascent and descent, so that readers place the text where it measured it.
    Font unit = font;
    unit.size = 1;
    // Millimetres to thousandths of a point, which at size 1 are thousandths of the em: 0.3175 mm
    // gives 900. The descent is negated below because PDF counts it as negative under the
    // baseline.
    constexpr double kThousandthsPerMm = 1000.0 * 72.0 / 25.4;
    ascent_ = static_cast<int>(std::lround(FontMetrics::Shared().Ascent(unit) * kThousandthsPerMm));
    descent_ = -static_cast<int>(std::lround(FontMetrics::Shared().Descent(unit) * kThousandthsPerMm));
    // The fallback for fonts whose OS/2 table is absent or older than version 2, the first with a
    // capital height (at offset 88).
    capHeight_ = ascent_;
    if (const auto os2 = tables.find("OS/2"); os2 != tables.end() && r.U(os2->second.offset, 2) >= 2)
        capHeight_ = static_cast<int>(std::lround(r.S16(os2->second.offset + 88) * scale_));
    // A signed 16.16 fixed-point number: 0xFFF40000 is -12 degrees.
    italicAngle_ = static_cast<std::int32_t>(r.U(post + 4, 4)) / 65536.0;
    fixedPitch_ = r.U(post + 12, 4) != 0;
    if (const auto name = tables.find("name"); name != tables.end())
        postScriptName_ = PostScriptName(r, name->second.offset);
    // The dictionary and the descriptor need some name after the subset tag.
    if (postScriptName_.empty())
        postScriptName_ = "Fuente";
}

std::string PdfTrueTypeFont::Subset(const std::array<bool, 256>& shown) const
{
    const Reader r(bytes_, file_);
    const auto tables = Tables(r);
    // Without these tables the glyphs cannot be traced, so the whole file is embedded instead.
    for (const char* tag : {"head", "loca", "glyf", "maxp", "cmap"})
        if (!tables.contains(tag))
            return bytes_;
    const std::size_t head = tables.at("head").offset, loca = tables.at("loca").offset, glyf = tables.at("glyf").offset;
    const std::uint32_t glyphs = r.U(tables.at("maxp").offset + 4, 2);
    const bool longLoca = r.S16(head + 50) == 1;
    const auto at = [&](std::uint32_t g) -> std::size_t {
        // Short offsets are stored halved. The table has one entry more than there are glyphs, so
        // at(g + 1) also gives the end of the last one.
        return longLoca ? r.U(loca + 4 * static_cast<std::size_t>(g), 4) : 2 * r.U(loca + 2 * static_cast<std::size_t>(g), 2);
    };
    std::vector<bool> keep(glyphs, false);
    // Starts from glyph 0, the missing glyph, which is kept whatever the text shows.
    std::vector<std::uint32_t> todo{0};
    for (int b = 0; b < 256; ++b)
        if (shown[static_cast<std::size_t>(b)])
            if (const char32_t cp = FromWinAnsi(static_cast<unsigned char>(b)))
                todo.push_back(GlyphOf(r, tables.at("cmap").offset, cp));
    // A composite glyph draws others: they are kept too.
    while (!todo.empty()) {
        const std::uint32_t g = todo.back();
        todo.pop_back();
        // Skipping glyphs already kept also ends the loop when composites share parts or refer
        // back to each other.
        if (g >= glyphs || keep[g])
            continue;
        keep[g] = true;
        const std::size_t start = glyf + at(g);
        // An empty glyph, such as a space, has no header to read. Otherwise the header starts with
        // the contour count, and a negative one marks a composite.
        if (at(g + 1) <= at(g) || r.S16(start) >= 0)
            continue;
        // The component records follow the glyph's 10-byte header.
        for (std::size_t c = start + 10;;) {
            const std::uint32_t flags = r.U(c, 2);
            todo.push_back(r.U(c + 2, 2));
            // Flags and glyph take 4 bytes, the two arguments 2 or 4 (bit 0x1), and the transform
            // 2, 4 or 8 for one scale, two scales or a full matrix. Flags 0x29 give 4 + 4 + 2 = 10
            // and, through 0x20, another record.
            c += 4 + ((flags & 0x1) ? 4 : 2) + ((flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
            if (!(flags & 0x20))
                break;
        }
    }
    std::map<std::string, std::string> out;
    std::string& newGlyf = out["glyf"];
    std::string& newLoca = out["loca"];
    // Glyph numbers do not change, so cmap, hmtx and the references inside composites stay valid
    // as copied. A dropped glyph gets the same offset as the next one, which means empty: a kept
    // glyph of 100 bytes, a dropped one and a kept one start at 0, 100 and 100.
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        Append32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        if (keep[g] && at(g + 1) > at(g)) {
            newGlyf.append(bytes_, glyf + at(g), at(g + 1) - at(g));
            Pad(newGlyf);
        }
    }
    Append32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    // glyf and loca are already in out, so the originals do not overwrite the rebuilt ones.
    for (const char* tag : kKeptTables)
        if (const auto t = tables.find(tag); t != tables.end() && !out.contains(tag)) {
            if (t->second.offset + t->second.length > bytes_.size())
                Invalid(file_, "está incompleto");
            out[tag] = bytes_.substr(t->second.offset, t->second.length);
        }
    std::string& newHead = out["head"];
    // Guards the fixed positions written below, the last of them byte 51.
    if (newHead.size() < 54)
        Invalid(file_, "está incompleto");
    newHead.replace(8, 4, 4, '\0');  // checkSumAdjustment, not kept up
    newHead[50] = 0;
    newHead[51] = 1;  // long offsets in loca
    const auto count = static_cast<std::uint32_t>(out.size());
    // The largest power of two not above the count, for the directory's binary search fields: 13
    // tables give power 8 and log2 3, hence 128, 3 and 208 - 128 = 80.
    std::uint32_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    std::string font = bytes_.substr(0, 4);
    Append16(font, count);
    Append16(font, power * 16);
    Append16(font, log2);
    Append16(font, count * 16 - power * 16);
    // Table data begins right behind the directory: with 13 tables at 12 + 208 = 220.
    std::size_t offset = 12 + 16 * static_cast<std::size_t>(count);
    std::string data;
    for (auto& [tag, table] : out) {  // a map: tags in ascending order, as the directory wants them
        // Taken before padding: the directory states the real length, while the checksum and the
        // next offset include the padding.
        const auto length = static_cast<std::uint32_t>(table.size());
        Pad(table);
        font += tag;
        Append32(font, CheckSum(table));
        Append32(font, static_cast<std::uint32_t>(offset));
        Append32(font, length);
        offset += table.size();
        data += table;
    }
    return font + data;
}

void PdfTrueTypeFont::Write(PdfFile& file, int number, const std::array<bool, 256>& shown, const std::string& tag) const
{
    // Reserved up front because the dictionary names the descriptor, and the descriptor the font
    // file, before either is written.
    const int descriptor = file.Reserve(), fontFile = file.Reserve();
    const FontMetrics& metrics = FontMetrics::Shared();
    std::string widths;
    for (int b = kFirstChar; b <= kLastChar; ++b) {
        widths += std::to_string(std::lround(metrics.CharWidth(font_, static_cast<unsigned char>(b))));
        // A line break after each 16 widths, the first after byte 47.
        widths += b % 16 == 15 ? '\n' : ' ';
    }
    // /BaseFont and /FontName must carry the same name, so it is built once.
    const std::string name = tag + "+" + postScriptName_;
    file.Object(number, "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar " +
                            std::to_string(kFirstChar) + " /LastChar " + std::to_string(kLastChar) + "\n/Widths [ " +
                            widths + "]\n/Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) +
                            " 0 R >>");
    // Flags: fixed pitch 1, serif 2, non-symbolic 32, italic 64.
    const int flags = (fixedPitch_ ? 1 : 0) + (font_.family == "Serif" ? 2 : 0) + 32 + (font_.italic ? 64 : 0);
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.2f", italicAngle_);
    file.Object(descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
                                " /FontBBox [ " + std::to_string(bbox_[0]) + ' ' + std::to_string(bbox_[1]) + ' ' +
                                std::to_string(bbox_[2]) + ' ' + std::to_string(bbox_[3]) + " ] /ItalicAngle " + angle +
                                " /Ascent " + std::to_string(ascent_) + " /Descent " + std::to_string(descent_) +
                                " /CapHeight " + std::to_string(capHeight_) + " /StemV " + (font_.bold ? "120" : "80") +
                                " /FontFile2 " + std::to_string(fontFile) + " 0 R >>");
    // /Length1 is the size of the font before compression, so the subset has to be complete before
    // the stream's entries are put together.
    const std::string subset = Subset(shown);
    file.Stream(fontFile, " /Length1 " + std::to_string(subset.size()) + " /Filter /FlateDecode", Deflate(subset));
}

}  // namespace rpt
