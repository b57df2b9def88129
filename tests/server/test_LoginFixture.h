/*
 * Builds a seeded database, an application server on it and a channel into the server's
 * dispatcher, in that order, and releases them in reverse because each works on the one before.
 * The login helpers pack the argument array, make the call and unpack the result, the answer array
 * and the message. They are static and take the channel, so a test can log in through a channel of
 * its own or unpack what a direct dispatch returned.
 */
#pragma once
// An application server on a small seeded database of its own, reached
// through the in-process channel: user DEMO (password "clave-demo") may use
// company 1 and program NMQOLBA, not company 2.

#include "TestDatabase.h"

#include "server/AppServer.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include "platform/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace servertest {

// The result starts at -1 so that an answer nobody filled in cannot pass for the 0 that tests take
// as success.
struct LoginAnswer {
    int32_t result = -1;
    std::vector<plat::Variant> out;
    std::string message;
};

inline constexpr const char* kDemoUser = "DEMO";
inline constexpr const char* kDemoPassword = "clave-demo";

class AppServerTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // The base SetUp can return without a database, and its return does not end this function.
        // Seeding would then dereference a null db.
        if (IsSkipped())
            return;
        server::SeedOptions options;
        options.contracts = 20;
        options.months = 1;
        options.user = kDemoUser;
        options.passwordHash = server::HashPassword(kDemoPassword);
        server::SeedDatabase(*db, options);
        // The server is built from these settings, so they must be complete before it. It opens
        // the same database as db, which is why rows changed through db affect later calls.
        settings.dbUri = database->Uri();
        settings.mailboxKeyFile = database->Folder() + "/buzon.key";
        app = std::make_unique<server::AppServer>(settings);
        channel = std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
    }
    void TearDown() override
    {
        // After a skipped SetUp both pointers are null and the resets do nothing.
        channel.reset();
        app.reset();
        BackendTest::TearDown();
    }

    static std::vector<plat::Variant> LoginArgs(const std::string& user, const std::string& password,
                                                int32_t company = 1, const std::string& program = "NMQOLBA")
    {
        // The input array holds the user at 1, the password at 2, the company at 4 and the program
        // at 5. The two arguments after it are the slots the call fills with the answer array and
        // the message.
        return {plat::Variant(std::vector<plat::Variant>{plat::Variant("ALIAS"), plat::Variant(user),
                                                         plat::Variant(password), plat::Variant("D"),
                                                         plat::Variant(company), plat::Variant(program),
                                                         plat::Variant("10.0.0.7"), plat::Variant("DCOM")}),
                plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
    }
    static LoginAnswer AnswerOf(const plat::Variant& result, const std::vector<plat::Variant>& args)
    {
        LoginAnswer answer;
        answer.result = result.AsInteger();
        if (args[1].IsArray())
            answer.out = args[1].Elements();
        answer.message = args[2].ToText();
        return answer;
    }
    static LoginAnswer Login(data::RpcChannel& on, const std::string& user, const std::string& password,
                             int32_t company = 1, const std::string& program = "NMQOLBA")
    {
        std::vector<plat::Variant> args = LoginArgs(user, password, company, program);
        const plat::Variant result = on.Call("ProgramLogin", args);
        return AnswerOf(result, args);
    }
    LoginAnswer LoginDemo() { return Login(*channel, kDemoUser, kDemoPassword); }

    // A user with a password; `companies` rows of GN_USEMP with `type`.
    void AddUser(const std::string& user, const std::string& password, bool blocked,
                 const std::vector<int>& companies, const std::string& type = "C")
    {
        // The row is active in either case; a blocked user also gets the text that the login
        // returns in element 3.
        db->Execute("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, IND_ACTI, IND_BLOQ, MEN_BLOQ) "
                    "VALUES (?, ?, ?, 'A', ?, ?)",
                    {plat::Variant(user), plat::Variant("Prueba"), plat::Variant(type),
                     plat::Variant(blocked ? "S" : "N"), plat::Variant(blocked ? "Cuenta bloqueada" : "")});
        db->Execute("INSERT INTO GN_UCLAV (COD_USUA, HAS_CLAV) VALUES (?, ?)",
                    {plat::Variant(user), plat::Variant(server::HashPassword(password))});
        // An empty list leaves the user without companies, the case in which a login opens no
        // session.
        for (int company : companies)
            db->Execute("INSERT INTO GN_USEMP (COD_USUA, COD_EMPR, TIP_USUA) VALUES (?, ?, ?)",
                        {plat::Variant(user), plat::Variant(static_cast<int16_t>(company)), plat::Variant(type)});
    }

    bool IsSkipped() const { return !db; }

    server::ServerSettings settings;
    std::unique_ptr<server::AppServer> app;
    std::unique_ptr<server::InProcessRpcChannel> channel;
};

}  // namespace servertest
