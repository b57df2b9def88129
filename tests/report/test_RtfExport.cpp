/*
 * Exports prepared reports to RTF and checks the file by reading it back. The helpers form a small
 * reader: one checks the braces, one decodes the visible text, one cuts the file into shapes and
 * one picks a number out of a control word. The tests combine them to check text, page breaks,
 * positions, styles and pictures, comparing exact source only where the written form matters.
 * Lengths in the reports are millimetres and become twips in the file.
 */
#include "report/ReportExports.h"

#include "platform/Utf8.h"
#include "report/FontMetrics.h"
#include "report/PngEncoder.h"
#include "tests/platform/fixtures/TempFolder.h"
#include "tests/report/ExportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <regex>
#include <variant>

namespace {

// ---- reading the file back --------------------------------------------------

// Braces balance, never closing more than was opened, ignoring escaped ones.
bool Balanced(const std::string& rtf)
{
    long depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        // A backslash takes the next character with it, so \{ and \} don't change the depth.
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Occurrences of a control word, not as the start of a longer one.
int CountWord(const std::string& rtf, const std::string& word)
{
    int n = 0;
    // The letter test keeps \sect from being counted inside \sectd; a digit, a space or another
    // backslash after the word does end it.
    for (std::size_t at = rtf.find(word); at != std::string::npos; at = rtf.find(word, at + 1))
        if (at + word.size() >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf[at + word.size()])))
            ++n;
    return n;
}

// The text a reader shows: groups of tables, properties and pictures
// skipped, \uN? and escapes decoded, paragraph ends as '\n'.
std::string PlainText(const std::string& rtf)
{
    // Groups opening with one of these words hold data, not text: fonts, colours, document
    // information, shape properties and picture bytes.
    static const std::vector<std::string> kSkipped{"fonttbl", "colortbl", "info", "sp", "pict"};
    std::string out;
    // One entry per open group, with a first one for the level outside all groups; the last entry
    // tells whether text is being dropped.
    std::vector<bool> skipping{false};
    char16_t high = 0;
    const auto emit = [&](char32_t cp) {
        if (!skipping.back())
            plat::utf8::Append(out, cp);
    };
    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            // A group starts with its parent's state, so whatever is nested in a skipped group is
            // skipped too.
            skipping.push_back(skipping.back());
            ++i;
            // Looks ahead at the group's first word without moving i, so the main loop still
            // handles that word afterwards.
            std::size_t j = i;
            if (rtf[j] == '\\')
                while (++j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) {
                }
            const std::string word = rtf.substr(i + 1, j - i - 1);
            if (rtf[i] == '\\' && std::find(kSkipped.begin(), kSkipped.end(), word) != kSkipped.end())
                skipping.back() = true;
        } else if (c == '}') {
            // Returns to the state of the enclosing group, which ends a skip exactly where its
            // group ends.
            skipping.pop_back();
            ++i;
        } else if (c == '\\') {
            const char next = rtf[i + 1];
            // A backslash before a non-letter is a two-character symbol. Escaped braces and
            // backslashes are text; others, such as \*, are dropped.
            if (!std::isalpha(static_cast<unsigned char>(next))) {
                if (next == '\\' || next == '{' || next == '}')
                    emit(static_cast<unsigned char>(next));
                i += 2;
                continue;
            }
            std::size_t j = i + 1;
            while (std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const std::string word = rtf.substr(i + 1, j - i - 1);
            std::size_t k = j;
            // A control word may carry a number, with an optional minus sign, directly after its
            // letters.
            if (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))
                while (++k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) {
                }
            const std::string number = rtf.substr(j, k - j);
            // One space after a control word is its delimiter and not text; a second space would
            // be kept.
            if (rtf[k] == ' ')
                ++k;
            if (word == "u") {
                const auto unit = static_cast<char16_t>(std::stoi(number));
                if (unit >= 0xD800 && unit < 0xDC00)
                    high = unit;
                else if (unit >= 0xDC00 && unit < 0xE000)
                    emit(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                else
                    emit(unit);
                ++k;  // the '?' for readers without Unicode
            } else if (word == "par" || word == "line") {
                emit('\n');
            } else if (word == "tab") {
                emit('\t');
            }
            i = k;
        } else {
            // Line breaks in the source only fold the file; those of the text come from \par and
            // \line.
            if (c != '\n' && c != '\r')
                emit(static_cast<unsigned char>(c));
            ++i;
        }
    }
    return out;
}

