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
#include "platform/SystemError.h"
#include "platform/Variant.h"

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>

namespace cli {

namespace {

struct CertificadoOptions : SessionOptions {
    std::string from, to, type = "N", contrato, cuota, out;
    long long empleado = 0;
};

struct VerificarOptions : SessionOptions {
    int numero = 0;
};

// Runs `trabajo` logged in; connection failures read as the report's do.
template <typename Trabajo>
void conSesion(const SessionOptions& o, Trabajo&& trabajo)
{
    const std::string clave = LeerClave(o.passwordFile);
    data::SDCOMConnection conexion("DCOMCnction");
    Conectar(conexion, o.database, o.server);
    try {
        IniciarSesion(conexion, o.user, o.company, clave);
        trabajo(conexion);
    } catch (const data::EConnectionFailed& e) {
        throw plat::Exception(MensajeConexion(e, o.database));
    }
}

void certificar(const CertificadoOptions& o)
{
    CertificadoCapacidad::Solicitud s;
    s.empleado = o.empleado;
    s.contrato = o.contrato;
    const Period periodo = ReadPeriod(o.from, o.to, o.type);
    s.inicio = periodo.start;
    s.fin = periodo.end;
    s.tipo = o.type.at(0);
    if (!o.cuota.empty())
        s.cuota = CuotaSolicitada::LeerCentavos(o.cuota, plat::CurrentFormatSettings());
    if (std::error_code ec; std::filesystem::is_directory(o.out, ec))
        throw plat::EInOutError("No se puede escribir el archivo " + o.out + ": " + plat::SystemErrorText(EISDIR));
    rpt::TargetFile destino(o.out);
    conSesion(o, [&](data::SDCOMConnection& conexion) {
        const int32_t numero = CertificadoCapacidad::Emitir(conexion, s);
        data::SClientDataSet certificado("CdsNmCerti");
        CertificadoCapacidad::Leer(conexion, numero, certificado);
        data::SClientDataSet empresa("CdsGnEmpre");
        empresa.RemoteServer = &conexion;
        NmQolbaLayouts::DefinirCdsGnEmpre(empresa);
        ReportPreparation::OpenCompanyWithLogo(empresa, static_cast<int16_t>(o.company));
        rpt::EscribirCertificadoPdf(certificado, empresa, destino.TempPath());
        destino.Commit();
        std::cout << "Certificado " << numero << " escrito en " << o.out << '\n';
        if (const std::string v = CertificadoCapacidad::TextoVeredicto(certificado); !v.empty())
            std::cout << v << '\n';
    });
}

void verificar(const VerificarOptions& o)
{
    conSesion(o, [&](data::SDCOMConnection& conexion) {
        data::SClientDataSet certificado("CdsNmCerti");
        CertificadoCapacidad::Leer(conexion, o.numero, certificado);
        std::cout << CertificadoCapacidad::Descripcion(certificado);
    });
}

}  // namespace

void AddCertificateCommands(CLI::App& app)
{
    auto c = std::make_shared<CertificadoOptions>();
    CLI::App* cmd = app.add_subcommand("certificado", "Expide el certificado de capacidad de endeudamiento de un contrato");
    AddConnectionOptions(cmd, *c);
    AddPasswordFileOption(cmd, *c);
    AddPeriodOptions(cmd, c->from, c->to, c->type);
    cmd->add_option("--empleado", c->empleado, "Identificación del empleado")->required()->check(
        NumberBetween(1, 999'999'999'999'999'999));
    cmd->add_option("--contrato", c->contrato, "Número del contrato (si el empleado tiene varios)");
    cmd->add_option("--cuota", c->cuota, "Cuota mensual solicitada, con la coma o el punto antes de los decimales");
    cmd->add_option("--out", c->out, "Archivo PDF del certificado")->required();
    cmd->callback([c] {
        RequireConnection(*c);
        certificar(*c);
    });

    auto v = std::make_shared<VerificarOptions>();
    CLI::App* ver = app.add_subcommand("verificar", "Muestra lo que certificó el certificado de un número");
    AddConnectionOptions(ver, *v);
    AddPasswordFileOption(ver, *v);
    ver->add_option("--numero", v->numero, "Número del certificado")->required()->check(NumberBetween(1, 2147483647));
    ver->callback([v] {
        RequireConnection(*v);
        verificar(*v);
    });
}

}  // namespace cli
