// The error report of a session (GenerarRptError): the rows it lists, then
// whoever shows it.

#include "lib/IRptErrores.h"
#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"

void TDtmGnLibre::GenerarRptError(int32_t pInSessionID, plat::TClientDataSet& pQryGnEmpre, bool /*pBoCliente*/)
{
    if (ReporteErrores == nullptr)
        throw plat::Exception("GenerarRptError: no hay dónde mostrar el reporte de errores (ReporteErrores sin asignar)");
    const auto* empresa = dynamic_cast<const data::SClientDataSet*>(&pQryGnEmpre);
    if (empresa == nullptr || empresa->RemoteServer == nullptr)
        throw plat::Exception("GenerarRptError: el conjunto de datos de la empresa '" + pQryGnEmpre.Name +
                              "' no tiene conexión con el servidor de aplicaciones");

    if (!CdsRptErrores.Active())
        CdsRptErrores.CreateDataSet();
    QryGnDloge.Close();
    QryGnDloge.RemoteServer = empresa->RemoteServer;
    QryGnDloge.Params().ParamByName("PSM_COD_EMPR").SetAsSmallInt(gSmCodigoEmpresa);
    QryGnDloge.Params().ParamByName("PIN_RMT_LOGP").SetAsInteger(pInSessionID);
    // The report lists the whole session, whatever program wrote it.
    QryGnDloge.Params().ParamByName("PST_COD_PROG").SetAsString("");
    QryGnDloge.Open();
    ReporteErrores->Mostrar(*this, pQryGnEmpre);
}
