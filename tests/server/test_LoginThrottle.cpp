// Failed logins on both databases: the growing wait, the lock of a user
// and of an address, what a success clears, and a second server on the
// same database applying the same counts. Time passing is played by moving
// the waits of GN_FALLO into the past.

#include "test_LoginFixture.h"

#include "server/session/LoginThrottle.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using plat::Variant;

const std::string kInvalid = "Usuario o contraseña inválidos";
const std::string kLocked = "Demasiados intentos fallidos: el acceso quedó bloqueado; intente de nuevo en 15 minutos";
constexpr const char* kA = "10.0.0.1:40001";
constexpr const char* kB = "10.0.0.2:40002";
constexpr const char* kC = "10.0.0.3:40003";
constexpr const char* kD = "10.0.0.4:40004";

class LoginThrottleTest : public AppServerTest {
protected:
    // Limits without delays unless a test asks for them.
    void Limit(int userFailures, int addressFailures, int freeFailures = 100)
    {
        settings.login.userFailures = userFailures;
        settings.login.addressFailures = addressFailures;
        settings.login.freeFailures = freeFailures;
        channel.reset();
        app = std::make_unique<server::AppServer>(settings);
    }

    struct Attempt {
        LoginAnswer answer;
        std::string token;
    };
    Attempt From(const server::AppServer& on, const std::string& peer, const std::string& user,
                 const std::string& password)
    {
        std::vector<Variant> args = LoginArgs(user, password);
        server::RpcCallContext call;
        call.peer = peer;
        const Variant result = on.Dispatcher().Dispatch("ProgramLogin", args, call);
        return {AnswerOf(result, args), call.issuedToken};
    }
    std::string MessageFrom(const std::string& peer, const std::string& user, const std::string& password)
    {
        const Attempt a = From(*app, peer, user, password);
        EXPECT_TRUE(a.answer.result == 0 || a.token.empty()) << "a refusal issued a token";
        return a.answer.result == 0 ? "" : a.answer.message;
    }

    void LetTheWaitsPass()
    {
        db->Execute("UPDATE GN_FALLO SET FEC_ESPE = ? WHERE FEC_ESPE IS NOT NULL",
                    {Variant::FromDate(plat::Now() - 1.0 / plat::SecsPerDay)});
    }
};

TEST_P(LoginThrottleTest, AUserIsLockedAfterItsFailuresWhetherItExistsOrNot)
{
    Limit(4, 50);
    for (const std::string user : {"DEMO", "NADIE"}) {
        SCOPED_TRACE(user);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(MessageFrom(kA, user, "mala"), kInvalid);
        EXPECT_EQ(MessageFrom(kA, user, user == "DEMO" ? kDemoPassword : "mala"), kLocked);
    }
    // Another server on the database, another address: the same lock.
    server::AppServer second(settings);
    EXPECT_EQ(From(second, kB, "DEMO", kDemoPassword).answer.message, kLocked);

    LetTheWaitsPass();
    EXPECT_EQ(From(second, kB, "DEMO", kDemoPassword).answer.result, 0);
    // A lock that ran out starts the count again: one failure does not lock.
    EXPECT_EQ(MessageFrom(kA, "NADIE", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "NADIE", "mala"), kInvalid);
}

TEST_P(LoginThrottleTest, TheWaitGrowsWithTheFailuresAndASuccessClearsIt)
{
    settings.login.firstDelay = std::chrono::seconds{30};
    Limit(10, 50, 2);
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    // Refused before the password is read, right or not.
    EXPECT_EQ(MessageFrom(kB, "DEMO", kDemoPassword), "Demasiados intentos fallidos; intente de nuevo en 30 segundos");
    LetTheWaitsPass();
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), "Demasiados intentos fallidos; intente de nuevo en 60 segundos");
    LetTheWaitsPass();

    EXPECT_EQ(MessageFrom(kA, "DEMO", kDemoPassword), "");
    // Two failures are free again.
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "DEMO", kDemoPassword), "");
}

// The address counts failures of any users and locks only itself; the user
// counts its failures from any address and is locked everywhere.
TEST_P(LoginThrottleTest, AddressAndUserEachCountTheirOwnFailures)
{
    Limit(4, 3);
    for (const char* user : {"UNO", "DOS", "TRES"})
        EXPECT_EQ(MessageFrom(kA, user, "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "DEMO", kDemoPassword), kLocked);
    EXPECT_EQ(MessageFrom(kB, "DEMO", kDemoPassword), "");

    for (const char* address : {kB, kB, kC, kC})
        EXPECT_EQ(MessageFrom(address, "DEMO", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kD, "DEMO", kDemoPassword), kLocked);
    EXPECT_EQ(MessageFrom(kD, "UNO", "mala"), kInvalid);
}

TEST_P(LoginThrottleTest, WithoutALockTimeOnlyAnAdministratorUnlocks)
{
    settings.login.lockTime = std::chrono::seconds{0};
    Limit(2, 50);
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    EXPECT_EQ(MessageFrom(kA, "DEMO", "mala"), kInvalid);
    LetTheWaitsPass();
    EXPECT_EQ(MessageFrom(kA, "DEMO", kDemoPassword),
              "Demasiados intentos fallidos: el acceso quedó bloqueado hasta que un administrador lo desbloquee");
    db->Execute("DELETE FROM GN_FALLO WHERE TIP_FALL = 'U' AND VAL_FALL = 'DEMO'");
    EXPECT_EQ(MessageFrom(kA, "DEMO", kDemoPassword), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginThrottleTest, testing::ValuesIn(AllBackends()), BackendName);

TEST(LoginThrottleAddress, IsThePeerWithoutItsPort)
{
    for (const auto& [peer, address] : {std::pair{"10.0.0.1:5000", "10.0.0.1"}, std::pair{"[::1]:8211", "::1"},
                                        std::pair{"::ffff:10.0.0.1:80", "::ffff:10.0.0.1"},
                                        std::pair{"en-proceso", "en-proceso"}}) {
        EXPECT_EQ(server::LoginThrottle::AddressOf(peer), address) << peer;
    }
}

}  // namespace
}  // namespace servertest
