/*
 * Writes a report as a PDF, either from pages already prepared or while the engine still produces
 * them.
 */
#include "report/ReportExports.h"

#include "report/PageQueue.h"
#include "report/PdfWriter.h"
#include "report/ReportEngine.h"

namespace rpt {

void ExportPdf(const PreparedReport& report, const std::string& path)
{
    PdfWriter writer(path);
    for (const Page& page : report.pages)
        writer.Draw(page);
    writer.Finish(report.outline, report.title);
}

void StreamPdf(ReportEngine& engine, const std::string& path)
{
    PdfWriter writer(path);
    // Declared after the writer, so its thread is joined before the writer is destroyed.
    PageQueue queue(writer);
    engine.Prepare(queue);
}

}  // namespace rpt
