// The session methods on both databases: the login array, refusals,
// tokens that later calls need, expiry, company changes.

#include "test_LoginFixture.h"

#include "data/ERpcError.h"
#include "data/LoginAnswer.h"
#include "data/HttpRpcChannel.h"
#include "server/rpc/HttpRpcServer.h"
#include "server/session/LoginMethods.h"
#include "server/session/SessionStore.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using plat::Variant;
using plat::VarType;

class LoginTest : public AppServerTest {};

// Turns the outcome of a call into text: the exception's message, or "" when the call went
// through. The arguments are taken by value, so whatever the call writes into them is dropped.
std::string CallError(data::RpcChannel& channel, const std::string& method, std::vector<Variant> args)
{
    try {
        channel.Call(method, args);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The method wants the company inside an array, not bare. Exceptions pass through to the test,
// unlike in CallError.
Variant AsignaEmpresa(data::RpcChannel& channel, int32_t company)
{
    std::vector<Variant> args = {Variant(std::vector<Variant>{Variant(company)})};
    return channel.Call("AsignaEmpresa", args);
}

TEST_P(LoginTest, AnswersTheSixteenElementsWithTheirKinds)
{
    const LoginAnswer a = LoginDemo();
    ASSERT_EQ(a.result, 0) << a.message;
    // A shorter array must stop the test here, since the checks below index up to 15.
    ASSERT_EQ(a.out.size(), 16u);
    EXPECT_EQ(a.out[0].ToText(), IsSqlite() ? "SQLITE" : "PG");
    EXPECT_FALSE(a.out[1].ToText().empty());
    EXPECT_FALSE(a.out[4].AsBoolean());
    EXPECT_TRUE(a.out[6].AsBoolean());
    EXPECT_EQ(a.out[7].ToText(), "1");
    EXPECT_FALSE(a.out[8].ToText().empty());
    EXPECT_EQ(a.out[9].ToText(), settings.serverVersion);
    // The leading 1 is the company and D is the type stored for the user, not the "D" that
    // LoginArgs sends: CONPER, stored as C, sends the same "D" and gets "2C0000N".
    EXPECT_EQ(a.out[11].ToText(), "1D0000S");
    EXPECT_EQ(a.out[12].Type(), VarType::Integer);
    EXPECT_GT(a.out[12].AsInteger(), 0);
    EXPECT_EQ(a.out[13].ToText(), "dd/mm/yyyy");
    // The kind needs its own check because AsInteger reads a SmallInt as well as an Integer, so
    // the value alone would not show a changed width.
    EXPECT_EQ(a.out[14].Type(), VarType::SmallInt);
    EXPECT_EQ(a.out[14].AsInteger(), settings.workerThreads);
    EXPECT_EQ(a.out[15].Type(), VarType::Boolean);
    EXPECT_TRUE(channel->HasSession());
    EXPECT_EQ(a.message, "");
}

TEST_P(LoginTest, StoresOnlyTheHashOfTheToken)
{
    ASSERT_EQ(LoginDemo().result, 0);
    const std::string token = channel->SessionToken();
    EXPECT_EQ(token.size(), 43u);
    // The raw token must match no row and its hash exactly one. Anyone changing how the token is
    // stored has to keep both halves true.
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM GN_SESIO WHERE HAS_TOKE = ?", {Variant(token)}).AsInteger(), 0);
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM GN_SESIO WHERE HAS_TOKE = ?",
                             {Variant(server::SessionStore::TokenHash(token))})
                  .AsInteger(),
              1);
}

