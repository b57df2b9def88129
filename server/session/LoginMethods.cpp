/*
 * Implements the remote methods that open a session, change its company and record its exit, and
 * registers them with the dispatcher. ProgramLogin passes through the throttle, the password
 * check, the block check and the user's companies, and opens a session when it gets past them. Its
 * results go back through the argument array: the answer in args[1], a message in args[2], and 0
 * or 1 as the return value. AsignaEmpresa and ActualizarSalidas work on the session the call
 * already belongs to. The throttle is one object shared by the login calls.
 */
#include "server/session/LoginMethods.h"

#include "data/LoginAnswer.h"
#include "data/LoginRequest.h"
#include "data/PermissionString.h"
#include "server/session/LoginThrottle.h"
#include "server/session/PasswordHash.h"
#include "server/session/ProgramPermission.h"
#include "server/methods/RemoteMethodsArgs.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/session/SessionData.h"

#include "platform/DateFormat.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <memory>
#include <optional>
#include <tuple>

namespace server {

namespace {

using plat::Variant;

// One text for an unknown user and for a wrong password, so the reply does not tell which it was.
const char* const kInvalidCredentials = "Usuario o contraseña inválidos";

// What the login needs of a user, with inactive already folded into blocked.
struct UserRow {
    std::string code;  // as GN_USUAR spells it
    std::string hash;
    char defaultType = 'D';
    bool blocked = false;
    std::string blockMessage;
};

// A company the user belongs to, with the user's type in it, which can differ between companies.
struct CompanyRow {
    int32_t code = 0;
    std::string name;
    char type = 'D';
};

// The fields of the request as the server compares them; a blank address
// is the transport's.
data::LoginRequest ReadLogin(const std::vector<Variant>& args, const std::string& peer)
{
    data::LoginRequest r = data::LoginRequest::FromArray(ArrayArg(args, 0, "ProgramLogin"));
    // Upper case is needed because the queries compare with UPPER(COD_USUA). The password is left
    // as typed, blanks included.
    r.user = plat::UpperCase(plat::Trim(r.user));
    r.program = plat::UpperCase(plat::Trim(r.program));
    r.address = plat::Trim(r.address);
    if (r.address.empty())
        r.address = peer;
    return r;
}

// Gives no value when the user is missing and also when there is no GN_UCLAV row, since the join
// then yields nothing. Columns are read by position, so the SELECT list and the indexes below must
// change together.
std::optional<UserRow> FindUser(DbConnection& db, const std::string& user)
{
    auto st = db.Prepare("SELECT C.HAS_CLAV, U.TIP_USUA, U.IND_BLOQ, U.MEN_BLOQ, U.IND_ACTI, U.COD_USUA "
                         "FROM GN_USUAR U JOIN GN_UCLAV C ON C.COD_USUA = U.COD_USUA "
                         "WHERE UPPER(U.COD_USUA) = :COD_USUA",
                         StatementMode::ReadOnly);
    st->Bind(1, Variant(user));
    if (!st->Execute())
        return std::nullopt;
    UserRow row;
    row.hash = st->GetText(0);
    row.code = st->GetText(5);
    row.defaultType = st->IsNull(1) ? 'D' : Indicator(st->GetText(1));
    row.blocked = !st->IsNull(2) && Indicator(st->GetText(2)) == 'S';
    row.blockMessage = st->IsNull(3) ? "" : plat::Trim(st->GetText(3));
    // An inactive user is refused the same way as a blocked one.
    if (!st->IsNull(4) && Indicator(st->GetText(4)) == 'I') {
        // A block message already stored for the user is kept; the standard text fills an empty
        // one.
        row.blocked = true;
        if (row.blockMessage.empty())
            row.blockMessage = "El usuario está inactivo";
    }
    return row;
}

// The order by company code matters: ChosenCompany falls back to the first row, the lowest code.
std::vector<CompanyRow> UserCompanies(DbConnection& db, const std::string& user, char defaultType)
{
    auto st = db.Prepare("SELECT U.COD_EMPR, E.NOM_EMPR, U.TIP_USUA FROM GN_USEMP U "
                         "JOIN GN_EMPRE E ON E.COD_EMPR = U.COD_EMPR "
                         "WHERE UPPER(U.COD_USUA) = :COD_USUA ORDER BY U.COD_EMPR",
                         StatementMode::ReadOnly);
    st->Bind(1, Variant(user));
    std::vector<CompanyRow> rows;
    // Execute tells whether there is a first row and Next whether another follows, so a user
    // without companies gives an empty list.
    for (bool row = st->Execute(); row; row = st->Next()) {
        CompanyRow c;
        c.code = static_cast<int32_t>(st->GetInt64(0));
        c.name = st->IsNull(1) ? "" : plat::Trim(st->GetText(1));
        const std::string type = st->IsNull(2) ? "" : plat::Trim(st->GetText(2));
        // A null or blank type in GN_USEMP takes the user's own type.
        c.type = type.empty() ? defaultType : Indicator(type);
        rows.push_back(std::move(c));
    }
    return rows;
}

// The user's company in this login: the one asked for when it is theirs,
// else their first.
const CompanyRow& ChosenCompany(const std::vector<CompanyRow>& companies, int32_t asked)
{
    // The list must not be empty, which ProgramLogin checks before calling. The result refers into
    // the list, so it is valid as long as the list is.
    for (const CompanyRow& c : companies)
        if (c.code == asked)
            return c;
    return companies.front();
}

// "sqlite:/x/y/suite.db" → suite.db on localhost; a libpq URI → its
// database and host.
std::pair<std::string, std::string> DatabaseAndServer(const DbConnection& db)
{
    const std::string& uri = db.Uri();
    if (db.Engine() == DbEngine::Sqlite) {
        const std::string path = uri.substr(uri.find(':') + 1);
        const std::size_t slash = path.find_last_of('/');
        return {slash == std::string::npos ? path : path.substr(slash + 1), "localhost"};
    }
    // Traced on "u:p@db1:5432/nomina?x=1", what is left after the scheme: the query is dropped,
    // the slash splits off "nomina", and cutting up to the "@" leaves "db1:5432", port included.
    std::string rest = uri.substr(uri.find("://") == std::string::npos ? 0 : uri.find("://") + 3);
    // The query goes first because its values may contain slashes or "@" of their own.
    rest = rest.substr(0, rest.find('?'));
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    const std::string database = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // Removes user and password, which must not reach the client in the server's name.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    // A URI without a host, as for a local socket, is reported as localhost.
    return {database, authority.empty() ? "localhost" : authority};
}

// The answer with nothing granted yet.
data::LoginAnswer BlankAnswer(DbConnection& db, const ServerSettings& settings)
{
    data::LoginAnswer a;
    a.engine = db.EngineCode();
    std::tie(a.database, a.server) = DatabaseAndServer(db);
    a.serverVersion = settings.serverVersion;
    a.serverDate = plat::FormatDateTime(settings.shortDateFormat, plat::Now());
    a.dateFormat = settings.shortDateFormat;
    a.threads = static_cast<int16_t>(settings.workerThreads);
    a.trace = settings.trace;
    return a;
}

// A fixed hash to check against when the user is unknown, so that the
// answer takes as long as for a wrong password.
const std::string& DecoyHash()
{
    // Hashed once, on the first unknown user, and reused from then on.
    static const std::string hash = HashPassword(RandomPassword());
    return hash;
}

// Leaves an empty answer array and the reason in args[2]; the 1 tells a refusal from the 0 of a
// processed login.
Variant Refuse(std::vector<Variant>& args, const std::string& message)
{
    args[1] = Variant(std::vector<Variant>{});
    args[2] = Variant(message);
    return Variant(int32_t{1});
}

Variant ProgramLogin(ServerContext& context, SessionStore& sessions, LoginThrottle& throttle, RpcCallContext& call,
                     std::vector<Variant>& args)
{
    // Reading comes before the blanking below, as the password is still needed for the check.
    const data::LoginRequest request = ReadLogin(args, call.peer);
    // The input array is a by-reference argument: the password must not
    // travel back with the answer.
    args[0].Elements()[data::LoginRequest::Password] = Variant("");
    // The transport's address, not the one the caller says it has.
    const std::string address = LoginThrottle::AddressOf(call.peer);
    // Asked before the database is touched, so a throttled attempt costs neither a query nor a
    // password hash.
    const std::string refusal = throttle.Refusal(request.user, address);
    if (!refusal.empty())
        return Refuse(args, refusal);
    DbConnection& db = context.Db();
    const std::optional<UserRow> user = FindUser(db, request.user);
    // For an unknown user the comma operator runs the decoy check, drops its result and yields
    // false.
    const bool valid = user ? VerifyPassword(user->hash, request.password)
                            : (VerifyPassword(DecoyHash(), request.password), false);
    if (!valid || request.user.empty()) {
        throttle.RecordFailure(request.user, address);
        return Refuse(args, kInvalidCredentials);
    }
    // Recorded as soon as the password proves right, so a blocked user or one without companies
    // counts as a success too.
    throttle.RecordSuccess(request.user);

    data::LoginAnswer answer = BlankAnswer(db, context.Settings());
    args[2] = Variant("");
    // Tested after the password, so the block message is shown just to someone who knows it. The
    // call returns 0 with the answer marked blocked, and no session or token is created.
    if (user->blocked) {
        answer.blockMessage = user->blockMessage.empty() ? data::LoginAnswer::kDefaultBlockMessage : user->blockMessage;
        answer.blocked = true;
        args[1] = answer.Write();
        return Variant(int32_t{0});
    }
    const std::vector<CompanyRow> companies = UserCompanies(db, request.user, user->defaultType);
    // The login is processed but grants nothing: the blank answer goes back without a session.
    if (companies.empty()) {
        args[1] = answer.Write();
        return Variant(int32_t{0});
    }

    // Parallel lists: the same index must mean the same company in both.
    std::vector<std::string> codes, names;
    for (const CompanyRow& c : companies) {
        codes.push_back(std::to_string(c.code));
        names.push_back(c.name);
    }
    // The requested company is a wish; one that is not in the user's list is replaced by their
    // first.
    const CompanyRow& company = ChosenCompany(companies, request.company);
    // A program that is not granted does not stop the login: the result goes into the permission
    // string and the session opens either way.
    const bool allowed = ProgramGranted(db, request.user, company.code, request.program);

    SessionData data;
    // Spelled as GN_USUAR does, so that each call finds the user by key.
    data.userCode = user->code;
    data.userType = std::string(1, company.type);
    data.program = request.program;
    data.company = company.code;
    // The address ReadLogin settled on, which may be the caller's own, unlike the transport
    // address used by the throttle.
    data.peer = request.address;
    const SessionStore::Opened opened = sessions.Open(data);

    answer.hasCompanies = true;
    answer.SetCompanies(codes, names);
    answer.permissions = data::PermissionString::Compose(company.code, company.type, allowed);
    answer.sessionId = static_cast<int32_t>(opened.sessionId);
    args[1] = answer.Write();
    // The token leaves through the call context and is not part of the answer array.
    call.issuedToken = opened.token;
    return Variant(int32_t{0});
}

// Moves the current session to another company, provided GN_USEMP links the user to it. The check
// must precede SetCompany, since a failed one raises and leaves the session as it was.
Variant AsignaEmpresa(ServerContext& context, SessionStore& sessions, RpcCallContext& call,
                      std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    const std::vector<Variant>& in = ArrayArg(args, 0, "AsignaEmpresa");
    // Guards the access to in[0], which an empty array would not have.
    if (in.empty())
        throw plat::EConvertError("Argumento inválido para AsignaEmpresa: falta la empresa");
    const int32_t company = IntegerOf(in[0], "AsignaEmpresa", "la empresa");
    const Variant allowed =
        context.Db().QueryValue("SELECT COD_EMPR FROM GN_USEMP WHERE UPPER(COD_USUA) = :COD_USUA AND COD_EMPR = "
                                ":COD_EMPR",
                                {Variant(session.userCode), Variant(static_cast<int32_t>(company))});
    // Null stands for no matching row: the user does not belong to that company.
    if (allowed.IsNull())
        throw plat::Exception("El usuario " + session.userCode + " no tiene permisos para la empresa " +
                              std::to_string(company));
    sessions.SetCompany(session.sessionId, company);
    return Variant(int32_t{0});
}

Variant ActualizarSalidas(SessionStore& sessions, RpcCallContext& call, std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    // The text is read and dropped; the exit is recorded by session, whatever program is named.
    TextOf(args[0], "ActualizarSalidas", "el programa");
    sessions.RecordExit(session.sessionId);
    return Variant(int32_t{0});
}

}  // namespace

// The handlers hold context and sessions by reference, so both must outlive the dispatcher's use
// of them. The number given with each name matches the arguments its handler indexes.
void RegisterLoginMethods(RpcDispatcher& dispatcher, ServerContext& context, SessionStore& sessions)
{
    // Shared ownership keeps the throttle alive inside the handler after this function returns, so
    // its state lasts from one login to the next.
    auto throttle = std::make_shared<LoginThrottle>(context);
    dispatcher.Register("ProgramLogin", 3,
                        DbGuarded(context, [&context, &sessions, throttle](RpcCallContext& call,
                                                                            std::vector<Variant>& args) {
                            return ProgramLogin(context, sessions, *throttle, call, args);
                        }));
    // Reads its two texts and answers 0 without changing anything; it uses no database, so it is
    // registered without DbGuarded.
    dispatcher.Register("Set_Appserver", 2, [](RpcCallContext&, std::vector<Variant>& args) {
        TextOf(args[0], "Set_Appserver", "el protocolo");
        TextOf(args[1], "Set_Appserver", "el servidor");
        return Variant(int32_t{0});
    });
    dispatcher.Register("AsignaEmpresa", 1,
                        DbGuarded(context, [&context, &sessions](RpcCallContext& call, std::vector<Variant>& args) {
                            return AsignaEmpresa(context, sessions, call, args);
                        }));
    dispatcher.Register("ActualizarSalidas", 1,
                        DbGuarded(context, [&sessions](RpcCallContext& call, std::vector<Variant>& args) {
                            return ActualizarSalidas(sessions, call, args);
                        }));
}

}  // namespace server
