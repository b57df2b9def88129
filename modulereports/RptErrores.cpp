/*
 * Builds the error report from two lists, the client's messages and the session's log rows, under
 * one company header. A list that is not open is replaced by an empty local dataset, so the
 * template finds both names bound. Two before-print handlers shade alternate lines over both lists
 * as one sequence.
 */
#include "modulereports/RptErrores.h"

#include "modulereports/PlantillaIncorporada.h"
#include "report/ReportEngine.h"

#include "lib/TDtmGnLibre.h"
#include "platform/FormatSettings.h"
#include "platform/TClientDataSet.h"

namespace rpt {

namespace {

// Lines are numbered across both lists, from 1.
BeforePrintHandler Sombrear(const char* objeto, bool segundaLista)
{
    return [objeto, segundaLista](ReportScript& s) {
        // With three client lines, the first server line is number 3 + 1 = 4, which is even and
        // gets no fill. Clearing the colour explicitly keeps a grey ground from carrying over.
        const int linea = s.Count("MasterData1") + (segundaLista ? s.Count("MasterData2") : 0);
        s.SetFill(objeto, linea % 2 == 1 ? kGrisLineaImpar : kNoColor);
    };
}

// An empty stand-in for a list that is not open.
plat::TClientDataSet& Abierto(plat::TClientDataSet& lista, plat::TClientDataSet& vacio)
{
    if (lista.Active())
        return lista;
    vacio.AddField("TXT_ERRO", plat::ftMemo);
    vacio.CreateDataSet();
    return vacio;
}

}  // namespace

PreparedReport PrepararRptErrores(TDtmGnLibre& lib, plat::TClientDataSet& empresa)
{
    ReportTemplate t = CargarPlantilla("RptErrores");
    QuitarImagenesSinCampo(t, "QryGnEmpre", empresa);

    // The bindings may point at these locals, so they must live until Prepare returns.
    plat::TClientDataSet sinCliente("CdsRptErrores"), sinServidor("QryGnDloge");
    ReportBindings b;
    b.dataSets["CdsRptErrores"] = &Abierto(lib.CdsRptErrores, sinCliente);
    b.dataSets["QryGnDloge"] = &Abierto(lib.QryGnDloge, sinServidor);
    b.dataSets["QryGnEmpre"] = &empresa;
    b.getValue = [&lib](const std::string& nombre, plat::Variant& valor) { lib.RptErroresGetValue(nombre, valor); };
    b.handlers["LineaClienteOnBeforePrint"] = Sombrear("LineaCliente", false);
    b.handlers["LineaServidorOnBeforePrint"] = Sombrear("LineaServidor", true);
    b.formatSettings = plat::CurrentFormatSettings();
    return ReportEngine(t, std::move(b)).Prepare();
}

}  // namespace rpt
