/*
 * Answers a file of quota requests in one batch and saves the answers as a workbook.
 * AddRequestsCommand binds the options and, once they are parsed, its callback runs
 * answerRequests. That reads the period and the request table, prepares the target, and lets the
 * batch compute the answers within a logged-in session. The workbook is then filled from those
 * answers, written to the target's temporary path and committed, after which a summary goes to
 * standard error.
 */
#include "cli/RequestsCommand.h"

#include "cli/CliSession.h"
#include "cli/SessionOptions.h"
#include "cli/TerminalProgress.h"

#include "calc/LoteSolicitudes.h"
#include "calc/RespuestasSolicitudes.h"
#include "report/TargetFile.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TClientDataSet.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace cli {

namespace {

struct RequestsOptions : SessionOptions {
    std::string from, to, type = "N", in, out;
    int threads = 0;
};

void answerRequests(const RequestsOptions& o)
{
    const Period period = ReadPeriod(o.from, o.to, o.type);
    const plat::TDateTime start = period.start, end = period.end;
    // The file and the target's folder are checked before logging in.
    const std::vector<FilaTexto> table = LoteSolicitudes::LeerArchivo(o.in);
    // Renaming the answers over the request file would lose the lender's file.
    if (std::error_code ec; std::filesystem::equivalent(o.in, o.out, ec))
        throw plat::EInOutError("No se puede escribir el archivo " + o.out +
                                ": es el mismo archivo de solicitudes; indique otro para las respuestas");
    rpt::TargetFile target(o.out);

    // Declared outside the session so that the answers outlive it: the workbook is built after the
    // connection has ended.
    std::vector<SolicitudesCuota::Respuesta> answers;
    // The password is read before WithSession starts, so a missing one fails without any
    // connection being tried.
    WithSession(o, ReadPassword(o.passwordFile), [&](data::SDCOMConnection& connection, const Session& session) {
        TerminalProgress progress(STDERR_FILENO);
        LoteSolicitudes batch(connection, RunSession(session, o.company, o.server, o.threads));
        // The batch keeps a pointer, so progress is declared before it and is destroyed after it.
        batch.Progreso = &progress;
        progress.Population();
        answers = batch.Responder(table, plat::CurrentFormatSettings(), start, end, o.type.at(0));
        progress.Writing(static_cast<long>(answers.size()));
    });
    plat::TClientDataSet ds("cdsSolicitudes");
    RespuestasSolicitudes::Definir(ds);
    RespuestasSolicitudes::Llenar(ds, answers);
    // The export goes through a temporary of its own and renames it over ours.
    RespuestasSolicitudes::Guardar(ds, target.TempPath());
    // Comes before the summary, so the message names the answers file only once it is in place. An
    // exception in any earlier step skips the commit.
    target.Commit();
    int approved = 0;
    for (const SolicitudesCuota::Respuesta& r : answers)
        approved += r.Aprobada;
    std::fprintf(stderr, "%zu solicitudes: %d aprobadas, %zu rechazadas; respuestas en %s\n", answers.size(),
                 approved, answers.size() - static_cast<std::size_t>(approved), o.out.c_str());
}

}  // namespace

void AddRequestsCommand(CLI::App& app)
{
    // Parsing writes into these options after this function has returned; the callback's copy of
    // the shared pointer keeps them alive until then.
    auto o = std::make_shared<RequestsOptions>();
    CLI::App* cmd = app.add_subcommand("solicitudes", "Responde un archivo de solicitudes de cuota de una entidad");
    AddConnectionOptions(cmd, *o);
    AddPeriodOptions(cmd, o->from, o->to, o->type);
    AddThreadsOption(cmd, o->threads);
    cmd->add_option("--in", o->in, "Archivo de solicitudes: CSV o .xlsx")->required();
    cmd->add_option("--out", o->out, "Libro .xlsx de respuestas")->required();
    AddPasswordFileOption(cmd, *o);
    cmd->callback([o] {
        RequireConnection(*o);
        answerRequests(*o);
    });
}

}  // namespace cli
