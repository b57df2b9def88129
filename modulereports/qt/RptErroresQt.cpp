/*
 * Prepares the error report and blocks in a modal preview until the user closes it.
 */
#include "modulereports/qt/RptErroresQt.h"

#include "modulereports/RptErrores.h"
#include "report/qt/ReportPreview.h"

namespace rpt {

void RptErroresQt::Mostrar(TDtmGnLibre& pLibreria, plat::TClientDataSet& pEmpresa)
{
    ReportPreview preview(PrepararRptErrores(pLibreria, pEmpresa), parent_);
    preview.exec();
}

}  // namespace rpt
