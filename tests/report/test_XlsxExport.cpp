/*
 * Exports hand-built reports with rpt::ExportXlsx and checks the workbook by unzipping its parts
 * through the shell and parsing the XML. Sheet follows a cell's indexes into the shared strings
 * and styles and yields a map from cell reference to text and format, which the tests compare with
 * the positions in the report. The fixture writes the same two-page listing afresh before each of
 * its tests. The two plain tests build their own reports: one too long for a single sheet, one
 * without pages. An unzip command has to be on the path.
 */
#include "report/ReportExports.h"

#include "tests/platform/fixtures/TempFolder.h"
#include "tests/report/ExportFixtures.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>

namespace {

using exportfx::Text;

struct Cell {
    std::string text;
    std::string type;  // "s": a string
    bool bold = false;
    bool wrap = false;
};

// The sheet read back from the workbook's parts.
class Sheet {
public:
    // A cell holds indexes instead of its text and format. With type "s" its value is a position
    // in the shared strings; its s attribute picks an xf, whose fontId picks the font. So both
    // tables are read before the cells are walked.
    explicit Sheet(const std::string& xlsx, const std::string& part = "xl/worksheets/sheet1.xml") : xlsx_(xlsx)
    {
        const pugi::xml_document strings = Part("xl/sharedStrings.xml");
        std::vector<std::string> shared;
        for (const auto& si : strings.select_nodes("//si"))
            shared.push_back(si.node().child("t").text().get());
        // The node sets xfs and fonts point into this document, so it has to live until the cell
        // loop is done.
        const pugi::xml_document styles = Part("xl/styles.xml");
        const auto xfs = styles.select_nodes("//cellXfs/xf");
        const auto fonts = styles.select_nodes("//fonts/font");
        sheet_ = Part(part);
        for (const auto& c : sheet_.select_nodes("//sheetData/row/c")) {
            const pugi::xml_node node = c.node();
            Cell& cell = cells_[node.attribute("r").value()];
            cell.type = node.attribute("t").value();
            const std::string value = node.child("v").text().get();
            // at() throws on an index past the shared strings, so a wrong index ends the test
            // instead of reading stray memory.
            cell.text = cell.type == "s" ? shared.at(std::stoul(value)) : value;
            // A cell without an s attribute reads as 0, which is the first xf.
            const pugi::xml_node xf = xfs[node.attribute("s").as_int()].node();
            cell.bold = fonts[xf.attribute("fontId").as_int()].node().child("b");
            cell.wrap = xf.child("alignment").attribute("wrapText").as_bool();
        }
    }

    const std::map<std::string, Cell>& Cells() const { return cells_; }
    const pugi::xml_document& Xml() const { return sheet_; }

    pugi::xml_document Part(const std::string& name) const
    {
        pugi::xml_document doc;
        // The -p switch sends the part's content to standard output without unpacking to disk. The
        // path stands in single quotes, so it must not contain one itself.
        doc.load_string(exportfx::Shell("unzip -p '" + xlsx_ + "' " + name).c_str());
        return doc;
    }

private:
    std::string xlsx_;
    // Kept as a member because the nodes that callers select through Xml() stay valid only while
    // this document lives.
    pugi::xml_document sheet_;
    std::map<std::string, Cell> cells_;
};

// Page 1: a header row, a value row whose edges are a little off the
// header's, a logo; page 2: a number-like text, a two-line text and two
// texts on one spot.
rpt::PreparedReport Listing()
{
    rpt::PreparedReport r;
    r.pages.resize(2);
    auto& one = r.pages[0].objects;
    one.emplace_back(Text("H1", 10, 10, 30, "Código", exportfx::Bold({})));
    one.emplace_back(Text("H2", 40, 10, 110, "Nombre Concepto"));
    one.emplace_back(Text("H3", 150, 10, 50, "Valor", exportfx::Bold({}), rpt::HAlign::Right));
    // Its left edge is 0.2 off H1's, yet it is expected in column A; V2 does the same for rows,
    // with a top of 16.2 beside 16.
    one.emplace_back(Text("V1", 10.2, 16, 30, "1001"));
    one.emplace_back(Text("V2", 40, 16.2, 110, "Sueldo Básico"));
    one.emplace_back(Text("V3", 150, 16, 50, "$ 1.234.567", {}, rpt::HAlign::Right));
    one.emplace_back(exportfx::Picture("Logo", {45, 22, 20, 10}, 4, 2));
    auto& two = r.pages[1].objects;
    two.emplace_back(Text("P", 10, 10, 30, "Página: 2"));
    two.emplace_back(Text("N", 150, 10, 50, "2.5", {}, rpt::HAlign::Right));
    two.emplace_back(Text("M", 40, 20, 110, "Primera\nSegunda"));
    two.emplace_back(Text("U", 150, 20, 50, "uno"));
    two.emplace_back(Text("D", 150, 20, 50, "dos"));
    return r;
}

class XlsxExportTest : public ::testing::Test {
protected:
    void SetUp() override { rpt::ExportXlsx(Listing(), xlsx_); }

