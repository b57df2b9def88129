/*
 * Adds two subcommands: one issues a certificate and writes it as a PDF, the other prints what an
 * issued number certified. Parsing fills an options object, and the callback then checks the
 * connection options and runs certify or verify inside a session. Both read the certificate by its
 * number through the same Leer call, so the PDF and the printed description draw on the same
 * source.
 */
#include "cli/CertificateCommand.h"

#include "cli/CliSession.h"
#include "cli/SessionOptions.h"
#include "cli/UsageErrors.h"

#include "calc/CertificadoCapacidad.h"
#include "calc/CuotaSolicitada.h"
#include "calc/NmQolbaLayouts.h"
#include "calc/ReportPreparation.h"
#include "data/SClientDataSet.h"
#include "modulereports/CertificadoReporte.h"
#include "report/TargetFile.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Variant.h"

#include <iostream>
#include <memory>

namespace cli {

namespace {

// The type defaults to "N". An empty instalment means none was requested, so certify leaves
// s.cuota as it was initialised.
struct CertificateOptions : SessionOptions {
    std::string from, to, type = "N", contract, instalment, out;
    long long employee = 0;
};

struct VerifyOptions : SessionOptions {
    int number = 0;
};

void certify(const CertificateOptions& o)
{
    CertificadoCapacidad::Solicitud s;
    s.empleado = o.employee;
    s.contrato = o.contract;
    const Period period = ReadPeriod(o.from, o.to, o.type);
    s.inicio = period.start;
    s.fin = period.end;
    // Just the first character is used; at() throws on an empty text instead of reading past it.
    s.tipo = o.type.at(0);
    if (!o.instalment.empty())
        s.cuota = CuotaSolicitada::LeerCentavos(o.instalment, plat::CurrentFormatSettings());
    // Constructed before the session starts, so an exception here ends the command before a
    // certificate is issued.
    rpt::TargetFile target(o.out);
    WithSession(o, ReadPassword(o.passwordFile), [&](data::SDCOMConnection& connection, const Session&) {
        const int32_t number = CertificadoCapacidad::Emitir(connection, s);
        data::SClientDataSet certificate("CdsNmCerti");
        // The PDF is built from the certificate read back under its new number, not from the
        // request in s.
        CertificadoCapacidad::Leer(connection, number, certificate);
        data::SClientDataSet company("CdsGnEmpre");
        company.RemoteServer = &connection;
        NmQolbaLayouts::DefinirCdsGnEmpre(company);
        ReportPreparation::OpenCompanyWithLogo(company, static_cast<int16_t>(o.company));
        rpt::EscribirCertificadoPdf(certificate, company, target.TempPath());
        // Reached only when the PDF was written without an exception; the success message comes
        // after it, so it does not announce a file that was not put in place.
        target.Commit();
        std::cout << "Certificado " << number << " escrito en " << o.out << '\n';
        if (const std::string v = CertificadoCapacidad::TextoVeredicto(certificate); !v.empty())
            std::cout << v << '\n';
    });
}

void verify(const VerifyOptions& o)
{
    WithSession(o, ReadPassword(o.passwordFile), [&](data::SDCOMConnection& connection, const Session&) {
        data::SClientDataSet certificate("CdsNmCerti");
        CertificadoCapacidad::Leer(connection, o.number, certificate);
        std::cout << CertificadoCapacidad::Descripcion(certificate);
    });
}

}  // namespace

void AddCertificateCommands(CLI::App& app)
{
    // Shared because the options outlive this function: the parser fills them later through the
    // references bound below, and the callback's copy of the pointer keeps them alive until then.
    auto c = std::make_shared<CertificateOptions>();
    CLI::App* cmd = app.add_subcommand("certificado", "Expide el certificado de capacidad de endeudamiento de un contrato");
    AddConnectionOptions(cmd, *c);
    AddPasswordFileOption(cmd, *c);
    AddPeriodOptions(cmd, c->from, c->to, c->type);
    // The upper bound is eighteen nines, which fits in a long long; zero and negative numbers are
    // rejected while parsing.
    cmd->add_option("--empleado", c->employee, "Identificación del empleado")->required()->check(
        NumberBetween(1, 999'999'999'999'999'999));
    cmd->add_option("--contrato", c->contract, "Número del contrato (si el empleado tiene varios)");
    cmd->add_option("--cuota", c->instalment,
                    "Cuota mensual solicitada, con la coma o el punto antes de los decimales");
    cmd->add_option("--out", c->out, "Archivo PDF del certificado")->required();
    cmd->callback([c] {
        RequireConnection(*c);
        certify(*c);
    });

    auto v = std::make_shared<VerifyOptions>();
    CLI::App* ver = app.add_subcommand("verificar", "Muestra lo que certificó el certificado de un número");
    AddConnectionOptions(ver, *v);
    AddPasswordFileOption(ver, *v);
    // The upper bound is the largest 32-bit int, the type of the field that receives it.
    ver->add_option("--numero", v->number, "Número del certificado")->required()->check(NumberBetween(1, 2147483647));
    ver->callback([v] {
        RequireConnection(*v);
        verify(*v);
    });
}

}  // namespace cli