TEST_P(LoginTest, WrongPasswordAndUnknownUserGetTheSameAnswer)
{
    // The cases are a known user with a wrong password, an unknown user with a password that is
    // right for DEMO, and both empty. One shared text keeps the answer from telling which user
    // codes exist.
    for (const auto& [user, password] : {std::pair{"DEMO", "otra"}, std::pair{"NADIE", "clave-demo"},
                                         std::pair{"", ""}}) {
        SCOPED_TRACE(std::string(user) + "/" + password);
        // A new channel for each case makes HasSession speak for that login alone.
        server::InProcessRpcChannel fresh(app->Dispatcher());
        const LoginAnswer a = Login(fresh, user, password);
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.message, "Usuario o contraseña inválidos");
        EXPECT_TRUE(a.out.empty());
        EXPECT_FALSE(fresh.HasSession());
    }
}

TEST_P(LoginTest, UserCodeIsReadWithoutRegardToCase)
{
    // The code differs from the stored DEMO in its surrounding spaces as well as in case.
    EXPECT_EQ(Login(*channel, " demo ", kDemoPassword).result, 0);
    EXPECT_EQ(CallError(*channel, "BuscarFechaServidor", {}), "");
    // A code stored in lower case still finds its session on each call.
    AddUser("minus", "clave", false, {1}, "D");
    server::InProcessRpcChannel other(app->Dispatcher());
    ASSERT_EQ(Login(other, "MINUS", "clave").result, 0);
    EXPECT_EQ(CallError(other, "BuscarFechaServidor", {}), "");
    // Changing the company looks the user up again, so it also has to match "minus" with the
    // "MINUS" that was typed.
    EXPECT_EQ(AsignaEmpresa(other, 1).AsInteger(), 0);
}

TEST_P(LoginTest, BlockedUserGetsTheMessageAndNoSession)
{
    AddUser("BLOQ", "clave", true, {1});
    const LoginAnswer a = Login(*channel, "BLOQ", "clave");
    // The result is 0 although no session is opened: the refusal is carried by element 4 and its
    // text by element 3. A client that looks at the result alone would take this for a login.
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(a.out.size(), 16u);
    EXPECT_TRUE(a.out[4].AsBoolean());
    EXPECT_EQ(a.out[3].ToText(), "Cuenta bloqueada");
    EXPECT_FALSE(channel->HasSession());
}

TEST_P(LoginTest, UserWithoutCompaniesGetsNoSession)
{
    AddUser("SINEMP", "clave", false, {});
    const LoginAnswer a = Login(*channel, "SINEMP", "clave");
    // As with a blocked user, the result is 0 and an element of the array, here 6, says that there
    // is no way in.
    ASSERT_EQ(a.result, 0);
    EXPECT_FALSE(a.out[6].AsBoolean());
    EXPECT_EQ(a.out[7].ToText(), "");
    EXPECT_FALSE(channel->HasSession());
}

TEST_P(LoginTest, PermissionStringFollowsTheProgramRights)
{
    // C without a GN_USPRO row: the fifth character after the letter is "N".
    AddUser("CONPER", "clave", false, {1, 2}, "C");
    const LoginAnswer denied = Login(*channel, "CONPER", "clave", 2);
    ASSERT_EQ(denied.result, 0);
    EXPECT_EQ(denied.out[7].ToText(), "1,2");
    EXPECT_EQ(denied.out[11].ToText(), "2C0000N");
    // The right is granted for company 2 alone. The next login to 2 therefore turns the last
    // character from N to S, while the one that falls back to company 1 still ends in N.
    db->Execute("INSERT INTO GN_USPRO (COD_USUA, COD_EMPR, COD_PROG, IND_ACCE) VALUES ('CONPER', 2, 'NMQOLBA', 'S')");
    EXPECT_EQ(Login(*channel, "CONPER", "clave", 2).out[11].ToText(), "2C0000S");
    // A company that is not theirs falls back to their first.
    EXPECT_EQ(Login(*channel, "CONPER", "clave", 9).out[11].ToText(), "1C0000N");
}

