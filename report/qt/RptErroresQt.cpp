/*
 * Prepares the error report from the caller's data and shows it in a modal preview.
 */
#include "report/qt/RptErroresQt.h"

#include "report/RptErrores.h"
#include "report/qt/ReportPreview.h"

namespace rpt {

void RptErroresQt::Mostrar(TDtmGnLibre& pLibreria, plat::TClientDataSet& pEmpresa)
{
    ReportPreview preview(PrepararRptErrores(pLibreria, pEmpresa), parent_);
    preview.exec();
}

}  // namespace rpt
