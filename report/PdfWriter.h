#pragma once

// The PDF output, one page at a time: each page is drawn into the document
// when it is handed over and the caller's copy is no longer needed. Fonts
// and pictures are embedded once however many pages use them. Each page's
// content is compressed by worker threads while the next pages are drawn;
// the document stays in the PDF library's memory (compressed content
// streams) until Finish writes it into a temporary beside the target and renames it
// over the target; destroyed without Finish, or failing, it leaves the
// target untouched and no temporary behind. Failures raise plat::Exception
// "Error al generar el PDF: ..." or, for the file, plat::EInOutError
// "No se puede escribir el archivo <target>: <reason>".

#include "report/PageSink.h"
#include "report/PreparedReport.h"

#include <memory>
#include <string>
#include <vector>

namespace rpt {

class PdfWriter final : public PageSink {
public:
    // Creates the temporary at once, so an unusable place fails before any page is laid out.
    explicit PdfWriter(const std::string& path);
    ~PdfWriter() override;
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void Page(rpt::Page&& page) override;
    void Draw(const rpt::Page& page);
    // A document without pages gets one blank page.
    void Finish(std::vector<OutlineItem> outline, std::string title) override;

private:
    class Document;
    std::unique_ptr<Document> doc_;
};

}  // namespace rpt