// The clients read the server's answers through the shared contract: each
// answer comes back element for element, kinds included, and names what
// the raw positions say.
TEST_P(LoginTest, TheSharedContractReadsAndWritesTheServersAnswers)
{
    AddUser("BLOQ", "clave", true, {1});
    AddUser("SINEMP", "clave", false, {});
    // The three users give the three shapes of an answer with result 0: a session, a blocked user
    // and a user without companies.
    for (const auto& [user, password] : {std::pair{kDemoUser, kDemoPassword}, std::pair{"BLOQ", "clave"},
                                         std::pair{"SINEMP", "clave"}}) {
        SCOPED_TRACE(user);
        server::InProcessRpcChannel fresh(app->Dispatcher());
        std::vector<Variant> args = LoginArgs(user, password);
        ASSERT_EQ(fresh.Call("ProgramLogin", args).AsInteger(), 0) << args[2].ToText();
        const data::LoginAnswer answer = data::LoginAnswer::Read(args[1]);
        EXPECT_TRUE(answer.Write().Identical(args[1]));
        // The round trip above would still pass if Read and Write swapped the same two fields, so
        // the named fields are also compared with their raw positions.
        EXPECT_EQ(answer.engine, args[1][0].ToText());
        EXPECT_EQ(answer.blocked, args[1][4].AsBoolean());
        EXPECT_EQ(answer.hasCompanies, args[1][6].AsBoolean());
        EXPECT_EQ(answer.permissions, args[1][11].ToText());
        EXPECT_EQ(answer.sessionId, args[1][12].AsInteger());
        EXPECT_EQ(answer.WorkerThreads(), settings.workerThreads);
    }
}

TEST_P(LoginTest, MethodsNeedTheSessionToken)
{
    // Nothing has logged in on this channel yet, so it has no token to present. The message is the
    // same one an expired session gets.
    EXPECT_EQ(CallError(*channel, "BuscarFechaServidor", {}), "Sesión inválida o vencida");
    ASSERT_EQ(LoginDemo().result, 0);
    std::vector<Variant> none;
    const Variant now = channel->Call("BuscarFechaServidor", none);
    EXPECT_EQ(now.Type(), VarType::Date);
}

TEST_P(LoginTest, ExpiredSessionIsRefused)
{
    ASSERT_EQ(LoginDemo().result, 0);
    // Dates count in days, so 1.0 / 24 puts the expiry one hour in the past without any waiting.
    db->Execute("UPDATE GN_SESIO SET FEC_VENC = ?", {Variant::FromDate(plat::Now() - 1.0 / 24)});
    EXPECT_EQ(CallError(*channel, "BuscarFechaServidor", {}), "Sesión inválida o vencida");
}

TEST_P(LoginTest, SessionSurvivesAcrossServerInstances)
{
    ASSERT_EQ(LoginDemo().result, 0);
    server::AppServer other(settings);
    // Hands the first channel's token to a channel that never logged in, as a client would that
    // reaches another server with the session it already has.
    class Presenting : public server::InProcessRpcChannel {
    public:
        Presenting(const server::RpcDispatcher& d, const std::string& token) : InProcessRpcChannel(d)
        {
            KeepSessionToken(token);
        }
    } second(other.Dispatcher(), channel->SessionToken());
    // The second server took no part in the login, so accepting the token shows that the session
    // is found in the shared database and not in the memory of the first server.
    EXPECT_EQ(CallError(second, "BuscarFechaServidor", {}), "");
}

TEST_P(LoginTest, AsignaEmpresaRefusesACompanyOfOthers)
{
    ASSERT_EQ(LoginDemo().result, 0);
    const std::string error = CallError(*channel, "AsignaEmpresa", {Variant(std::vector<Variant>{Variant(2)})});
    EXPECT_EQ(error, "El usuario DEMO no tiene permisos para la empresa 2");
    // The refused change must leave the session's row at company 1, and the call after it shows
    // that the session is still usable.
    EXPECT_EQ(db->QueryValue("SELECT COD_EMPR FROM GN_SESIO").AsInteger(), 1);
    EXPECT_EQ(AsignaEmpresa(*channel, 1).AsInteger(), 0);
}

