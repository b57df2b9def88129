/*
 * Carries a login from the session's values to the program's permission, returning its decisions
 * to the caller or raising. PrepareConnection must come before ReadHostPermissions, because it
 * blanks the company code that the latter fills. Both must come before Login, whose Request sends
 * that company and user type. GrantProgram comes last: it replaces the host's permission string
 * with the server's but still reads it at the letter position that ReadHostPermissions stored.
 */
#include "lib/SessionLogin.h"

#include "data/PermissionString.h"
#include "data/SDCOMConnection.h"

#include "platform/Exception.h"
#include "platform/HostLibrary.h"
#include "platform/LibreriasAnfitrion.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/TRegistry.h"
#include "platform/WideString.h"

#include <cstdlib>
#include <vector>

namespace lib {

namespace {

bool isDcom(const std::string& protocol)
{
    return plat::UpperCase(protocol) == "DCOM";
}

// What the host's launcher left for this start: its parameters (consumed
// from the parameters library) and the registry mark (cleared).
bool launchMarkerFound()
{
    std::string parameters;
    plat::THostLibrary library(host::kVLuParams);
    if (library.Load()) {
        library.Release();
        if (const auto getParams = library.Function<host::TGetParams>("GetParams")) {
            const plat::UniqueBStr text(getParams());
            parameters = plat::BStrToUtf8(text.get());
            if (const auto setParams = library.Function<host::TSetParams>("SetParams")) {
                // Blanking the parameters once they are read makes them good for a single start.
                const plat::UniqueBStr empty(plat::BStrFromUtf8(""));
                setParams(empty.get());
            }
        }
    }
    // The registry is visited even when parameters were found, so neither mark is left over for a
    // later start.
    std::string mark;
    plat::TRegistry registry;
    if (registry.KeyExists("CoSymUndoAsq") && registry.OpenKey("CoSymUndoAsq", false)) {
        mark = registry.ReadString("CusVerK");
        registry.WriteString("CusVerK", "");
        registry.CloseKey();
    }
    return !parameters.empty() || !mark.empty();
}

}  // namespace

void SessionLogin::PrepareConnection(data::SDCOMConnection& connection) const
{
    // USER may be unset, and a std::string cannot be assigned from a null pointer.
    const char* user = std::getenv("USER");
    S.gStUsuarioRed = user ? user : "";
    S.gStCodEmpr.clear();
    connection.SetComputerName(S.gStParSrv);
    connection.SetServerName(S.gStServerName.empty() ? std::string(VariablesSesion::kServerName) : S.gStServerName);
    connection.SetServerGUID(S.gStServerGUID.empty() ? std::string(VariablesSesion::kServerGUID) : S.gStServerGUID);
    // The alternative server's values are cleared first, so a connection object used before with
    // another protocol keeps none of them under DCOM.
    connection.SetServerGUIDNet("");
    connection.SetServerNameNet("");
    connection.PublicKeyToken.clear();
    // For other protocols the classic values set above are overwritten, so the session's own
    // server name and GUID have no effect on them.
    if (!isDcom(S.gStProtocol)) {
        connection.SetComputerName("");
        connection.SetServerName(std::string(VariablesSesion::kServerNameNet));
        connection.SetServerGUID(std::string(VariablesSesion::kServerGUIDNet));
        connection.SetServerNameNet(std::string(VariablesSesion::kServerNameNet));
        connection.SetServerGUIDNet(std::string(VariablesSesion::kServerGUIDNet));
        connection.PublicKeyToken = std::string(VariablesSesion::kPublicKeyToken);
    }
}

void SessionLogin::ReadHostPermissions()
{
    // Without a host string the company stays blank after PrepareConnection, and the user type
    // keeps whatever the session held.
    if (S.gStParEmpr.empty())
        return;
    typePosition_ = data::PermissionString::TypePosition(S.gStParEmpr);
    // The text before the letter is the company code and the letter is the user type: with the
    // letter at position 2, "12A" gives company "12" and type "A".
    S.gStCodEmpr = S.gStParEmpr.substr(0, typePosition_);
    S.gStCodEmprIni = S.gStCodEmpr;
    S.gStTipoUsua = S.gStParEmpr.substr(typePosition_, 1);
}

void SessionLogin::Connect(data::SDCOMConnection& connection) const
{
    connection.Open();
    if (!isDcom(S.gStProtocol)) {
        std::vector<plat::Variant> args{plat::Variant(S.gStProtocol), plat::Variant(S.gStParSrv)};
        connection.AppServer().Call("Set_Appserver", args);
    }
}

data::LoginReply SessionLogin::Login(data::SDCOMConnection& connection) const
{
    return data::LoginReply::Send(connection, Request());
}

data::LoginRequest SessionLogin::Request() const
{
    data::LoginRequest request;
    request.alias = S.gStAliasConn;
    request.user = S.gStCodUsua;
    request.password = S.gStPassUsua;
    request.userType = S.gStTipoUsua;
    // A blank or non-numeric company code is sent as 0 instead of raising.
    request.company = plat::StrToIntDef(S.gStCodEmpr, 0);
    request.program = S.gStNomProg;
    request.address = S.gStDirIP;
    request.protocol = S.gStProtocol;
    return request;
}

void SessionLogin::CheckLaunchMarker(int32_t loginResult)
{
    // The marker test stands first on purpose: it consumes the marks, which must happen whatever
    // the login result is. With the operands swapped, a result other than 2 would leave them in
    // place.
    if (!launchMarkerFound() && loginResult == 2)
        throw plat::Exception("No ha ejecutado el programa a través del Menú VARUNO HCM o el tiempo de sesión ha sido "
                              "superado.");
}

std::string SessionLogin::AccessRefusal(const data::LoginAnswer& answer) const
{
    // A missing user is reported before a block, so the server's block message appears only for a
    // named user.
    if (S.gStCodUsua.empty())
        return "Varuno\rNo Existe Usuario de Conexión a Varuno!!";
    if (answer.blocked)
        return "Varuno\r" + answer.blockMessage;
    return "";
}

bool SessionLogin::GrantProgram(const data::LoginAnswer& answer)
{
    // The engine and permissions are stored even when the program is then refused.
    S.gStMotor = answer.engine;
    S.gStParEmpr = answer.permissions;
    const bool granted = !S.gStCodUsua.empty() && data::PermissionString::ProgramAllowed(S.gStParEmpr, typePosition_);
    // The flag is only ever raised here; a login without the auditor letter does not lower it.
    if (granted && S.gStParEmpr[typePosition_] == 'A')
        S.gBoAuditor = true;
    return granted;
}

}  // namespace lib
