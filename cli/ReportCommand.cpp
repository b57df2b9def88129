#include "cli/ReportCommand.h"

#include "cli/JsonRowWriter.h"
#include "cli/CliSession.h"
#include "cli/TerminalProgress.h"
#include "cli/UsageErrors.h"

#include "calc/NmQolbaDataRun.h"
#include "calc/NmQolbaLayouts.h"
#include "calc/ReportPreparation.h"
#include "calc/TDtmNmQolba.h"
#include "data/SClientDataSet.h"
#include "data/EConnectionFailed.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "lib/TDtmGnLibre.h"
#include "lib/TVProcThread.h"
#include "qbe/AsignarSQL.h"
#include "qbe/IQbeDialog.h"
#include "qbe/TVSDBQbe.h"
#include "modulereports/IndebtednessPicturePage.h"
#include "modulereports/NmQolbaReportes.h"
#include "report/TargetFile.h"
#include "server/EmbeddedServer.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/SystemError.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>

using plat::Variant;

namespace cli {

namespace {

const char* const kCampoInvalido = "Debe establecer un valor válido para el campo ";

// --- Population ---------------------------------------------------------------

// Types the --where values into the criteria as a user would in the dialog.
class DialogoPorLotes : public IQbeDialog {
public:
    explicit DialogoPorLotes(std::map<std::string, std::string> valores) : valores_(std::move(valores)) {}

    TQbeRespuesta FboGn_LlamarQBE(const TQbeSolicitud& s, TArCamposList& campos, TFiltrosAdicionales&) override
    {
        for (auto& [campo, valor] : valores_) {
            // The dialog leaves such a value out without a word; here it
            // would silently widen the run to every contract.
            if (const std::string palabra = PalabraRechazada(valor); !palabra.empty())
                throw plat::Exception("Criterio rechazado " + campo + "=" + valor + ": contiene la palabra reservada " +
                                      palabra);
            bool encontrado = false;
            for (TArCampos& c : campos) {
                if (coincide(c.lStNombCampo, campo)) {
                    c.lStValoCampo = valor;
                    encontrado = true;
                }
            }
            if (!encontrado)
                throw plat::Exception("Campo desconocido en el criterio: " + campo);
        }
        return {true, AsignarSQL(campos, {s.clauswhere, s.StTabla, s.FormatoFecha, {}})};
    }

private:
    // "COD_EMPL" names "A.COD_EMPL" too.
    static bool coincide(const std::string& referencia, const std::string& campo)
    {
        const std::string r = plat::UpperCase(referencia);
        const std::size_t punto = r.rfind('.');
        return r == campo || (punto != std::string::npos && r.substr(punto + 1) == campo);
    }

