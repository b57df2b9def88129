/*
 * Sends prepared pages to a QPrinter as one job, a sheet per page, with a single QPainter open
 * from the first page to the last. Print turns the printer's range into page indexes through
 * PagesToPrint, then draws each page scaled to the sheet. PrintOnDefault makes its own printer,
 * applies SetUp and takes the same path.
 */
#include "report/qt/ReportPrinter.h"

#include "platform/Exception.h"
#include "report/qt/PageRenderer.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinterInfo>

#include <algorithm>
#include <string>

namespace rpt {

namespace {

constexpr double kMmPerInch = 25.4;

// A job written to a file is named by that file in the error messages.
std::string printerName(const QPrinter& printer)
{
    const QString name = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    return name.toStdString();
}

void drawPage(QPainter& painter, QPrinter& printer, const Page& page)
{
    const double pixelsPerMm = printer.resolution() / kMmPerInch;
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    // The smallest ratio wins and 1.0 caps it: a page of 216 x 279 mm on a sheet of 148 x 210 mm
    // gets min(1, 0.685, 0.753) = 0.685.
    const double fit = std::min({1.0, area.width() / (page.width * pixelsPerMm),
                                 area.height() / (page.height * pixelsPerMm)});
    painter.save();
    // With the whole sheet the painter starts at the sheet's corner, else at the margins.
    if (printer.fullPage())
        painter.translate(area.topLeft());
    PageRenderer(painter, pixelsPerMm * fit).Draw(page);
    painter.restore();
}

}  // namespace

void ReportPrinter::SetUp(QPrinter& printer)
{
    // Full-page mode goes first: in standard mode Qt refuses margins below the printer's minimum,
    // so the zero margins could be ignored.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void ReportPrinter::PrintOnDefault(const PreparedReport& report)
{
    if (QPrinterInfo::defaultPrinter().isNull())
        throw plat::Exception("No hay una impresora por defecto instalada.");
    QPrinter printer(QPrinter::HighResolution);
    SetUp(printer);
    Print(report, printer);
}

void ReportPrinter::Print(const PreparedReport& report, QPrinter& printer, int currentPage, const Progress& progress)
{
    const auto [first, last] = PagesToPrint(printer.printRange(), printer.fromPage(),
                                            printer.toPage(), currentPage, static_cast<int>(report.pages.size()));
    if (first > last)
        return;
    if (printer.docName().isEmpty())
        printer.setDocName(QString::fromStdString(report.title));
    QPainter painter;
    if (!painter.begin(&printer))
        throw plat::Exception("No se pudo iniciar la impresión en " + printerName(printer) + ".");
    for (int i = first; i <= last; ++i) {
        // begin() has already opened the first sheet; calling newPage() for it too would put out a
        // blank one.
        if (i > first && !printer.newPage())
            throw plat::Exception("La impresora " + printerName(printer) + " no aceptó la página " +
                                  std::to_string(i + 1) + ".");
        drawPage(painter, printer, report.pages[static_cast<std::size_t>(i)]);
        // Progress counts within the range: printing pages 3 to 5 reports 1, 2 and 3 of 3. A
        // cancel returns normally, without an exception.
        if (progress && !progress(i - first + 1, last - first + 1)) {
            printer.abort();
            return;
        }
    }
    if (!painter.end())
        throw plat::Exception("No se pudo terminar la impresión en " + printerName(printer) + ".");
}

std::pair<int, int> ReportPrinter::PagesToPrint(QPrinter::PrintRange range, int from, int to, int currentPage,
                                                int pageCount)
{
    switch (range) {
    case QPrinter::CurrentPage:
        if (currentPage >= 0 && currentPage < pageCount)
            return {currentPage, currentPage};
        return {0, -1};
    case QPrinter::PageRange:
        // With 5 pages, from 3 and to 0 give {2, 4}; from 7 and to 9 give {6, 4}, an empty range
        // that Print skips.
        return {std::max(from, 1) - 1, std::min(to > 0 ? to : pageCount, pageCount) - 1};
    default:  // all pages; a selection means nothing on prepared pages
        return {0, pageCount - 1};
    }
}

}  // namespace rpt
