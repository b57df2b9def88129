#include "cli/CliSession.h"

#include "data/ServerRegistry.h"
#include "lib/TVProcThread.h"
#include "server/EmbeddedServer.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace cli {

namespace {

using plat::Variant;

Variant elemento(const Variant& arreglo, int i)
{
    return lib::TVProcThread::ValOfVarArray(arreglo, i, Variant());
}

bool verdadero(const Variant& v)
{
    return !v.IsEmptyOrNull() && v.AsBoolean();
}

// The letter that gives the user's type in the permission string, and
// whether it opens the program: D and A always, C when the fifth character
// after it is "S".
std::string permisoPrograma(const std::string& permisos)
{
    std::size_t p = std::string::npos;
    for (const char letra : {'C', 'D', 'A'}) {
        p = permisos.find(letra);
        if (p != std::string::npos)
            break;
    }
    if (p == std::string::npos)
        throw plat::Exception("Tipo de Usuario Invalido");
    const char tipo = permisos[p];
    const bool permitido = tipo != 'C' || (p + 5 < permisos.size() && permisos[p + 5] == 'S');
    if (!permitido)
        throw plat::Exception("El usuario No Tiene Permisos Para Acceder Al programa");
    return std::string(1, tipo);
}

}  // namespace

std::string LeerClave(const std::string& archivo)
{
    if (!archivo.empty()) {
        std::ifstream in(archivo);
        std::string linea;
        if (!in || !std::getline(in, linea))
            throw plat::EInOutError("No se pudo leer el archivo de la clave: " + archivo);
        if (!linea.empty() && linea.back() == '\r')
            linea.pop_back();
        return linea;
    }
    if (const char* clave = std::getenv("VARUNO_PASSWORD"))
        return clave;
    throw plat::Exception("Falta la clave del usuario: use VARUNO_PASSWORD o --password-file");
}

void Conectar(data::SDCOMConnection& conexion, const std::string& database, const std::string& server)
{
    if (!database.empty()) {
        ::setenv("VARUNO_EMBEDDED_DB", database.c_str(), 1);
        server::RegisterEmbeddedServer();
    } else {
        conexion.SetComputerName(server);
    }
    conexion.SetServerName(std::string(data::ServerRegistry::kClassicProgId));
}

Sesion IniciarSesion(data::SDCOMConnection& conexion, const std::string& user, int company, const std::string& clave)
{
    std::vector<Variant> args = {plat::VarArrayOf({"NMQOLBA", Variant(user), Variant(clave), "D", int32_t{company},
                                                   kPrograma, "127.0.0.1", "DCOM"}),
                                 Variant(std::vector<Variant>{}), Variant("")};
    if (conexion.AppServer().Call("ProgramLogin", args).AsInteger() == 1)
        throw plat::Exception("Error al iniciar sesión: " + args[2].ToText());
    const Variant& out = args[1];
    if (verdadero(elemento(out, 4)))
        throw plat::Exception("Varuno\r" + elemento(out, 3).ToText());
    if (!verdadero(elemento(out, 6)))
        throw plat::Exception("El Usuario \"" + user + "\" no tiene permisos para la(s) empresa(s) del sistema.");
    Sesion s;
    s.tipoUsuario = permisoPrograma(elemento(out, 11).ToText());
    s.sessionId = elemento(out, 12).AsInteger();
    s.motor = elemento(out, 0).ToText();
    if (const std::string formato = plat::Trim(elemento(out, 13).ToText()); !formato.empty())
        s.formatoFecha = formato;
    const Variant hilos = elemento(out, 14);
    if (!hilos.IsEmptyOrNull() && hilos.AsInteger() > 0)
        s.hilos = static_cast<uint8_t>(hilos.AsInteger() & 0xFF);
    if (s.hilos == 0)
        s.hilos = 1;
    std::vector<Variant> empresa = {plat::VarArrayOf({int32_t{company}})};
    conexion.AppServer().Call("AsignaEmpresa", empresa);
    return s;
}

NmQolbaDataRun::Sesion SesionDeEjecucion(const Sesion& sesion, const std::string& user, int company,
                                         const std::string& server, int threads)
{
    NmQolbaDataRun::Sesion s;
    s.SessionId = sesion.sessionId;
    s.CodigoEmpresa = static_cast<int16_t>(company);
    s.ClientDirIP = "127.0.0.1";
    s.CodProg = kPrograma;
    s.AliasConn = "NMQOLBA";
    s.UserName = user;
    s.TipoUsuario = sesion.tipoUsuario;
    s.ParSrv = server;
    s.Protocolo = "DCOM";
    s.CantHilos = threads > 0 ? static_cast<uint8_t>(threads) : sesion.hilos;
    return s;
}

std::string MensajeConexion(const data::EConnectionFailed& e, const std::string& database)
{
    if (e.ComputerName().empty())
        return "No se pudo abrir la base de datos " + database + ": " + e.Cause();
    return "No se pudo conectar con el servidor " + e.ComputerName() + ": " + e.Cause();
}

}  // namespace cli