// Each shape's source, in file order.
std::vector<std::string> Shapes(const std::string& rtf)
{
    // A piece runs from one shape's opening to the next one's, so the last also holds the rest of
    // the file.
    std::vector<std::string> shapes;
    const std::string tag = "{\\shp{";
    for (std::size_t at = rtf.find(tag); at != std::string::npos;) {
        const std::size_t next = rtf.find(tag, at + 1);
        shapes.push_back(rtf.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return shapes;
}

// Number of the first such control word in the text, or -1 when there is none. The digits must
// follow the word directly, so a longer word with the same start isn't taken for it.
long Control(const std::string& rtf, const std::string& word)
{
    std::smatch m;
    if (!std::regex_search(rtf, m, std::regex("\\\\" + word + "(-?[0-9]+)")))
        return -1;
    return std::stol(m[1]);
}

// A twip is 1/1440 of an inch, and an inch is 25.4 mm: 10 mm give 566.9, rounded to 567.
long Twips(double mm) { return std::lround(mm * 1440 / 25.4); }

// Looks for the shape's type as a name and value pair, braces included, so type 1 doesn't match
// inside 16 or 20.
int ShapesOfType(const std::vector<std::string>& shapes, int type)
{
    const std::string tag = "{\\sn shapeType}{\\sv " + std::to_string(type) + "}";
    return static_cast<int>(std::count_if(shapes.begin(), shapes.end(),
                                          [&](const std::string& s) { return s.find(tag) != std::string::npos; }));
}

// Gives each test a folder of its own for the exported file.
class RtfExportTest : public ::testing::Test {
protected:
    // Goes through a real file and returns its bytes; a second call in the same test writes to the
    // same path again.
    std::string Export(const rpt::PreparedReport& report)
    {
        rpt::ExportRtf(report, folder_ / "r.rtf");
        return TempFolder::Read(folder_ / "r.rtf");
    }

    TempFolder folder_;
};

// ---- tests --------------------------------------------------------------------

TEST_F(RtfExportTest, WellFormedWithEveryTextOfThePages)
{
    const std::string rtf = Export(exportfx::Sample());
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
    EXPECT_TRUE(Balanced(rtf));
    const std::string text = PlainText(rtf);
    // Looks for the texts anywhere in the decoded file, since the order of the shapes isn't the
    // point here; the braces and backslash in one of them show that escaping works both ways.
    for (const char* expected : {"Compañía Ñandú S.A.", "NÓMINA - Nivel de Endeudamiento", "Página: 1", "Página: 2",
                                 "$ 1.234.567", "Error en contrato (12) {llaves} \\ barra", "Primera línea",
                                 "Segunda línea"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
}

TEST_F(RtfExportTest, TextsComeBackAsWritten)
{
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"acentos", "Año ñandú NÓMINA Página"}, Case{"llaves y barra", "{a} \\ b}{"},
                          Case{"euro, fuera de Latin-1", "€ 5 – ok"}, Case{"fuera del plano básico", "😀 ríe"}}) {
        SCOPED_TRACE(c.name);
        rpt::PreparedReport report;
        report.pages.emplace_back();
        report.pages[0].objects.emplace_back(exportfx::Text("T", 10, 10, 150, c.text));
        const std::string rtf = Export(report);
        EXPECT_TRUE(Balanced(rtf));
        // The comparison is exact, so stray characters would show; the two line ends are paragraph
        // ends that the export adds after the text.
        EXPECT_EQ(PlainText(rtf), std::string(c.text) + "\n\n");
    }
}

// Pages of one size are broken by \page; a page of another size starts a
// section of its own.
TEST_F(RtfExportTest, OneBreakBetweenPages)
{
    rpt::PreparedReport report;
    for (int i = 0; i < 4; ++i)
        report.pages.emplace_back();
    // The fourth page is Letter turned on its side, while the first three keep the default size.
    report.pages[3].width = 279.4;
    report.pages[3].height = 215.9;
    const std::string rtf = Export(report);
    // Three boundaries among four pages: two between equal sizes use \page, and the one before the
    // turned page is the section break.
    EXPECT_EQ(CountWord(rtf, "\\page"), 2);
    EXPECT_EQ(CountWord(rtf, "\\sect"), 1);
    // 279.4 mm are 11 inches, 15840 twips, and 215.9 mm are 8.5 inches, 12240 twips; the section
    // has them swapped against the document's paper size.
    EXPECT_NE(rtf.find("\\sectd\\sbkpage\\pgwsxn15840\\pghsxn12240"), std::string::npos);
    EXPECT_NE(rtf.find("\\paperw12240\\paperh15840\\margl567\\margr567\\margt567\\margb567"), std::string::npos);
}

// Each line is a box at its x, its top one ascent above the baseline.
TEST_F(RtfExportTest, LinesWhereTheLayoutPutThem)
{
    const rpt::PreparedReport sample = exportfx::Sample();
    const auto shapes = Shapes(Export(sample));
    // A shape is placed by its top and the layout gives the baseline, so the ascent of the default
    // font is what separates the two.
    const double ascent = rpt::FontMetrics::Shared().Ascent(rpt::Font{});
    for (const rpt::PageObject& o : sample.pages[0].objects) {
        const auto* t = std::get_if<rpt::TextObject>(&o);
        if (!t || t->name != "Pagina")
            continue;
        // Searches the decoded text, because the accented letter isn't found as such in the
        // shape's source.
        const auto shape = std::find_if(shapes.begin(), shapes.end(), [](const std::string& s) {
            return PlainText(s).find("Página: 1") != std::string::npos;
        });
        ASSERT_NE(shape, shapes.end());
        EXPECT_EQ(Control(*shape, "shpleft"), Twips(t->lines[0].x));
        EXPECT_EQ(Control(*shape, "shptop"), Twips(t->lines[0].baseline - ascent));
        // The right edge must lie beyond the measured width, so that a reader with slightly wider
        // glyphs doesn't wrap the line.
        EXPECT_GT(Control(*shape, "shpright"), Twips(t->lines[0].x + t->lines[0].width));
    }
}

TEST_F(RtfExportTest, BoldSpansAndFontsAndColours)
{
    const std::string rtf = Export(exportfx::Sample());
    // Regular spans switch bold off explicitly. Of the two spaces after the second \b0, the first
    // is the delimiter and the second belongs to the text.
    EXPECT_NE(rtf.find("{\\b0 Error en }{\\b contrato}{\\b0  (12) \\{llaves\\} \\\\ barra}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\f0\\fswiss\\fcharset0 Liberation Sans;}"), std::string::npos);
    const std::size_t table = rtf.find("{\\colortbl;");
    ASSERT_NE(table, std::string::npos);
    // Cut at the table's closing brace, so the red found below is an entry of the table and not
    // something from the body.
    const std::string colors = rtf.substr(table, rtf.find('}', table) - table);
    EXPECT_NE(colors.find("\\red255\\green0\\blue0;"), std::string::npos) << colors;
    const auto shapes = Shapes(rtf);
    const auto note = std::find_if(shapes.begin(), shapes.end(),
                                   [](const std::string& s) { return s.find("Primera") != std::string::npos; });
    ASSERT_NE(note, shapes.end());
    EXPECT_NE(note->find("\\i\\ul "), std::string::npos);
    // \fs counts half points, so 20 is a 10-point font.
    EXPECT_NE(note->find("\\fs20\\cf"), std::string::npos);
}

// Per page: the line and the seven framed edges as lines, the two fills as
// rectangles behind the text, the logo as PNG.
TEST_F(RtfExportTest, LinesFillsAndPictures)
{
    const rpt::PreparedReport sample = exportfx::Sample();
    const std::string rtf = Export(sample);
    const auto shapes = Shapes(rtf);
    // The sample has two pages: 2 x (1 + 7) lines, 2 x 2 fills and 2 x 1 logos.
    EXPECT_EQ(ShapesOfType(shapes, 20), 16);
    EXPECT_EQ(ShapesOfType(shapes, 1), 4);
    EXPECT_EQ(ShapesOfType(shapes, 75), 2);

    const auto& logo = std::get<rpt::PictureObject>(sample.pages[0].objects[0]);
    // Encodes the same pixels again to get the bytes the file should hold; this relies on equal
    // input giving equal output.
    const std::vector<std::uint8_t> png = rpt::EncodePng(logo.pixelWidth, logo.pixelHeight, logo.rgb);
    std::string hex;
    for (std::size_t i = 0; i < png.size(); ++i) {
        // Two hexadecimal digits and the terminating zero.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", png[i]);
        hex += pair;
        // Breaks after 64 bytes, 128 digits, as the export does; the comparison is exact, so the
        // folding has to agree.
        if (i % 64 == 63)
            hex += '\n';
    }
    // \picw and \pich give the size in pixels, 4 x 2, and the goals the printed size: 20 x 10 mm,
    // or 1134 x 567 twips.
    const std::string pict = "{\\pict\\pngblip\\picw4\\pich2\\picwgoal" + std::to_string(Twips(20)) + "\\pichgoal" +
                             std::to_string(Twips(10)) + "\n" + hex + "}";
    EXPECT_EQ(CountWord(rtf, "\\pngblip"), 2);
    EXPECT_NE(rtf.find(pict), std::string::npos);
}

}  // namespace
