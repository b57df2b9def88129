/*
 * Opens an application-server connection, logs a user in on it and runs the caller's work while it
 * lasts. WithSession drives the path: connect picks the embedded or the remote server, logIn sends
 * the request, checks the answer and assigns the company, and the resulting Session goes to the
 * work together with the live connection. RunSession turns that Session into the one the data run
 * takes. ReadPassword and ReadPeriod need no connection, so a caller can reject bad input before
 * one is opened.
 */
#include "cli/CliSession.h"

#include "data/EConnectionFailed.h"
#include "data/LoginReply.h"
#include "data/PermissionString.h"
#include "data/ServerRegistry.h"
#include "server/EmbeddedServer.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace cli {

namespace {

void connect(data::SDCOMConnection& connection, const std::string& database, const std::string& server)
{
    // A database wins when both are given: the server name is then ignored and the computer name
    // stays unset, which connectionMessage relies on.
    if (!database.empty()) {
        ::setenv("VARUNO_EMBEDDED_DB", database.c_str(), 1);
        server::RegisterEmbeddedServer();
    } else {
        connection.SetComputerName(server);
    }
    connection.SetServerName(std::string(data::ServerRegistry::kClassicProgId));
}

Session logIn(data::SDCOMConnection& connection, const std::string& user, int company,
              const std::string& password)
{
    const data::LoginRequest request{"NMQOLBA", user, password, "D", int32_t{company}, kProgram, "127.0.0.1", "DCOM"};
    const data::LoginAnswer out = data::LoginReply::Send(connection, request).answer;
    // The block is tested first, so a blocked user reads the server's own reason rather than a
    // message about companies or permissions.
    if (out.blocked)
        throw plat::Exception("Varuno\r" + out.blockMessage);
    if (!out.hasCompanies)
        throw plat::Exception("El Usuario \"" + user + "\" no tiene permisos para la(s) empresa(s) del sistema.");
    // The letter is found in the answer's own string: there is no host's.
    const std::size_t letter = data::PermissionString::TypePosition(out.permissions);
    if (!data::PermissionString::ProgramAllowed(out.permissions, letter))
        throw plat::Exception("El usuario No Tiene Permisos Para Acceder Al programa");
    Session s;
    s.sent = request;
    // The request is kept for RunSession, so the password is wiped from this copy once the login
    // has used it.
    s.sent.password.clear();
    s.answer = out;
    if (const std::string format = plat::Trim(out.dateFormat); !format.empty())
        s.dateFormat = format;
    // Runs after every check above, so a refused login never assigns a company on the server.
    std::vector<plat::Variant> companyArgs = {plat::VarArrayOf({int32_t{company}})};
    connection.AppServer().Call("AsignaEmpresa", companyArgs);
    return s;
}

std::string connectionMessage(const data::EConnectionFailed& e, const std::string& database)
{
    if (e.ComputerName().empty())
        return "No se pudo abrir la base de datos " + database + ": " + e.Cause();
    return "No se pudo conectar con el servidor " + e.ComputerName() + ": " + e.Cause();
}

}  // namespace

std::string ReadPassword(const std::string& file)
{
    if (!file.empty()) {
        std::ifstream in(file);
        std::string line;
        if (!in || !std::getline(in, line))
            throw plat::EInOutError("No se pudo leer el archivo de la clave: " + file);
        // getline strips the line feed alone; a file with CRLF endings would otherwise add a
        // carriage return to the password. Other blanks are kept as part of it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    // A variable that is set but empty counts as an empty password; the exception below is for an
    // unset one.
    if (const char* password = std::getenv("VARUNO_PASSWORD"))
        return password;
    throw plat::Exception("Falta la clave del usuario: use VARUNO_PASSWORD o --password-file");
}

void WithSession(const SessionOptions& o, const std::string& password,
                 const std::function<void(data::SDCOMConnection&, const Session&)>& work)
{
    data::SDCOMConnection connection("DCOMCnction");
    connect(connection, o.database, o.server);
    // The try covers the work too, so a connection lost halfway gets the same message as one that
    // never opened. Other exceptions pass unchanged.
    try {
        const Session session = logIn(connection, o.user, o.company, password);
        work(connection, session);
    } catch (const data::EConnectionFailed& e) {
        throw plat::Exception(connectionMessage(e, o.database));
    }
}

NmQolbaDataRun::Session RunSession(const Session& session, int company, const std::string& server, int threads)
{
    return NmQolbaDataRun::Session::FromLogin(session.sent, session.answer, static_cast<int16_t>(company), server,
                                              threads);
}

namespace {

plat::TDateTime readDate(const std::string& text, const char* option)
{
    int y = 0, m = 0, d = 0;
    char extra = 0;
    plat::TDateTime value = 0;
    // The trailing %c catches leftovers: "2024-01-05" converts 3 items, "2024-01-05x" converts 4
    // and is refused. "2024-02-30" scans well but fails as a date.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3 || !plat::TryEncodeDate(y, m, d, value))
        throw plat::Exception(std::string(option) + ": «" + text + "» no es una fecha AAAA-MM-DD válida");
    return value;
}

}  // namespace

Period ReadPeriod(const std::string& from, const std::string& to, const std::string& type)
{
    // With "P" the --from text is not even parsed, so a malformed one raises nothing.
    const Period p{type == "P" ? 0 : readDate(from, "--from"), readDate(to, "--to")};
    // Equal dates pass: a period of a single day is valid.
    if (p.end < p.start)
        throw plat::Exception("--to no puede ser anterior a --from");
    return p;
}

}  // namespace cli
