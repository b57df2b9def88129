#include "report/ReportExports.h"

#include "report/PdfWriter.h"

namespace rpt {

void ExportPdf(const PreparedReport& report, const std::string& path)
{
    PdfWriter writer(path);
    for (const Page& page : report.pages)
        writer.Draw(page);
    writer.Finish(report.outline, report.title);
}

}  // namespace rpt
