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
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>

using plat::Variant;

namespace cli {

namespace {

const char* const kInvalidField = "Debe establecer un valor válido para el campo ";

// --- Population ---------------------------------------------------------------

// Types the --where values into the criteria as a user would in the dialog.
class BatchDialog : public IQbeDialog {
public:
    explicit BatchDialog(std::map<std::string, std::string> values) : values_(std::move(values)) {}

    TQbeRespuesta FboGn_LlamarQBE(const TQbeSolicitud& s, TArCamposList& fields, TFiltrosAdicionales&) override
    {
        for (auto& [field, value] : values_) {
            // The dialog leaves such a value out without a word; here it
            // would silently widen the run to every contract.
            if (const std::string word = PalabraRechazada(value); !word.empty())
                throw plat::Exception("Criterio rechazado " + field + "=" + value + ": contiene la palabra reservada " +
                                      word);
            bool found = false;
            for (TArCampos& c : fields) {
                if (matches(c.lStNombCampo, field)) {
                    c.lStValoCampo = value;
                    found = true;
                }
            }
            if (!found)
                throw plat::Exception("Campo desconocido en el criterio: " + field);
        }
        return {true, AsignarSQL(fields, {s.clauswhere, s.StTabla, s.FormatoFecha, {}})};
    }

private:
    // "COD_EMPL" names "A.COD_EMPL" too.
    static bool matches(const std::string& reference, const std::string& field)
    {
        const std::string r = plat::UpperCase(reference);
        const std::size_t dot = r.rfind('.');
        return r == field || (dot != std::string::npos && r.substr(dot + 1) == field);
    }

    std::map<std::string, std::string> values_;
};

std::map<std::string, std::string> parseCriteria(const std::vector<std::string>& pairs)
{
    std::map<std::string, std::string> values;
    for (const std::string& pair : pairs) {
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0 || plat::Trim(pair.substr(equals + 1)).empty())
            throw plat::Exception("Criterio inválido (se espera CAMPO=VALOR): " + pair);
        values[plat::UpperCase(plat::Trim(pair.substr(0, equals)))] = pair.substr(equals + 1);
    }
    return values;
}

// The criteria on a population dataset that has its fields and statement.
void selectPopulation(data::SClientDataSet& population, const ReportCommandOptions& o, const Session& session)
{
    BatchDialog dialog(parseCriteria(o.where));
    TVSDBQbe qbe;
    qbe.Tag = 1;
    qbe.SQLUpperCase = true;
    qbe.FormatoFecha = session.dateFormat;  // dates typed as in the dialog
    qbe.FCodEmpr = std::to_string(o.company);
    qbe.SetDataset(&population);
    qbe.SetExcluirCampos({"IND_SIND"});
    qbe.SetDialogo(&dialog);
    qbe.Inicializar(false);
    qbe.Click();
}

// --- Validation ----------------------------------------------------------------

plat::TDateTime parseDate(const std::string& text, const char* label)
{
    int y = 0, m = 0, d = 0;
    char extra = 0;
    plat::TDateTime value = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3 || !plat::TryEncodeDate(y, m, d, value) ||
        value <= 0)
        throw plat::Exception(std::string(kInvalidField) + "'" + label + "'");
    return value;
}

// The checks of the report form, in its order.
void validate(plat::TClientDataSet& population, const ReportCommandOptions& o, plat::TDateTime& start,
              plat::TDateTime& end)
{
    if (!population.Active() || population.IsEmpty())
        throw plat::Exception("No ha seleccionado una población para generar el reporte.");
    start = o.type == "P" ? 0 : parseDate(o.from, "Fecha Inicial");
    end = parseDate(o.to, "Fecha Final");
    if (end < start)
        throw plat::Exception("El campo 'Fecha Final' no puede ser menor al campo 'Fecha Inicial'");
}

// --- Output --------------------------------------------------------------------

// Into the target's temporary; the caller commits it.
void writeJson(const rpt::TargetFile& target, plat::TClientDataSet& qolbe, plat::TClientDataSet& detail,
               TerminalProgress& progress)
{
    std::ofstream out(target.TempPath(), std::ios::binary | std::ios::trunc);
    progress.Writing((qolbe.Active() ? qolbe.RecordCount() : 0) + (detail.Active() ? detail.RecordCount() : 0));
    {
        const auto onRows = [&progress](std::size_t count) { progress.RowsWritten(count); };
        JsonRowWriter writer(out);
        writer.WriteText("{\"resultados\": ");
        writer.WriteRows(qolbe, onRows);
        writer.WriteText(",\n\"detalle\": ");
        writer.WriteRows(detail, onRows);
        writer.WriteText("}\n");
    }
    errno = 0;
    out.close();
    if (!out)
        target.Fail(errno != 0 ? errno : EIO);
}