    TempFolder folder_;
    // Declared after folder_, since members are initialised in order and the path is made from the
    // folder.
    std::string xlsx_ = folder_ / "listado.xlsx";
};

TEST_F(XlsxExportTest, TextsInCellsByPositionPagesBelowOneAnother)
{
    const Sheet sheet(xlsx_);
    std::map<std::string, std::string> texts;
    for (const auto& [ref, cell] : sheet.Cells())
        texts[ref] = cell.text;
    // Page 1 takes rows 1 and 2 for its texts and row 3 for the logo, so page 2 starts at row 4.
    // Comparing whole maps also catches a surplus cell, such as an empty A3.
    const std::map<std::string, std::string> expected{
        {"A1", "Código"},    {"B1", "Nombre Concepto"},  {"C1", "Valor"},
        {"A2", "1001"},      {"B2", "Sueldo Básico"},    {"C2", "$ 1.234.567"},
        {"A4", "Página: 2"}, {"B5", "Primera\nSegunda"}, {"C4", "2.5"},
        {"C5", "uno\ndos"},
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(XlsxExportTest, NumbersStayTextBoldStaysBold)
{
    const Sheet sheet(xlsx_);
    const auto& cells = sheet.Cells();
    for (const auto& [ref, cell] : cells) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(cell.type, "s");
        EXPECT_EQ(cell.bold, ref == "A1" || ref == "C1");
        // Just the two cells whose text holds a line break wrap: M in B5, and U and D joined in
        // C5.
        EXPECT_EQ(cell.wrap, ref == "B5" || ref == "C5");
    }
}

// Columns as wide as the gap to the next edge; rows as high.
TEST_F(XlsxExportTest, ColumnsAndRowsFollowThePage)
{
    const Sheet sheet(xlsx_);
    const auto cols = sheet.Xml().select_nodes("//cols/col");
    ASSERT_GE(cols.size(), 3u);
    const double a = cols[0].node().attribute("width").as_double();
    const double b = cols[1].node().attribute("width").as_double();
    // Column A runs from 10 to 40 and column B from 40 to 150, so the ratio is 110 / 30, about
    // 3.67. A ratio avoids depending on the unit of the width attribute.
    EXPECT_NEAR(b / a, 110.0 / 30.0, 0.15);
    const auto row1 = sheet.Xml().select_node("//sheetData/row[@r='1']").node();
    // Row 1 runs from 10 to 16 mm: 6 mm are about 17 points.
    EXPECT_NEAR(row1.attribute("ht").as_double(), 6 * 72 / 25.4, 0.8);
    EXPECT_FALSE(sheet.Xml().select_node("//pageSetUpPr[@fitToPage='1']"));
}

// The logo anchored at the cell where it starts, offset inside it.
TEST_F(XlsxExportTest, PictureAtItsCell)
{
    const Sheet sheet(xlsx_);
    const pugi::xml_document drawing = sheet.Part("xl/drawings/drawing1.xml");
    // Matching by local name keeps the test independent of the namespace prefix used in the
    // drawing.
    const pugi::xml_node from = drawing.select_node("//*[local-name()='from']").node();
    ASSERT_TRUE(from);
    // Anchors count from 0: column 1 is B, which starts at 40 while the logo starts at 45, and row
    // 2 is the sheet's third.
    EXPECT_STREQ(from.select_node("*[local-name()='col']").node().text().get(), "1");
    EXPECT_STREQ(from.select_node("*[local-name()='row']").node().text().get(), "2");
    EXPECT_NE(exportfx::Shell("unzip -l '" + xlsx_ + "'").find("xl/media/image1.png"), std::string::npos);
}

// A sheet ends at row 1,048,576: pages of 500 rows fill 2,097 pages' worth
// (1,048,500 rows) and the next page starts a second sheet, whole.
TEST(XlsxExport, PagesPastTheLastRowOfASheetGoOnTheNext)
{
    constexpr int kRows = 500, kPages = 2'098;
    rpt::PreparedReport r;
    r.pages.resize(kPages, rpt::Page{100, kRows + 10.0, {}});
    for (int p = 0; p < kPages; ++p)
        for (int i = 0; i < kRows; ++i) {
            rpt::TextObject t;
            t.box = {10, 5.0 + i, 50, 1};
            t.text = i == 0 ? "Página " + std::to_string(p + 1) : "x";
            r.pages[static_cast<std::size_t>(p)].objects.emplace_back(std::move(t));
        }
    TempFolder folder;
    const std::string path = folder / "filas.xlsx";
    rpt::ExportXlsx(r, path);
    // Frees the 1,049,000 text objects before the workbook is read back.
    r = {};

    const std::string book = exportfx::Shell("unzip -p '" + path + "' xl/workbook.xml");
    EXPECT_NE(book.find("name=\"Hoja1\""), std::string::npos);
    EXPECT_NE(book.find("name=\"Hoja2\""), std::string::npos);
    // The dimension is looked for in the first 400 bytes, so the huge sheet is not parsed. The
    // expected text ends in a line break because grep adds one.
    EXPECT_EQ(exportfx::Shell("unzip -p '" + path + "' xl/worksheets/sheet1.xml | head -c 400 | grep -o '<dimension ref=\"[^\"]*\"'"),
              "<dimension ref=\"A1:A1048500\"\n");
    const Sheet second(path, "xl/worksheets/sheet2.xml");
    // After 1,048,500 rows 76 are left, too few for a page of 500, so page 2098 moves over
    // undivided.
    EXPECT_EQ(second.Cells().at("A1").text, "Página 2098");
    EXPECT_EQ(second.Cells().size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(second.Xml().select_nodes("//cols/col").size(), 1u) << "the same columns";
}

TEST(XlsxExport, ReportWithoutPagesGivesAnEmptySheet)
{
    TempFolder folder;
    rpt::ExportXlsx(rpt::PreparedReport{}, folder / "vacio.xlsx");
    EXPECT_TRUE(Sheet(folder / "vacio.xlsx").Cells().empty());
}

}  // namespace
