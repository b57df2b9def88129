/*
 * Prepares the two contract reports, either as a whole PreparedReport in memory or streamed into a
 * PDF. Both routes first check the template name, load the template and remove the company
 * pictures that have no field behind them. They then bind the module's datasets, value callback
 * and before-print handler to a ReportEngine. While the engine walks the contracts, the handler
 * reads the current rows and refills the script variables for each contract block. The bindings
 * hold pointers and references, so the module and the company dataset must outlive the engine's
 * run.
 */
#include "modulereports/NmQolbaReportes.h"

#include "modulereports/PlantillaIncorporada.h"

#include "report/ReportEngine.h"
#include "report/ReportExports.h"

#include "calc/AgregarNivEndeud.h"
#include "calc/TDtmNmQolba.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace rpt {

namespace {

constexpr std::string_view kDetallado = "frxRNmQolba";
constexpr std::string_view kResumen = "frxRNmQolbe";

constexpr const char* kSinDetalle =
    "!No Hay Ingresos o Conceptos de Ingreso Que Afectan Nivel de Endeudamiento\r\n"
    "Dentro del Prototipo para el Período Seleccionado!";

struct Nombre {
    std::string_view codigo;
    const char* texto;
};

constexpr Nombre kTiposContrato[] = {
    {"A", "Aprendiz"},
    {"F", "Término Fijo"},
    {"L", "Obra o Labor Contratada"},
    {"U", "Universitario"},
    {"S", "Prestación de Servicios"},
    {"H", "Honorarios"},
    {"E", "Enrolamiento"},
    {"J", "Fijo/Honorarios"},
};

// The codes are upper case because the lookup compares exactly and receives an upper-cased letter.
constexpr Nombre kTiposEndeudamiento[] = {{"P", "PORCENTAJE"}, {"V", "VALOR"}, {"A", "AMBOS"}};

// The first exact match wins, and a code that is not in the table gives an empty string, not an
// error.
template <std::size_t N>
std::string Buscar(const Nombre (&tabla)[N], std::string_view codigo)
{
    for (const Nombre& n : tabla)
        if (n.codigo == codigo)
            return n.texto;
    return {};
}

// The contract row carries its own parameter's type; QryGprot holds only
// whichever row the module's own generation left it on. Read as the
// calculation reads it, so a lower-case "p" is a percentage too.
std::string TipoEndeudamiento(const plat::TField& tipEnde)
{
    // Only the first letter counts after trimming and upper-casing: " porcentaje" becomes "P" and
    // prints PORCENTAJE. The empty case is handled apart, so a blank field prints nothing.
    const std::string tipo = plat::UpperCase(plat::Trim(tipEnde.AsString()));
    return tipo.empty() ? std::string() : Buscar(kTiposEndeudamiento, tipo.substr(0, 1));
}

// The master band's before-print: the contract's type names and the error
// line, shown only for a contract without detail rows.
void AntesDeImprimirContrato(ReportScript& s)
{
    // Blank values go in first, so a field read that raises below cannot leave the previous
    // contract's texts in the variables.
    s.SetVariable("gStNomTipContr", std::string());
    s.SetVariable("gExTipEnde", std::string());
    s.SetVariable("gExNivEnde", 0.0);
    s.SetVariable("gStError", std::string());

    plat::TClientDataSet& contrato = s.DataSet("QryNmContr");
    s.SetVariable("gStNomTipContr",
                  NombreTipoContrato(contrato.FieldByName("TIP_CNFJ"), contrato.FieldByName("TIP_CONT")));
    const plat::TField& tipEnde = contrato.FieldByName("TIP_ENDE");
    s.SetVariable("gExTipEnde", TipoEndeudamiento(tipEnde));
    // The level is converted with the raw TIP_ENDE text, not with the printed name set just above.
    s.SetVariable("gExNivEnde",
                  NivelEnPorcentaje(s.DataSet("cdsQolbe").FieldByName("NIV_ENDE").AsFloat(), tipEnde.AsString()));

    // cdsDetProto is filtered to the current contract, so being empty means this contract has no
    // concept lines. Visibility is set in both cases: a band shown for one contract is hidden
    // again for the next one that has lines.
    const bool sinDetalle = s.DataSet("cdsDetProto").IsEmpty();
    s.SetVariable("gStError", sinDetalle ? std::string(kSinDetalle)
                                         : s.DataSet("cdsQolbe").FieldByName("OBS_ERVA").AsString());
    s.SetVisible("BandaError", sinDetalle);
}

ReportBindings Enlaces(TDtmNmQolba& modulo, bool resumen, plat::TClientDataSet& empresa)
{
    ReportBindings b;
    b.dataSets["QryGnEmpre"] = &empresa;
    // Each dataset is bound under its own Name, so those names must match what the templates and
    // AntesDeImprimirContrato ask for, such as "QryNmContr" or "cdsQolbe".
    for (plat::TClientDataSet* ds : std::initializer_list<plat::TClientDataSet*>{
             &modulo.cdsDetProto, &modulo.cdsQolbe, &modulo.QryGprot, &modulo.QryNmContr, &modulo.QryNmEparc})
        b.dataSets[ds->Name] = ds;
    // Each template has its own value callback in the module, and resumen must agree with the
    // template that was loaded.
    if (resumen)
        b.getValue = [&modulo](const std::string& n, plat::Variant& v) { modulo.frxRptResumidoGetValue(n, v); };
    else
        b.getValue = [&modulo](const std::string& n, plat::Variant& v) { modulo.frxRptDetalladoGetValue(n, v); };
    b.handlers["MasterData1OnBeforePrint"] = AntesDeImprimirContrato;
    b.formatSettings = plat::CurrentFormatSettings();
    b.translateText = modulo.TraducirTextoReporte;
    return b;
}

ReportTemplate Plantilla(const std::string& plantilla, plat::TClientDataSet& empresa)
{
    // Checked before loading, because CargarPlantilla also knows templates that do not belong to
    // this module's data, such as RptErrores.
    if (plantilla != kDetallado && plantilla != kResumen)
        throw plat::Exception("Plantilla de reporte desconocida '" + plantilla + "'; se esperaba frxRNmQolba o frxRNmQolbe");
    ReportTemplate t = CargarPlantilla(plantilla);
    QuitarImagenesSinCampo(t, "QryGnEmpre", empresa);  // the module's own company row has no logo field
    return t;
}

}  // namespace