// The connection's fixed text is for the forms; here the user reads which
// server failed and why. Worker threads report it inside their error lines.
std::string withoutFixedText(const std::string& message)
{
    static const std::regex fixedText(
        "SDCOM [^.]*\\. Non successful connection Server!\r\rComputerName: ([^\r]*)\r[^\r]*\r\rError message:\r");
    return std::regex_replace(message, fixedText, "No se pudo conectar con el servidor $1: ");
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
void runData(data::SDCOMConnection& connection, const NmQolbaDataRun::Session& s, data::SClientDataSet& population,
             NmQolbaDataRun::Results results, plat::TDateTime start, plat::TDateTime end,
             const ReportCommandOptions& o, TerminalProgress& progress)
{
    NmQolbaDataRun run(connection, s, population, results);
    run.Observer = &progress;
    const NmQolbaDataRun::Outcome r = run.Run(start, end, o.type.at(0));
    progress.Message(withoutFixedText(r.Message));
    if (r.WithErrors)
        throw plat::Exception("El reporte no se generó por errores del servidor; " + o.out + " quedó como estaba");
}

// The result rows as JSON, on datasets of its own: no report state needed.
void jsonReport(data::SDCOMConnection& connection, const Session& session, const ReportCommandOptions& o,
                const rpt::TargetFile& target, TerminalProgress& progress)
{
    data::SClientDataSet population("QryNmContr");
    population.RemoteServer = &connection;
    NmQolbaLayouts::DefinePopulation(population, "");
    progress.Population();
    selectPopulation(population, o, session);
    plat::TDateTime start = 0, end = 0;
    validate(population, o, start, end);

    plat::TClientDataSet qolbe("cdsQolbe"), detail("cdsDetProto");
    NmQolbaLayouts::DefinirCdsQolbe(qolbe);
    NmQolbaLayouts::DefinirCdsDetProto(detail);
    runData(connection, RunSession(session, o.company, o.server, o.threads), population,
            {qolbe, detail}, start, end, o, progress);
    writeJson(target, qolbe, detail, progress);
}

// The detailed or summary PDF, or the listing, as the report form makes
// them: through the data module, whose datasets the templates read.
void moduleReport(data::SDCOMConnection& connection, const Session& session, const ReportCommandOptions& o,
                  const rpt::TargetFile& target, TerminalProgress& progress)
{
    TDtmGnLibre gnLibre;
    TDtmNmQolba dtm(gnLibre);
    dtm.SetConnection(connection);
    data::SClientDataSet company("CdsGnEmpre");
    company.RemoteServer = &connection;
    NmQolbaLayouts::DefinirCdsGnEmpre(company);
    ReportPreparation::PrepareCompany(dtm, company, {static_cast<int16_t>(o.company), o.user, session.answer.engine});

    progress.Population();
    selectPopulation(dtm.QryNmContr, o, session);
    plat::TDateTime start = 0, end = 0;
    validate(dtm.QryNmContr, o, start, end);
    ReportPreparation::SetPeriod(dtm, o.type.at(0), start, end);
    runData(connection, RunSession(session, o.company, o.server, o.threads), dtm.QryNmContr,
            {dtm.cdsQolbe, dtm.cdsDetProto}, dtm.gDtFecInic, dtm.gDtFecFina, o,
            progress);
    progress.Writing(0);
    // Both writers go through a temporary of their own and rename it over ours.
    if (o.format == "X") {
        dtm.gStArchivoExcel = target.TempPath();
        dtm.gBoAbrirExcel = false;
        dtm.GenerarListadoExcel();
    } else if (o.format == "G") {
        rpt::WritePicturePdf(dtm, company, target.TempPath());
    } else {
        rpt::EscribirReportePdf(dtm, o.format == "D" ? "frxRNmQolba" : "frxRNmQolbe", company, target.TempPath());
    }
}

}  // namespace

void RunReportCommand(const ReportCommandOptions& o)
{
    const std::string password = ReadPassword(o.passwordFile);
    // Taken before logging in, so that a folder that cannot hold the file
    // fails at once; the target changes only when the whole file is written.
    rpt::TargetFile target(o.out);

    WithSession(o, password, [&](data::SDCOMConnection& connection, const Session& session) {
        TerminalProgress progress(STDERR_FILENO);
        if (o.format == "json")
            jsonReport(connection, session, o, target, progress);
        else
            moduleReport(connection, session, o, target, progress);
    });
    target.Commit();
}

}  // namespace cli
