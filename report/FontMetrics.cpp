/*
 * Measures text by turning UTF-8 into WinAnsi bytes and adding up the width of each byte. Every
 * measurement goes through one process-wide cache of twelve faces, which loads a face from its
 * TrueType file when first asked for it. Faces hold thousandths of the em, and ToMm scales them to
 * the font's size at the end. Measuring and ToWinAnsi share ForEachWinAnsi, so a width belongs to
 * the same bytes that the conversion gives.
 */
#include "report/FontMetrics.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"

#include <hpdf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <type_traits>

namespace rpt {

namespace {

// A point is 1/72 inch, and an inch is 25.4 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr const char* kEncoding = "WinAnsiEncoding";

// Code page 1252 between 0x80 and 0x9F; 0 marks the five unassigned bytes.
// Everything else of the code page is Latin-1.
constexpr std::array<char32_t, 32> kCp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The euro sign, 0x20AC, is entry 0 of the table and gives 0x80. The code points 0x80 to 0x9F
// themselves are not in the table and give '?'.
unsigned char WinAnsiByte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    if (cp != 0)
        for (std::size_t i = 0; i < kCp1252High.size(); ++i)
            if (kCp1252High[i] == cp)
                return static_cast<unsigned char>(0x80 + i);
    return '?';
}

template <typename Sink>
void ForEachWinAnsi(std::string_view utf8, Sink&& sink)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {  // the common case, without decoding
            sink(b);
            ++i;
            continue;
        }
        // This branch has no increment of its own: the loop relies on Decode to move i past the
        // character.
        sink(WinAnsiByte(plat::utf8::Decode(utf8, i)));
    }
}

// Widths and vertical metrics of one face, in thousandths of the em.
struct Face {
    std::array<double, 256> widths{};
    double ascent = 0;
    double descent = 0;  // positive
    double lineGap = 0;
};

// Does not check the range: the caller makes sure that at + size lies within bytes. At most four
// bytes fit the result.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int k = 0; k < size; ++k)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

// libharu does not give the line gap: it is read from the 'hhea' table
// (scaled by 'head' units per em). A file without them gives 0.
double LineGapOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // The file is opened at its end, so tellg gives its size. It gives -1 when the open failed,
    // which becomes an empty buffer and a gap of 0.
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (bytes.size() < 12)
        return 0;
    const std::uint32_t tables = BigEndian(bytes, 4, 2);
    std::size_t hhea = 0, head = 0;
    for (std::uint32_t t = 0; t < tables; ++t) {
        // The table directory follows a 12-byte header, with 16 bytes per entry: the tag at 0 and
        // the table's offset at 8.
        const std::size_t entry = 12 + 16 * static_cast<std::size_t>(t);
        if (entry + 16 > bytes.size())
            return 0;
        const std::string tag = bytes.substr(entry, 4);
        const std::size_t offset = BigEndian(bytes, entry + 8, 4);
        if (tag == "hhea")
            hhea = offset;
        else if (tag == "head")
            head = offset;
    }
    // Offsets come from the file itself, so the last byte read from each table is checked against
    // the size first.
    if (hhea == 0 || head == 0 || hhea + 10 > bytes.size() || head + 20 > bytes.size())
        return 0;
    const double unitsPerEm = BigEndian(bytes, head + 18, 2);
    // The gap is a signed 16-bit value, hence the cast. A gap of 67 at 2048 units per em gives
    // about 32.7 thousandths.
    const auto gap = static_cast<std::int16_t>(BigEndian(bytes, hhea + 8, 2));
    return unitsPerEm > 0 ? gap * 1000.0 / unitsPerEm : 0;
}

void RecordError(HPDF_STATUS error, HPDF_STATUS /*detail*/, void* user)
{
    // Keeps the first error only, as later ones may just follow from it. It returns instead of
    // raising, so no exception passes through the C library; LoadFace checks the variable
    // afterwards.
    auto* first = static_cast<HPDF_STATUS*>(user);
    if (*first == HPDF_OK)
        *first = error;
}