TEST_P(LoginTest, AsignaEmpresaWritesTheCompanyThrough)
{
    AddUser("DOS", "clave", false, {1, 2}, "D");
    ASSERT_EQ(Login(*channel, "DOS", "clave", 1).result, 0);
    EXPECT_EQ(AsignaEmpresa(*channel, 2).AsInteger(), 0);
    // Read from the row itself, because a result of 0 would not show that the change was stored.
    EXPECT_EQ(db->QueryValue("SELECT COD_EMPR FROM GN_SESIO").AsInteger(), 2);
}

TEST_P(LoginTest, WrongArgumentKindsAreNamed)
{
    ASSERT_EQ(LoginDemo().result, 0);
    // The message counts arguments from 1, so args[0] is named as argument 1.
    EXPECT_EQ(CallError(*channel, "AsignaEmpresa", {Variant("uno")}),
              "Argumento inválido para AsignaEmpresa: el argumento 1 debe ser una matriz");
    // One element where eight are needed. Eight is a minimum, since the nine-element array of an
    // older client is accepted.
    EXPECT_EQ(CallError(*channel, "ProgramLogin", {Variant(std::vector<Variant>{Variant("x")}), Variant(), Variant()}),
              "Argumento inválido para ProgramLogin: se esperaban 8 elementos en el arreglo de entrada");
}

TEST_P(LoginTest, ActualizarSalidasEndsOnlyTheSessionThatCallsIt)
{
    // The form's session and two worker threads' of the same user.
    ASSERT_EQ(LoginDemo().result, 0);
    // Each login gets its own session even though the user is the same, so ending one must not
    // touch the others.
    server::InProcessRpcChannel worker1(app->Dispatcher()), worker2(app->Dispatcher());
    ASSERT_EQ(Login(worker1, kDemoUser, kDemoPassword).result, 0);
    ASSERT_EQ(Login(worker2, kDemoUser, kDemoPassword).result, 0);
    auto exit = [](data::RpcChannel& on) {
        std::vector<Variant> args = {Variant("NMQOLBA")};
        return on.Call("ActualizarSalidas", args).AsInteger();
    };

    EXPECT_EQ(exit(worker1), 0);
    EXPECT_EQ(CallError(worker1, "BuscarFechaServidor", {}), "Sesión inválida o vencida");
    EXPECT_EQ(CallError(*channel, "BuscarFechaServidor", {}), "");
    EXPECT_EQ(exit(*channel), 0);
    EXPECT_EQ(CallError(*channel, "BuscarFechaServidor", {}), "Sesión inválida o vencida");
    // An ended session cannot be ended again: its token is already refused, as for any call that
    // needs a session.
    EXPECT_EQ(CallError(*channel, "ActualizarSalidas", {Variant("NMQOLBA")}), "Sesión inválida o vencida");
    EXPECT_EQ(CallError(worker2, "BuscarFechaServidor", {}), "");
    // The rows stay and get an exit date. The two counted are those of worker1 and the form;
    // worker2 never called the method.
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM GN_SESIO WHERE FEC_SALI IS NOT NULL").AsInteger(), 2);
}

