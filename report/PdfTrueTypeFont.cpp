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

namespace rpt {

namespace {

constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;

[[noreturn]] void Invalid(const std::string& file, const std::string& why)
{
    throw plat::Exception("Error al generar el PDF: el archivo de fuente " + file + " " + why);
}

// Big-endian reads inside the file's bytes; past the end is an invalid file.
class Reader {
public:
    Reader(const std::string& bytes, const std::string& file) : bytes_(bytes), file_(file) {}

    std::uint32_t U(std::size_t at, int size) const
    {
        if (at + static_cast<std::size_t>(size) > bytes_.size())
            Invalid(file_, "está incompleto");
        std::uint32_t v = 0;
        for (int k = 0; k < size; ++k)
            v = (v << 8) | static_cast<unsigned char>(bytes_[at + static_cast<std::size_t>(k)]);
        return v;
    }
    int S16(std::size_t at) const { return static_cast<std::int16_t>(U(at, 2)); }

private:
    const std::string& bytes_;
    const std::string& file_;
};

std::map<std::string, std::size_t> Tables(const Reader& r)
{
    std::map<std::string, std::size_t> tables;
    const std::uint32_t count = r.U(4, 2);
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::size_t entry = 12 + 16 * static_cast<std::size_t>(t);
        std::string tag;
        for (int k = 0; k < 4; ++k)
            tag += static_cast<char>(r.U(entry + static_cast<std::size_t>(k), 1));
        tables[tag] = r.U(entry + 8, 4);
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
        const int step = platform == 1 ? 1 : 2;
        std::string out;
        for (std::uint32_t k = 0; k + static_cast<std::uint32_t>(step) <= length; k += static_cast<std::uint32_t>(step)) {
            const std::uint32_t ch = r.U(at + k, step);
            if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '-')
                out += static_cast<char>(ch);
        }
        if (!out.empty())
            return out;
    }
    return {};
}

}  // namespace

PdfTrueTypeFont::PdfTrueTypeFont(const Font& font) : font_(font)
{
    const std::string file = FontFile(font);
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        Invalid(file, "no se puede leer");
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
        return found->second;
    };
    const std::size_t head = table("head"), post = table("post");
    const double unitsPerEm = r.U(head + 18, 2);
    if (unitsPerEm <= 0)
        Invalid(file, "no da sus unidades por eme");
    scale_ = 1000.0 / unitsPerEm;
    for (int k = 0; k < 4; ++k)
        bbox_[k] = static_cast<int>(std::lround(r.S16(head + 36 + 2 * static_cast<std::size_t>(k)) * scale_));
    // The layout's own ascent and descent, so that readers place the text where it measured it.
    Font unit = font;
    unit.size = 1;
    constexpr double kThousandthsPerMm = 1000.0 * 72.0 / 25.4;
    ascent_ = static_cast<int>(std::lround(FontMetrics::Shared().Ascent(unit) * kThousandthsPerMm));
    descent_ = -static_cast<int>(std::lround(FontMetrics::Shared().Descent(unit) * kThousandthsPerMm));
    capHeight_ = ascent_;
    if (const auto os2 = tables.find("OS/2"); os2 != tables.end() && r.U(os2->second, 2) >= 2)
        capHeight_ = static_cast<int>(std::lround(r.S16(os2->second + 88) * scale_));
    italicAngle_ = static_cast<std::int32_t>(r.U(post + 4, 4)) / 65536.0;
    fixedPitch_ = r.U(post + 12, 4) != 0;
    if (const auto name = tables.find("name"); name != tables.end())
        postScriptName_ = PostScriptName(r, name->second);
    if (postScriptName_.empty())
        postScriptName_ = "Fuente";
}

void PdfTrueTypeFont::Write(PdfFile& file, int number) const
{
    const int descriptor = file.Reserve(), fontFile = file.Reserve();
    const FontMetrics& metrics = FontMetrics::Shared();
    std::string widths;
    for (int b = kFirstChar; b <= kLastChar; ++b) {
        widths += std::to_string(std::lround(metrics.CharWidth(font_, static_cast<unsigned char>(b))));
        widths += b % 16 == 15 ? '\n' : ' ';
    }
    file.Object(number, "<< /Type /Font /Subtype /TrueType /BaseFont /" + postScriptName_ + " /FirstChar " +
                            std::to_string(kFirstChar) + " /LastChar " + std::to_string(kLastChar) + "\n/Widths [ " +
                            widths + "]\n/Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) +
                            " 0 R >>");
    // Flags: fixed pitch 1, serif 2, non-symbolic 32, italic 64.
    const int flags = (fixedPitch_ ? 1 : 0) + (font_.family == "Serif" ? 2 : 0) + 32 + (font_.italic ? 64 : 0);
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.2f", italicAngle_);
    file.Object(descriptor, "<< /Type /FontDescriptor /FontName /" + postScriptName_ + " /Flags " + std::to_string(flags) +
                                " /FontBBox [ " + std::to_string(bbox_[0]) + ' ' + std::to_string(bbox_[1]) + ' ' +
                                std::to_string(bbox_[2]) + ' ' + std::to_string(bbox_[3]) + " ] /ItalicAngle " + angle +
                                " /Ascent " + std::to_string(ascent_) + " /Descent " + std::to_string(descent_) +
                                " /CapHeight " + std::to_string(capHeight_) + " /StemV " + (font_.bold ? "120" : "80") +
                                " /FontFile2 " + std::to_string(fontFile) + " 0 R >>");
    file.Stream(fontFile, " /Length1 " + std::to_string(bytes_.size()) + " /Filter /FlateDecode", Deflate(bytes_));
}

}  // namespace rpt
