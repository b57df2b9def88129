/*
 * Exports a small sample report to PDF and reads it back with Poppler's command-line tools, so the
 * checks rest on what a separate reader sees. The fixture writes the file afresh before each of
 * its tests; helpers turn the tools' output into rows or key and value pairs. Outline titles and
 * the page mode are searched for in the raw bytes instead. The tests with unusual reports use a
 * folder of their own and call the exporter themselves.
 */
#include "report/ReportExports.h"

#include "platform/Exception.h"
#include "platform/Utf8.h"
#include "tests/platform/fixtures/TempFolder.h"
#include "tests/report/ExportFixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <variant>

namespace {

using exportfx::Shell;

constexpr double kPointsPerMm = 72.0 / 25.4;

class PdfExportTest : public ::testing::Test {
protected:
    void SetUp() override { rpt::ExportPdf(exportfx::Sample(), pdf_); }

    TempFolder folder_;
    // Built from folder_, so the declaration order matters.
    std::string pdf_ = folder_ / "reporte.pdf";
};

// Drops the first skip lines, the tool's heading, and splits the rest at white space. Columns are
// then found by position, which holds while the values before them are single words.
std::vector<std::vector<std::string>> Rows(const std::string& toolOutput, std::size_t skip)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(toolOutput);
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        if (n < skip)
            continue;
        std::istringstream words(line);
        rows.emplace_back();
        for (std::string w; words >> w;)
            rows.back().push_back(w);
    }
    return rows;
}

// pdfinfo's "Key: value" lines.
std::map<std::string, std::string> Info(const std::string& pdf)
{
    std::map<std::string, std::string> info;
    std::istringstream lines(Shell("pdfinfo '" + pdf + "'"));
    for (std::string line; std::getline(lines, line);) {
        // Splitting at the first colon keeps later colons in the value, and the padding after it
        // is dropped: "Pages:           2" gives Pages and 2.
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            info[line.substr(0, colon)] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return info;
}

// The outline's titles, written by the library as UTF-16 hex strings.
std::vector<std::string> OutlineTitles(const std::string& bytes)
{
    std::vector<std::string> titles;
    const std::string tag = "/Title <FEFF";
    for (std::size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
        std::string title;
        // Four hex digits make one UTF-16 unit, so 00F1 becomes ñ. Units are converted one by one,
        // which fits titles within the 16-bit plane, as the sample's are.
        for (std::size_t i = at + tag.size(); bytes[i] != '>'; i += 4)
            plat::utf8::Append(title, static_cast<char32_t>(std::stoul(bytes.substr(i, 4), nullptr, 16)));
        titles.push_back(title);
    }
    return titles;
}

TEST_F(PdfExportTest, TextComesBackWithItsAccentsAndSymbols)
{
    const std::string text = Shell("pdftotext -enc UTF-8 '" + pdf_ + "' -");
    // Parentheses and backslashes have a meaning inside PDF strings, so the text that holds them
    // also checks their escaping.
    for (const char* expected : {"Compañía Ñandú S.A.", "NÓMINA - Nivel de Endeudamiento", "Página: 1", "Página: 2",
                                 "$ 1.234.567", "Error en contrato (12) {llaves} \\ barra", "Primera línea",
                                 "Segunda línea"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
}

TEST_F(PdfExportTest, PagesTitleAndNoRestriction)
{
    auto info = Info(pdf_);
    EXPECT_EQ(info["Pages"], "2");
    EXPECT_EQ(info["Title"], "Reporte Detallado Año 2024");
    EXPECT_EQ(info["Encrypted"], "no");
    EXPECT_EQ(info["Page size"], "612 x 792 pts (letter)");
}

// Regular, bold (title and spans) and italic (note) faces, each embedded.
TEST_F(PdfExportTest, EveryFaceUsedIsEmbedded)
{
    // The columns used are the name at 0, embedded at 3 and subset at 4; two heading lines are
    // skipped.
    const auto rows = Rows(Shell("pdffonts '" + pdf_ + "'"), 2);
    std::vector<std::string> names;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 4u);
        // A subset's name looks like ABCDEF+LiberationSans. Without a plus, find gives npos, and
        // npos + 1 is 0, so the whole name is kept.
        const std::string name = row[0].substr(row[0].find('+') + 1);
        names.push_back(name.substr(0, name.find(',')));
        EXPECT_EQ(row[3], "yes") << row[0];
    }
    // The tool's order isn't part of the promise. The exact list also shows that no face was
    // embedded twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"}));
}

// Each face carries only the glyphs its texts show: a two-page report
// stays small, and the reader sees each font as a subset.
TEST_F(PdfExportTest, FacesCarryOnlyTheGlyphsShown)
{
    EXPECT_LT(std::filesystem::file_size(pdf_), 120'000u);
    for (const auto& row : Rows(Shell("pdffonts '" + pdf_ + "'"), 2)) {
        ASSERT_GE(row.size(), 5u);
        EXPECT_EQ(row[4], "yes") << row[0];
    }
}

// The same logo on both pages is one image object.
TEST_F(PdfExportTest, PictureEmbeddedOnceInRgb)
{
    // The tool lists a row for each use of a picture, so two rows with the same object number mean
    // one stored image used twice.
    const auto rows = Rows(Shell("pdfimages -list '" + pdf_ + "'"), 2);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 12u);
        EXPECT_EQ(row[3], "4");    // width
        EXPECT_EQ(row[4], "2");    // height
        EXPECT_EQ(row[5], "rgb");  // colour
        EXPECT_EQ(row[10], rows[0][10]);  // object
    }
}