TEST_P(LoginTest, SessionEndsWhenItsUserLosesTheRightToLogIn)
{
    ASSERT_EQ(LoginDemo().result, 0);
    struct Case {
        const char* name;
        const char* revoke;
    };
    // Each statement takes away one thing that the login of OTRO depended on, after the session is
    // already open.
    for (const Case& c : {Case{"bloqueado", "UPDATE GN_USUAR SET IND_BLOQ = 'S' WHERE COD_USUA = 'OTRO'"},
                          Case{"inactivo", "UPDATE GN_USUAR SET IND_ACTI = 'I' WHERE COD_USUA = 'OTRO'"},
                          Case{"sin la empresa", "DELETE FROM GN_USEMP WHERE COD_USUA = 'OTRO' AND COD_EMPR = 2"},
                          Case{"sin usuario", "DELETE FROM GN_USUAR WHERE COD_USUA = 'OTRO'"}}) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind, so that AddUser inserts a complete OTRO
        // again. On the first pass there is nothing to delete.
        db->Execute("DELETE FROM GN_USEMP WHERE COD_USUA = 'OTRO'");
        db->Execute("DELETE FROM GN_UCLAV WHERE COD_USUA = 'OTRO'");
        db->Execute("DELETE FROM GN_USUAR WHERE COD_USUA = 'OTRO'");
        AddUser("OTRO", "clave", false, {1, 2}, "D");
        // The company the session moved to is the one that counts.
        server::InProcessRpcChannel session(app->Dispatcher());
        ASSERT_EQ(Login(session, "OTRO", "clave", 1).result, 0);
        // The session moves from company 1 to 2. In the case that deletes company 2 the user keeps
        // the right to 1, and the session must end all the same.
        ASSERT_EQ(AsignaEmpresa(session, 2).AsInteger(), 0);
        // The call has to work just before the revocation; otherwise the refusal after it would
        // prove nothing.
        ASSERT_EQ(CallError(session, "BuscarFechaServidor", {}), "");
        db->Execute(c.revoke);
        EXPECT_EQ(CallError(session, "BuscarFechaServidor", {}), "Sesión inválida o vencida");
    }
    // Another user's session goes on.
    EXPECT_EQ(CallError(*channel, "BuscarFechaServidor", {}), "");
}

TEST_P(LoginTest, ALongerLoginArrayOfAnOlderClientIsAccepted)
{
    // Nine elements instead of eight, a 16-bit company and an empty value in place of the answer
    // array: the login must take all three and still fill args[1].
    std::vector<Variant> args = {
        Variant(std::vector<Variant>{Variant("A"), Variant("DEMO"), Variant(kDemoPassword), Variant("D"),
                                     Variant(int16_t{1}), Variant("NMQOLBA"), Variant("10.0.0.7"), Variant("HTTP"),
                                     Variant("N")}),
        Variant(), Variant("")};
    EXPECT_EQ(channel->Call("ProgramLogin", args).AsInteger(), 0);
    EXPECT_EQ(args[1][12].Type(), VarType::Integer);
    EXPECT_EQ(args[0][2].ToText(), "") << "the password must not come back with the answer";
}

TEST_P(LoginTest, OverHttpTheLoginGivesTheTokenForLaterCalls)
{
    server::HttpRpcServer::Options options;
    // Port 0 lets the system pick a free one. Listen returns the port actually bound, so it has to
    // run before the channel is built on the target.
    options.port = 0;
    options.threads = 2;
    server::HttpRpcServer http(app->Dispatcher(), options);
    data::ConnectionTarget target;
    target.computerName = "127.0.0.1";
    target.port = http.Listen();
    data::HttpRpcChannel remote(target);
    EXPECT_EQ(Login(remote, "DEMO", "mala").result, 1);
    // The failed login left no token on the channel. The text is searched for inside the error, so
    // the HTTP channel may add words of its own around it.
    EXPECT_NE(CallError(remote, "BuscarFechaServidor", {}).find("Sesión inválida o vencida"), std::string::npos);
    const LoginAnswer a = Login(remote, kDemoUser, kDemoPassword);
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(a.out.size(), 16u);
    // The 16-bit kind has to survive the trip over HTTP, not just the number.
    EXPECT_EQ(a.out[14].Type(), VarType::SmallInt);
    EXPECT_EQ(CallError(remote, "BuscarFechaServidor", {}), "");
}

// Runs each test of the suite once for each backend that AllBackends lists.
INSTANTIATE_TEST_SUITE_P(Backends, LoginTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
