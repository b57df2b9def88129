/*
 * Runs the provider methods in-process against a seeded database, with no channel and no login
 * call. SetUp fills the database and then registers the service with functions that hand it the
 * connection, the session and the mailbox decryption. Each helper builds the positional argument
 * list of one remote method and sends it through call, which adds the token the authenticator
 * accepts. Output arguments come back in that same list, so the helpers read them after the
 * dispatch.
 */
#pragma once
// The provider tests' fixture: a seeded small company on each backend and
// the provider methods behind a dispatcher, called as a logged-in DEMO
// session of company 1 (a stand-in authenticator and session; the mailbox
// cipher a stand-in that strips "cifrado:").

#include "TestDatabase.h"

#include "server/providers/ProviderService.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/seed/Seed.h"

#include "platform/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace servertest {

class ProviderTestAuthenticator : public server::RpcSessionAuthenticator {
public:
    // Accepts a single token, the one call puts in the context; the two literals must stay equal
    // or each helper's call loses its session.
    std::shared_ptr<const server::RpcSession> Authenticate(const std::string& token) override
    {
        if (token != "sesion")
            return nullptr;
        auto s = std::make_shared<server::RpcSession>();
        s->userCode = "DEMO";
        s->token = token;
        return s;
    }
    // With no method public, each dispatch has to pass through Authenticate.
    bool IsPublic(const std::string&) const override { return false; }
};

class ProviderTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip in the base SetUp does not end this function, and without the return the seeding
        // would run with no backend.
        if (IsSkipped())
            return;
        server::SeedOptions options;
        options.contracts = 20;
        options.months = 2;
        options.passwordHash = "$argon2id$v=19$m=65536,t=2,p=1$prueba";
        server::SeedDatabase(*db, options);

        server::ProviderServices services;
        // The connection is looked up at each call and not copied, so the service writes through
        // the same one the tests inspect afterwards.
        services.db = [this]() -> server::DbConnection& { return *db; };
        // The company comes from here and not from the authenticated session, which carries just
        // the user code and the token.
        services.session = [](const server::RpcCallContext&) {
            server::SessionData s;
            s.userCode = "DEMO";
            s.company = 1;
            return s;
        };
        services.decryptMailbox = [](const server::SessionData&, const std::string& stored) -> std::optional<std::string> {
            // rfind from position 0 tests the prefix alone. "cifrado:abc" gives "abc" after
            // dropping 8 characters; a value without the prefix gives no password.
            if (stored.rfind("cifrado:", 0) != 0)
                return std::nullopt;
            return stored.substr(8);
        };
        server::RegisterProviderService(dispatcher, std::move(services));
    }

    // The list is taken by reference because the method writes its output arguments into it.
    plat::Variant call(const std::string& method, std::vector<plat::Variant>& args)
    {
        server::RpcCallContext context;
        context.bearerToken = "sesion";
        return dispatcher.Dispatch(method, args, context);
    }

    struct Records {
        std::string packet;
        int rows = -1;
    };

    // params is a plain Variant so that a test can pass either a list of values or an unset one. A
    // negative count asks for all rows.
    Records getRecords(const std::string& provider, const std::string& sql, const plat::Variant& params,
                       int count = -1)
    {
        std::vector<plat::Variant> args{plat::Variant(provider), plat::Variant(count), plat::Variant(),
                                        plat::Variant(int32_t{0}), plat::Variant(sql), params,
                                        plat::Variant("dueño")};
        const plat::Variant packet = call("AS_GetRecords", args);
        // The packet is the method's result, while the row count comes back in the third argument.
        return {packet.AsString(), args[2].AsInteger()};
    }

    void execute(const std::string& provider, const std::string& sql)
    {
        std::vector<plat::Variant> args{plat::Variant(provider), plat::Variant(sql),
                                        plat::Variant(std::vector<plat::Variant>{}), plat::Variant()};
        call("AS_Execute", args);
    }

    struct Applied {
        std::string reconcile;
        int errors = -1;
    };

    // maxErrors is the number of failing rows tolerated: 0 lets the first failure undo the call
    // and -1 sets no limit. The result is the packet of failed rows, and their number returns in
    // the fourth argument.
    Applied applyUpdates(const std::string& provider, const std::string& delta, int maxErrors)
    {
        std::vector<plat::Variant> args{plat::Variant(provider), plat::Variant(delta), plat::Variant(maxErrors),
                                        plat::Variant(), plat::Variant()};
        const plat::Variant reconcile = call("AS_ApplyUpdates", args);
        return {reconcile.AsString(), args[3].AsInteger()};
    }

    // Gives the message of the database error the body raises, or an empty text if it raises none.
    template <class Body>
    static std::string errorOf(Body&& body)
    {
        return DatabaseErrorOf(std::forward<Body>(body));
    }

    // Built anew for each test, as the fixture is, so SetUp registers the service once per
    // dispatcher.
    server::RpcDispatcher dispatcher{std::make_shared<ProviderTestAuthenticator>()};
};

}  // namespace servertest