    std::map<std::string, std::string> valores_;
};

std::map<std::string, std::string> criterios(const std::vector<std::string>& pares)
{
    std::map<std::string, std::string> valores;
    for (const std::string& par : pares) {
        const std::size_t igual = par.find('=');
        if (igual == std::string::npos || igual == 0 || plat::Trim(par.substr(igual + 1)).empty())
            throw plat::Exception("Criterio inválido (se espera CAMPO=VALOR): " + par);
        valores[plat::UpperCase(plat::Trim(par.substr(0, igual)))] = par.substr(igual + 1);
    }
    return valores;
}

// The criteria on a population dataset that has its fields and statement.
void seleccionarPoblacion(data::SClientDataSet& poblacion, const ReportCommandOptions& o, const Sesion& sesion)
{
    DialogoPorLotes dialogo(criterios(o.where));
    TVSDBQbe qbe;
    qbe.Tag = 1;
    qbe.SQLUpperCase = true;
    qbe.FormatoFecha = sesion.formatoFecha;  // dates typed as in the dialog
    qbe.FCodEmpr = std::to_string(o.company);
    qbe.SetDataset(&poblacion);
    qbe.SetExcluirCampos({"IND_SIND"});
    qbe.SetDialogo(&dialogo);
    qbe.Inicializar(false);
    qbe.Click();
}

// --- Validation ----------------------------------------------------------------

plat::TDateTime fecha(const std::string& texto, const char* etiqueta)
{
    int y = 0, m = 0, d = 0;
    char sobra = 0;
    plat::TDateTime valor = 0;
    if (std::sscanf(texto.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &sobra) != 3 || !plat::TryEncodeDate(y, m, d, valor) ||
        valor <= 0)
        throw plat::Exception(std::string(kCampoInvalido) + "'" + etiqueta + "'");
    return valor;
}

// The checks of the report form, in its order.
void validar(plat::TClientDataSet& poblacion, const ReportCommandOptions& o, plat::TDateTime& inicio,
             plat::TDateTime& fin)
{
    if (!poblacion.Active() || poblacion.IsEmpty())
        throw plat::Exception("No ha seleccionado una población para generar el reporte.");
    inicio = o.type == "P" ? 0 : fecha(o.from, "Fecha Inicial");
    fin = fecha(o.to, "Fecha Final");
    if (fin < inicio)
        throw plat::Exception("El campo 'Fecha Final' no puede ser menor al campo 'Fecha Inicial'");
}

// --- Output --------------------------------------------------------------------

// Into the target's temporary; the caller commits it.
void escribirJson(const rpt::TargetFile& destino, plat::TClientDataSet& qolbe, plat::TClientDataSet& detalle,
                  TerminalProgress& progreso)
{
    std::ofstream out(destino.TempPath(), std::ios::binary | std::ios::trunc);
    progreso.Writing((qolbe.Active() ? qolbe.RecordCount() : 0) + (detalle.Active() ? detalle.RecordCount() : 0));
    {
        const auto fila = [&progreso](std::size_t filas) { progreso.RowsWritten(filas); };
        JsonRowWriter filas(out);
        filas.WriteText("{\"resultados\": ");
        filas.WriteRows(qolbe, fila);
        filas.WriteText(",\n\"detalle\": ");
        filas.WriteRows(detalle, fila);
        filas.WriteText("}\n");
    }
    errno = 0;
    out.close();
    if (!out)
        destino.Fail(errno != 0 ? errno : EIO);
}

// The connection's fixed text is for the forms; here the user reads which
// server failed and why. Worker threads report it inside their error lines.
std::string sinTextoFijo(const std::string& mensaje)
{
    static const std::regex fijo(
        "SDCOM [^.]*\\. Non successful connection Server!\r\rComputerName: ([^\r]*)\r[^\r]*\r\rError message:\r");
    return std::regex_replace(mensaje, fijo, "No se pudo conectar con el servidor $1: ");
}


}  // namespace

void AddReportCommand(CLI::App& app)
{
    auto o = std::make_shared<ReportCommandOptions>();
    CLI::App* cmd = app.add_subcommand("report", "Genera el reporte de nivel de endeudamiento");
    AddConnectionOptions(cmd, *o);
    AddPeriodOptions(cmd, o->from, o->to, o->type);
    cmd->add_option("--format", o->format, "Formato: D, R, X, G (panorama) o json")
        ->check(OneOf({"D", "R", "X", "G", "json"}));
    AddThreadsOption(cmd, o->threads);
    cmd->add_option("--where", o->where, "Criterio CAMPO=VALOR, como en la consulta por ejemplo");
    cmd->add_option("--out", o->out, "Archivo de salida")->required();
    AddPasswordFileOption(cmd, *o);
    cmd->callback([o] {
        RequireConnection(*o);
        RunReportCommand(*o);
    });
}

namespace {

// The data run into the given result datasets; its final message on
// standard error. A worker's error fails the whole command: a report that
// lacks some contracts must not look like a complete one.
void ejecutar(data::SDCOMConnection& conexion, const NmQolbaDataRun::Session& s, data::SClientDataSet& poblacion,
              NmQolbaDataRun::Results resultados, plat::TDateTime inicio, plat::TDateTime fin,
              const ReportCommandOptions& o, TerminalProgress& progreso)
{
    NmQolbaDataRun run(conexion, s, poblacion, resultados);
    run.Observer = &progreso;
    const NmQolbaDataRun::Outcome r = run.Run(inicio, fin, o.type.at(0));
    progreso.Message(sinTextoFijo(r.Message));
    if (r.WithErrors)
        throw plat::Exception("El reporte no se generó por errores del servidor; " + o.out + " quedó como estaba");
}

// The result rows as JSON, on datasets of its own: no report state needed.
void informeJson(data::SDCOMConnection& conexion, const Sesion& sesion, const ReportCommandOptions& o,
                 const rpt::TargetFile& destino, TerminalProgress& progreso)
{
    data::SClientDataSet poblacion("QryNmContr");
    poblacion.RemoteServer = &conexion;
    NmQolbaLayouts::DefinePopulation(poblacion, "");
    progreso.Population();
    seleccionarPoblacion(poblacion, o, sesion);
    plat::TDateTime inicio = 0, fin = 0;
    validar(poblacion, o, inicio, fin);

    plat::TClientDataSet qolbe("cdsQolbe"), detalle("cdsDetProto"), qolbe1("cdsQolbe1"), detalle1("cdsDetProto1");
    NmQolbaLayouts::DefinirCdsQolbe(qolbe);
    NmQolbaLayouts::DefinirCdsDetProto(detalle);
    NmQolbaLayouts::DefinirCdsQolbe1(qolbe1);
    NmQolbaLayouts::DefinirCdsDetProto1(detalle1);
    ejecutar(conexion, SesionDeEjecucion(sesion, o.company, o.server, o.threads), poblacion,
             {qolbe, detalle, qolbe1, detalle1}, inicio, fin, o, progreso);
    escribirJson(destino, qolbe, detalle, progreso);
}

// The detailed or summary PDF, or the listing, as the report form makes
// them: through the data module, whose datasets the templates read.
void informeModulo(data::SDCOMConnection& conexion, const Sesion& sesion, const ReportCommandOptions& o,
                   const rpt::TargetFile& destino, TerminalProgress& progreso)
{
    TDtmGnLibre gnLibre;
    TDtmNmQolba dtm(gnLibre);
    dtm.SetConnection(conexion);
    data::SClientDataSet compania("CdsGnEmpre");
    compania.RemoteServer = &conexion;
    NmQolbaLayouts::DefinirCdsGnEmpre(compania);
    ReportPreparation::PrepareCompany(dtm, compania, {static_cast<int16_t>(o.company), o.user, sesion.answer.engine});

    progreso.Population();
    seleccionarPoblacion(dtm.QryNmContr, o, sesion);
    plat::TDateTime inicio = 0, fin = 0;
    validar(dtm.QryNmContr, o, inicio, fin);
    ReportPreparation::SetPeriod(dtm, o.type.at(0), inicio, fin);
    ejecutar(conexion, SesionDeEjecucion(sesion, o.company, o.server, o.threads), dtm.QryNmContr,
             {dtm.cdsQolbe, dtm.cdsDetProto, dtm.cdsQolbe1, dtm.cdsDetProto1}, dtm.gDtFecInic, dtm.gDtFecFina, o,
             progreso);
    progreso.Writing(0);
    // Both writers go through a temporary of their own and rename it over ours.
    if (o.format == "X") {
        dtm.gStArchivoExcel = destino.TempPath();
        dtm.gBoAbrirExcel = false;
        dtm.GenerarListadoExcel();
    } else if (o.format == "G") {
        rpt::WritePicturePdf(dtm, compania, destino.TempPath());
    } else {
        rpt::EscribirReportePdf(dtm, o.format == "D" ? "frxRNmQolba" : "frxRNmQolbe", compania, destino.TempPath());
    }
}

}  // namespace

void RunReportCommand(const ReportCommandOptions& o)
{
    const std::string clave = LeerClave(o.passwordFile);
    // Taken before logging in, so that a folder that cannot hold the file
    // fails at once; the target changes only when the whole file is written.
    if (std::error_code ec; std::filesystem::is_directory(o.out, ec))
        throw plat::EInOutError("No se puede escribir el archivo " + o.out + ": " + plat::SystemErrorText(EISDIR));
    rpt::TargetFile destino(o.out);

    data::SDCOMConnection conexion("DCOMCnction");
    Conectar(conexion, o.database, o.server);
    try {
        const Sesion sesion = IniciarSesion(conexion, o.user, o.company, clave);
        TerminalProgress progreso(STDERR_FILENO);
        if (o.format == "json")
            informeJson(conexion, sesion, o, destino, progreso);
        else
            informeModulo(conexion, sesion, o, destino, progreso);
    } catch (const data::EConnectionFailed& e) {
        throw plat::Exception(MensajeConexion(e, o.database));
    }
    destino.Commit();
}

}  // namespace cli
