#pragma once

// The PDF output, one page at a time: each page is drawn when it is handed
// over, its content compressed by worker threads while the next pages are
// drawn, and written into a temporary beside the target as soon as it is
// back; only a few numbers per page stay in memory until Finish writes the
// page tree, the fonts, the outline and the cross-reference table and
// renames the temporary over the target. Fonts and pictures are embedded
// once however many pages use them. Destroyed without Finish, or failing,
// it leaves the target untouched and no temporary behind. Failures raise
// plat::Exception "Error al generar el PDF: ..." or, for the file,
// plat::EInOutError "No se puede escribir el archivo <target>: <reason>".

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
