// The report form's login without its screen: which server a protocol
// reaches and when Set_Appserver goes out, the launch marker, and the
// access and program decisions read at the host string's letter.

#include "lib/SessionLogin.h"

#include "data/LoginAnswer.h"
#include "data/SDCOMConnection.h"
#include "tests/data/StandInServer.h"
#include "tests/platform/fixtures/ErrorOf.h"
#include "tests/platform/fixtures/ScopedEnv.h"
#include "tests/platform/fixtures/TempFolder.h"

#include "platform/TRegistry.h"

#include <gtest/gtest.h>

namespace {

using lib::SessionLogin;

// Covers both routes: DCOM in either letter case makes no Set_Appserver call, while HTTP makes
// one, carrying the protocol and the server text.
TEST(SessionLogin, OnlyAProtocolOtherThanDcomCallsSetAppserverOnceAfterConnecting)
{
    auto state = std::make_shared<standin::ServerState>();
    auto registry = standin::Registry(state);
    // HTTP is served by the alternative server, so its class is registered as well. Its channel
    // shares the same state, and calls are counted in one place whichever server is reached.
    registry->Register(data::ServerRegistry::kNetClassId, data::ServerRegistry::kNetProgId,
                       [state](const data::ConnectionTarget&) { return std::make_unique<standin::Channel>(state); });
    const struct {
        const char* protocol;
        const char* server;  // DCOM names its computer; here the in-process one
        int calls;
    } cases[] = {{"DCOM", "", 0}, {"dcom", "", 0}, {"HTTP", "srv:8211", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        // The state outlives the cases; without clearing it, calls from one protocol would be
        // counted for the next.
        state->calls.clear();
        state->argsOf.clear();
        lib::VariablesSesion s;
        s.gStProtocol = c.protocol;
        s.gStParSrv = c.server;
        data::SDCOMConnection connection("DCOMCnction", *registry);
        SessionLogin login(s);
        // Preparing comes before connecting, since it sets up the connection that Connect then
        // opens.
        login.PrepareConnection(connection);
        EXPECT_EQ(connection.ComputerName(), "") << "the computer named, or for the alternative server this machine";
        login.Connect(connection);
        EXPECT_EQ(state->calls["Set_Appserver"], c.calls);
        if (c.calls) {
            // Stops here if the call was not recorded, as the next lines index its arguments.
            ASSERT_EQ(state->argsOf.size(), 1u);
            EXPECT_EQ(state->argsOf[0][0].ToText(), c.protocol);
            EXPECT_EQ(state->argsOf[0][1].ToText(), c.server);
        }
    }
}

TEST(SessionLogin, TheLaunchMarkerIsConsumedAndOnlyItsAbsenceWithResultTwoRaises)
{
    TempFolder dir;
    ScopedEnv env;
    // Both places are redirected to the temporary folder, so a mark left on the developer's
    // machine can neither satisfy the check nor be consumed by it.
    env.Set("VARUNO_REGISTRY_FILE", dir / "registry.ini").Set("VARUNO_PARAMS_FILE", dir / "params.txt");
    const std::string over = "No ha ejecutado el programa a través del Menú VARUNO HCM o el tiempo de sesión ha sido "
                             "superado.";
    // With result 0 a missing mark is accepted; the same absence raises with result 2.
    EXPECT_EQ(ErrorOf([] { SessionLogin::CheckLaunchMarker(0); }), "");
    EXPECT_EQ(ErrorOf([] { SessionLogin::CheckLaunchMarker(2); }), over);
    {
        // The inner block destroys this registry object before the check looks for the mark.
        plat::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("CoSymUndoAsq", true));
        registry.WriteString("CusVerK", "lanzado");
    }
    EXPECT_EQ(ErrorOf([] { SessionLogin::CheckLaunchMarker(2); }), "");
    EXPECT_EQ(ErrorOf([] { SessionLogin::CheckLaunchMarker(2); }), over) << "the mark serves one start";
}

TEST(SessionLogin, AccessAndProgramPermissionFollowTheHostsLetter)
{
    // The host string fixes the position of the letter, and the answer is read at that position.
    // For 12D it is index 2, where 1C0000S has a 0, so the program is refused despite the final S.
    // D and A are granted even with a final N, A also marks an auditor, and C depends on the final
    // S or N.
    const struct {
        const char* name;
        const char* user;
        const char* host;  // the host's permission string
        const char* answered;
        bool granted;
        bool auditor;
    } cases[] = {
        {"designer", "DEMO", "1D", "1D0000N", true, false},
        {"auditor", "DEMO", "12A", "12A0000N", true, true},
        {"consultant_with_S", "DEMO", "1C", "1C0000S", true, false},
        {"consultant_with_N", "DEMO", "1C", "1C0000N", false, false},
        {"letter_read_where_the_host_had_it", "DEMO", "12D", "1C0000S", false, false},
        {"no_host_string", "DEMO", "", "1D0000S", false, false},
        {"no_user", "", "1D", "1D0000S", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lib::VariablesSesion s;
        s.gStCodUsua = c.user;
        s.gStParEmpr = c.host;
        SessionLogin login(s);
        // Has to come before GrantProgram, which replaces gStParEmpr with the answered string; the
        // host's letter position could no longer be found afterwards.
        login.ReadHostPermissions();
        data::LoginAnswer answer;
        answer.engine = "PG";
        answer.permissions = c.answered;
        EXPECT_EQ(login.GrantProgram(answer), c.granted);
        EXPECT_EQ(s.gBoAuditor, c.auditor);
        EXPECT_EQ(s.gStParEmpr, c.answered);
        EXPECT_EQ(s.gStMotor, "PG");
    }
}

TEST(SessionLogin, AccessIsRefusedWithoutAUserOrForABlockedOne)
{
    lib::VariablesSesion s;
    SessionLogin login(s);
    data::LoginAnswer answer;
    // The result is the refusal text, and an empty one means access is allowed. The missing user
    // is reported with a fixed text, a blocked account with the server's own message.
    EXPECT_EQ(login.AccessRefusal(answer), "Varuno\rNo Existe Usuario de Conexión a Varuno!!");
    s.gStCodUsua = "DEMO";
    EXPECT_EQ(login.AccessRefusal(answer), "");
    answer.blocked = true;
    answer.blockMessage = "Cuenta bloqueada";
    EXPECT_EQ(login.AccessRefusal(answer), "Varuno\rCuenta bloqueada");
}

TEST(SessionLogin, TheHostStringGivesCompanyAndTypeOrRaisesBeforeAnyCall)
{
    lib::VariablesSesion s;
    // The leading digits are the company, 12, and the first letter after them is the user type, C;
    // the rest does not affect these fields.
    s.gStParEmpr = "12C0000S";
    // The temporary object works on s itself, so the values remain after it is gone.
    SessionLogin(s).ReadHostPermissions();
    EXPECT_EQ(s.gStCodEmpr, "12");
    EXPECT_EQ(s.gStCodEmprIni, "12");
    EXPECT_EQ(s.gStTipoUsua, "C");
    // Here the letter after 123 is X, which is not an accepted type, so reading raises with no
    // connection involved.
    s.gStParEmpr = "123XYZ";
    EXPECT_EQ(ErrorOf([&] { SessionLogin(s).ReadHostPermissions(); }), "Tipo de Usuario Invalido");
}

}  // namespace
