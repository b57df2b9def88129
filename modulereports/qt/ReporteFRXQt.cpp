/*
 * Prepares the report first and then sends it one of three ways: to the Mostrar replacement, to
 * the default printer, or to a modal preview with extra actions.
 */
#include "modulereports/qt/ReporteFRXQt.h"

#include "modulereports/IndebtednessPicturePage.h"
#include "modulereports/NmQolbaReportes.h"
#include "report/qt/ReportPreview.h"
#include "report/qt/ReportPrinter.h"

#include "calc/TDtmNmQolba.h"

namespace rpt {

void ReporteFRXQt::Reportar(TDtmNmQolba& pDtm, const std::string& pStPlantilla, char16_t pChAccion, bool)
{
    PreparedReport report =
        Empresa ? PrepararReporte(pDtm, pStPlantilla, *Empresa) : PrepararReporte(pDtm, pStPlantilla);
    // 'B' and 'R' print; any other action letter opens the preview.
    const bool imprimir = pChAccion == u'B' || pChAccion == u'R';
    if (Mostrar) {
        Mostrar(std::move(report), imprimir);
        return;
    }
    if (imprimir) {
        ReportPrinter::PrintOnDefault(report);
        return;
    }
    ReportPreview preview(std::move(report), parent_);
    // Offered only with the detailed template, where a page stands for one contract, so the page
    // number can identify it.
    if (Certificado && pStPlantilla == "frxRNmQolba")
        preview.AddAction("actCertificado", QStringLiteral("Certificado de capacidad"),
                          [this, &preview](int pagina) { Certificado(preview.Report(), pagina, &preview); });
    // The lambdas capture locals by reference, which holds because exec blocks until the preview
    // closes. The picture is prepared only when the tool is used.
    preview.AddTool("actPanorama", QStringLiteral("Panorama del endeudamiento"), [this, &pDtm, &preview] {
        ReportPreview picture(PreparePicture(pDtm, Empresa ? *Empresa : pDtm.QryGnEmpre), &preview);
        picture.exec();
    });
    preview.exec();
}

}  // namespace rpt