// Lines stand at their x and baseline, measured from the page's top.
TEST_F(PdfExportTest, WordsAtTheirPositions)
{
    // The -bbox output is markup with one word element per word, its box in points from the page's
    // top left.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(Shell("pdftotext -f 1 -l 1 -bbox '" + pdf_ + "' -").c_str()));
    // A second call must give the same positions as the one exported in SetUp. It is kept in a
    // variable because line points into it.
    const rpt::PreparedReport sample = exportfx::Sample();
    for (const char* name : {"Pagina", "Sueldo", "Titulo"}) {
        SCOPED_TRACE(name);
        const rpt::TextLine* line = nullptr;
        for (const rpt::PageObject& o : sample.pages[0].objects)
            if (const auto* t = std::get_if<rpt::TextObject>(&o); t && t->name == name)
                line = &t->lines[0];
        ASSERT_TRUE(line);
        // The tool splits lines at spaces, so just the first word can be looked up; with no space,
        // the whole line is taken.
        const std::string first = line->text.substr(0, line->text.find(' '));
        const auto word = doc.select_node(("//word[text()='" + first + "']").c_str()).node();
        ASSERT_TRUE(word);
        // Half a point is about 0.18 mm. The baseline lies inside the word's box, not on its edge,
        // so it is checked to fall between top and bottom.
        EXPECT_NEAR(word.attribute("xMin").as_double(), line->x * kPointsPerMm, 0.5);
        EXPECT_LT(word.attribute("yMin").as_double(), line->baseline * kPointsPerMm);
        EXPECT_GT(word.attribute("yMax").as_double(), line->baseline * kPointsPerMm);
    }
}

// The document's title comes first, then the outline's, opened on showing.
TEST_F(PdfExportTest, OutlineTitlesAndPageModeWritten)
{
    const std::string bytes = TempFolder::Read(pdf_);
    EXPECT_EQ(OutlineTitles(bytes), (std::vector<std::string>{"Reporte Detallado Año 2024", "Empleado 1001",
                                                              "Conceptos", "Empleado 1002"}));
    EXPECT_NE(bytes.find("/PageMode /UseOutlines"), std::string::npos);
}

// A report with no pages still has to give a file that a reader opens.
TEST(PdfExport, ReportWithoutPagesGivesOneBlankPage)
{
    TempFolder folder;
    rpt::ExportPdf(rpt::PreparedReport{}, folder / "vacio.pdf");
    EXPECT_EQ(Info(folder / "vacio.pdf")["Pages"], "1");
}

TEST(PdfExport, OutlineToAMissingPageIsAnError)
{
    TempFolder folder;
    rpt::PreparedReport report = exportfx::Sample();
    // Page indexes count from 0 and the sample has two pages, so 5 is out of range; the message
    // counts from 1 and says 6.
    report.outline.push_back({"Perdido", 5, 0, 0});
    try {
        rpt::ExportPdf(report, folder / "x.pdf");
        FAIL() << "sin error";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "Error al generar el PDF: el índice \"Perdido\" apunta a la página 6, que no existe");
    }
    // The error leaves neither a target nor a temporary.
    EXPECT_TRUE(exportfx::Entries(folder.Path()).empty());
}

}  // namespace