// The fixed-term type names the contract; "N" (or none) leaves it to the
// general type, of which only the indefinite one has a name.
std::string NombreTipoContrato(const plat::TField& tipCnfj, const plat::TField& tipCont)
{
    // A fixed-term code decides alone: "F" gives "Término Fijo", and an unknown code gives an
    // empty name without trying TIP_CONT. With "N" in TIP_CNFJ and "I" in TIP_CONT the result is
    // "Indefinido".
    if (!tipCnfj.IsNull() && !tipCnfj.AsString().empty() && tipCnfj.AsString() != "N")
        return Buscar(kTiposContrato, tipCnfj.AsString());
    if (!tipCont.IsNull() && tipCont.AsString() == "I")
        return "Indefinido";
    return {};
}

PreparedReport PrepararReporte(TDtmNmQolba& modulo, const std::string& plantilla)
{
    return PrepararReporte(modulo, plantilla, modulo.QryGnEmpre);
}

PreparedReport PrepararReporte(TDtmNmQolba& modulo, const std::string& plantilla, plat::TClientDataSet& empresa)
{
    const ReportTemplate t = Plantilla(plantilla, empresa);
    return ReportEngine(t, Enlaces(modulo, plantilla == kResumen, empresa)).Prepare();
}

void EscribirReportePdf(TDtmNmQolba& modulo, const std::string& plantilla, plat::TClientDataSet& empresa,
                        const std::string& path)
{
    // The same preparation as PrepararReporte, but StreamPdf drives the engine in place of
    // Prepare, so no PreparedReport is built.
    const ReportTemplate t = Plantilla(plantilla, empresa);
    ReportEngine engine(t, Enlaces(modulo, plantilla == kResumen, empresa));
    StreamPdf(engine, path);
}

}  // namespace rpt