// A document made only to load the face; nothing is written.
Face LoadFace(const std::string& file)
{
    // Tested apart so that a missing file raises its own exception type, distinct from an
    // unreadable font.
    if (!std::ifstream(file, std::ios::binary))
        throw plat::EInOutError("No se encuentra el archivo de fuente " + file);
    // Declared before the document, whose error handler holds its address, so that it outlives it.
    HPDF_STATUS error = HPDF_OK;
    const std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> doc(HPDF_New(RecordError, &error),
                                                                                      &HPDF_Free);
    if (!doc)
        throw plat::Exception("No se puede leer el archivo de fuente " + file + ": memoria insuficiente");
    const char* name = HPDF_LoadTTFontFromFile(doc.get(), file.c_str(), HPDF_FALSE);
    const HPDF_Font font = error == HPDF_OK && name ? HPDF_GetFont(doc.get(), name, kEncoding) : nullptr;
    if (error != HPDF_OK || !font)
        throw plat::Exception("No se puede leer el archivo de fuente " + file + ": archivo de fuente inválido");
    Face face;
    // Byte 0 is left out and keeps the width 0.
    for (int b = 1; b < 256; ++b) {
        const auto byte = static_cast<HPDF_BYTE>(b);
        face.widths[static_cast<std::size_t>(b)] = HPDF_Font_TextWidth(font, &byte, 1).width;
    }
    face.ascent = HPDF_Font_GetAscent(font);
    // libharu gives the descent as a negative number; Face keeps it positive so that LineHeight
    // can add it.
    face.descent = -HPDF_Font_GetDescent(font);
    face.lineGap = LineGapOf(file);
    return face;
}

int FamilyIndex(const std::string& family)
{
    if (family == "Serif")
        return 1;
    if (family == "Mono")
        return 2;
    return 0;
}

// The order is fixed by FamilyIndex here and by bold + 2 * italic in the suffixes below; changing
// one side alone would load the wrong file.
constexpr std::array<const char*, 3> kFamilyFiles{"LiberationSans", "LiberationSerif", "LiberationMono"};
constexpr std::array<const char*, 4> kStyleSuffixes{"-Regular", "-Bold", "-Italic", "-BoldItalic"};

std::size_t FaceIndex(const Font& font)
{
    const int style = (font.bold ? 1 : 0) + (font.italic ? 2 : 0);
    // Four styles per family: bold italic "Serif" is 1 * 4 + 3 = 7, and the highest index is 11.
    return static_cast<std::size_t>(FamilyIndex(font.family) * 4 + style);
}

// Each face is loaded on first use; once_flag keeps a failed load
// retryable and makes the loaded face safe to read from any thread.
class FaceCache {
public:
    const Face& Get(const Font& font)
    {
        const std::size_t i = FaceIndex(font);
        // Threads that ask for the same face meanwhile wait here until it is loaded. The array
        // never moves, so the reference returned stays valid.
        std::call_once(loaded_[i], [&] { faces_[i] = LoadFace(FontFile(font)); });
        return faces_[i];
    }

private:
    std::array<std::once_flag, 12> loaded_;
    std::array<Face, 12> faces_;
};

FaceCache& Cache()
{
    static FaceCache cache;
    return cache;
}

double ToMm(const Font& font, double thousandths)
{
    // A width of 500 at size 12 is 6 points, about 2.12 mm.
    return thousandths / 1000.0 * font.size * kMmPerPoint;
}

}  // namespace

std::string FontFile(const Font& font)
{
    const int style = (font.bold ? 1 : 0) + (font.italic ? 2 : 0);
    return std::string(VARUNO_FONT_DIR) + "/" + kFamilyFiles[static_cast<std::size_t>(FamilyIndex(font.family))] +
           kStyleSuffixes[static_cast<std::size_t>(style)] + ".ttf";
}

std::string ToWinAnsi(std::string_view utf8)
{
    std::string out;
    ToWinAnsi(utf8, out);
    return out;
}

void ToWinAnsi(std::string_view utf8, std::string& out)
{
    out.clear();
    // Each character gives one byte, so the UTF-8 length is enough room.
    out.reserve(utf8.size());
    ForEachWinAnsi(utf8, [&](unsigned char b) { out.push_back(static_cast<char>(b)); });
}

char32_t FromWinAnsi(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

const FontMetrics& FontMetrics::Shared()
{
    static const FontMetrics metrics;
    return metrics;
}

double FontMetrics::TextWidth(const Font& font, std::string_view utf8) const
{
    const Face& face = Cache().Get(font);
    double sum = 0;
    ForEachWinAnsi(utf8, [&](unsigned char b) { sum += face.widths[b]; });
    return ToMm(font, sum);
}

double FontMetrics::Ascent(const Font& font) const
{
    return ToMm(font, Cache().Get(font).ascent);
}

double FontMetrics::Descent(const Font& font) const
{
    return ToMm(font, Cache().Get(font).descent);
}

double FontMetrics::LineHeight(const Font& font) const
{
    const Face& face = Cache().Get(font);
    return ToMm(font, face.ascent + face.descent + face.lineGap);
}

double FontMetrics::CharWidth(const Font& font, unsigned char winAnsi) const
{
    // Not passed through ToMm: the result does not depend on the font's size.
    return Cache().Get(font).widths[winAnsi];
}

}  // namespace rpt
