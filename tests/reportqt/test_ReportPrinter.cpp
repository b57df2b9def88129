#include "report/qt/ReportPrinter.h"

#include "platform/Exception.h"

#include "QtTestApp.h"
#include "ReportFixtures.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace rpt;
using exportfx::Shell;

namespace {

struct PrintedPdf {
    std::string info;
    std::string text;
    std::string boxes;
};

int pageCount(const std::string& pdfinfo)
{
    const auto at = pdfinfo.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(pdfinfo.substr(at + 6));
}

PrintedPdf printToPdf(const PreparedReport& report, QPrinter::PrintRange range = QPrinter::AllPages, int from = 0,
                      int to = 0, int current = 0)
{
    QtTestApp();
    TempFolder dir;
    const std::string path = dir / "impreso.pdf";
    QPrinter printer(QPrinter::HighResolution);
    ReportPrinter::SetUp(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPrintRange(range);
    printer.setFromTo(from, to);
    ReportPrinter::Print(report, printer, current);
    return {Shell("pdfinfo '" + path + "'"), Shell("pdftotext -layout '" + path + "' -"),
            Shell("pdftotext -bbox '" + path + "' -")};
}

TEST(ReportPrinter, PrintsEveryPageOnLetterFullSize)
{
    const PrintedPdf pdf = printToPdf(fixtures::Report(3));
    EXPECT_EQ(pageCount(pdf.info), 3) << pdf.info;
    EXPECT_NE(pdf.info.find("612 x 792 pts (letter)"), std::string::npos) << pdf.info;
    EXPECT_NE(pdf.info.find("Prueba"), std::string::npos) << "the report's title names the print job";
    const auto first = pdf.text.find("Hoja 1"), third = pdf.text.find("Hoja 3");
    ASSERT_NE(first, std::string::npos) << pdf.text;
    EXPECT_LT(first, pdf.text.find("Hoja 2"));
    EXPECT_LT(pdf.text.find("Hoja 2"), third);
    EXPECT_NE(pdf.text.find("Total Ingresos"), std::string::npos);
    // "Hoja" starts 20 mm from the sheet's left edge: 56.7 pt, not shifted by a margin.
    const auto word = pdf.boxes.find(">Hoja<");
    ASSERT_NE(word, std::string::npos) << pdf.boxes;
    const auto xMin = pdf.boxes.rfind("xMin=\"", word);
    EXPECT_NEAR(std::stod(pdf.boxes.substr(xMin + 6)), 20 * 72 / 25.4, 1.0);
}

TEST(ReportPrinter, PrintsOnlyTheRangeOrTheCurrentPage)
{
    const PrintedPdf range = printToPdf(fixtures::Report(4), QPrinter::PageRange, 2, 3);
    EXPECT_EQ(pageCount(range.info), 2) << range.info;
    EXPECT_EQ(range.text.find("Hoja 1"), std::string::npos);
    EXPECT_NE(range.text.find("Hoja 3"), std::string::npos);
    EXPECT_EQ(range.text.find("Hoja 4"), std::string::npos);

    const PrintedPdf current = printToPdf(fixtures::Report(4), QPrinter::CurrentPage, 0, 0, 3);
    EXPECT_EQ(pageCount(current.info), 1) << current.info;
    EXPECT_NE(current.text.find("Hoja 4"), std::string::npos) << current.text;
}

TEST(ReportPrinter, TellsItsProgressAndStopsWhenCancelled)
{
    QtTestApp();
    TempFolder dir;
    QPrinter printer(QPrinter::HighResolution);
    ReportPrinter::SetUp(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir / "cancelado.pdf"));
    std::vector<std::pair<int, int>> told;
    ReportPrinter::Print(fixtures::Report(4), printer, 0, [&told](int printed, int total) {
        told.emplace_back(printed, total);
        return printed < 2;
    });
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}}));
}

TEST(ReportPrinter, PagesToPrintClampsTheRange)
{
    const struct {
        const char* name;
        QPrinter::PrintRange range;
        int from, to, current, count, first, last;
    } cases[] = {
        {"todas", QPrinter::AllPages, 0, 0, 5, 10, 0, 9},
        {"rango", QPrinter::PageRange, 2, 4, 0, 10, 1, 3},
        {"rango sin fin", QPrinter::PageRange, 3, 0, 0, 10, 2, 9},
        {"rango más allá del final", QPrinter::PageRange, 8, 20, 0, 10, 7, 9},
        {"rango fuera del informe", QPrinter::PageRange, 12, 20, 0, 10, 11, 9},
        {"página actual", QPrinter::CurrentPage, 0, 0, 4, 10, 4, 4},
        {"página actual inexistente", QPrinter::CurrentPage, 0, 0, 10, 10, 0, -1},
        {"informe vacío", QPrinter::AllPages, 0, 0, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, last] = ReportPrinter::PagesToPrint(c.range, c.from, c.to, c.current, c.count);
        if (c.first > c.last) {
            EXPECT_GT(first, last);
        } else {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

TEST(ReportPrinter, AnUnwritablePrinterFileIsASpanishError)
{
    QtTestApp();
    QPrinter printer(QPrinter::HighResolution);
    ReportPrinter::SetUp(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/no-such-dir/x.pdf"));
    try {
        ReportPrinter::Print(fixtures::Report(1), printer);
        FAIL() << "expected an error";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "No se pudo iniciar la impresión en /no-such-dir/x.pdf.");
    }
}

TEST(ReportPrinter, ThePrintButtonWithoutADefaultPrinterIsASpanishError)
{
    QtTestApp();
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer, and the test must not print on it";
    try {
        ReportPrinter::PrintOnDefault(fixtures::Report(1));
        FAIL() << "expected an error";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "No hay una impresora por defecto instalada.");
    }
}

}  // namespace
