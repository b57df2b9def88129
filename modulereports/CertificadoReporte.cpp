/*
 * Fills a fixed template from the certificate row and the company row, and gives the result as a
 * prepared report or as a PDF. Both entry points load the template through Plantilla and connect
 * it through Enlaces, whose callback works out the texts that are not plain fields when asked for
 * them by name. The datasets are bound by address and reference, not copied, so they must outlive
 * the engine's run.
 */
#include "modulereports/CertificadoReporte.h"

#include "modulereports/PlantillaIncorporada.h"

#include "report/ReportEngine.h"
#include "report/ReportExports.h"

#include "calc/CertificadoCapacidad.h"
#include "platform/DateFormat.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

namespace rpt {

namespace {

constexpr const char* kPlantilla = "frxRNmCerti";

// "Colombia, 25 de diciembre de 2026": where and when it was issued.
std::string LugarYFecha(plat::TClientDataSet& c)
{
    const std::string lugar = plat::Trim(c.FieldByName("LUG_EXPE").AsString());
    const plat::TField& expedido = c.FieldByName("FEC_EXPE");
    // The quoted parts of the format are literal text; unquoted, the d of "de" would be read as a
    // day code. A null date gives an empty text instead of a formatted zero date.
    const std::string fecha =
        expedido.IsNull() ? std::string() : plat::FormatDateTime("d' de 'mmmm' de 'yyyy", expedido.AsDateTime());
    return lugar.empty() ? fecha : lugar + ", " + fecha;
}

// The bonus report counts from the start of the history: only its end says anything.
std::string Periodo(plat::TClientDataSet& c)
{
    const std::string fin = plat::FormatDateTime("dd/mm/yyyy", c.FieldByName("FEC_FINA").AsDateTime());
    // For "P" the start date is not even read, so that column may be null there.
    if (c.FieldByName("TIP_REPO").AsString() == "P")
        return "la nómina de primas hasta el " + fin;
    return "la nómina del período del " + plat::FormatDateTime("dd/mm/yyyy", c.FieldByName("FEC_INIC").AsDateTime()) +
           " al " + fin;
}

ReportBindings Enlaces(plat::TClientDataSet& certificado, plat::TClientDataSet& empresa)
{
    ReportBindings b;
    b.dataSets["QryGnEmpre"] = &empresa;
    b.dataSets["CdsNmCerti"] = &certificado;
    // A name outside this chain leaves valor untouched. The names must match those used in the
    // template, letter case included.
    b.getValue = [&certificado](const std::string& nombre, plat::Variant& valor) {
        if (nombre == "gStLugarFecha")
            valor = plat::Variant(LugarYFecha(certificado));
        else if (nombre == "gStPeriodo")
            valor = plat::Variant(Periodo(certificado));
        else if (nombre == "gStCuota")
            valor = plat::Variant(CertificadoCapacidad::TextoCuota(certificado));
        else if (nombre == "gStVeredicto")
            valor = plat::Variant(CertificadoCapacidad::TextoVeredicto(certificado));
        else if (nombre == "gStNomProg")
            valor = plat::Variant("VNmQolba");
    };
    b.formatSettings = plat::CurrentFormatSettings();
    return b;
}

ReportTemplate Plantilla(plat::TClientDataSet& empresa)
{
    ReportTemplate t = CargarPlantilla(kPlantilla);
    // Has to happen before the engine is built on the template. Each call loads its own template,
    // so one company's missing logo does not affect the next report.
    QuitarImagenesSinCampo(t, "QryGnEmpre", empresa);
    return t;
}

}  // namespace

PreparedReport PrepararCertificado(plat::TClientDataSet& certificado, plat::TClientDataSet& empresa)
{
    const ReportTemplate t = Plantilla(empresa);
    return ReportEngine(t, Enlaces(certificado, empresa)).Prepare();
}

void EscribirCertificadoPdf(plat::TClientDataSet& certificado, plat::TClientDataSet& empresa, const std::string& path)
{
    // The template is a named local declared before the engine, so it is destroyed after it.
    const ReportTemplate t = Plantilla(empresa);
    ReportEngine engine(t, Enlaces(certificado, empresa));
    StreamPdf(engine, path);
}

}  // namespace rpt
