/*
 * Exercises a dispatcher that matches a call to a registered method, to the session behind its
 * token and to a declared argument count. The fixture registers small handlers, and its helper
 * sends every call through a fresh context, so no session carries over between calls. Refusals
 * come in a set order: a non-public call without a session gets 401 before its method name is
 * looked at, so unknown names give 404 only to callers with a session. The remaining tests pin
 * what handlers see, how their errors reach the caller and which registrations are refused.
 */
#include "server/rpc/RpcDispatcher.h"

#include "data/ERpcError.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

using server::RpcCallContext;
using server::RpcDispatcher;
using server::RpcSession;
using plat::Variant;

namespace {

class OneSession : public server::RpcSessionAuthenticator {
public:
    std::shared_ptr<const RpcSession> Authenticate(const std::string& token) override
    {
        if (token != "buena")
            return nullptr;
        auto s = std::make_shared<RpcSession>();
        s->userCode = "ana";
        s->token = token;
        return s;
    }
    bool IsPublic(const std::string& method) const override { return method == "ProgramLogin"; }
};

class RpcDispatcherTest : public testing::Test {
protected:
    RpcDispatcherTest()
    {
        // Indexes two arguments unchecked: the dispatcher must have enforced the declared count of
        // 2 before the handler runs.
        dispatcher.Register("Sumar", 2, [](RpcCallContext&, std::vector<Variant>& a) {
            return Variant(a[0].AsInteger() + a[1].AsInteger());
        });
        // Callable without a session, so the pointer may be null here and is tested before use.
        dispatcher.Register("ProgramLogin", 3, [](RpcCallContext& c, std::vector<Variant>&) {
            return Variant(c.session ? c.session->userCode : std::string("sin sesión"));
        });
        // Not public, so it reads the session without a null check.
        dispatcher.Register("Usuario", 0,
                            [](RpcCallContext& c, std::vector<Variant>&) { return Variant(c.session->userCode); });
        dispatcher.Register("Falla", 0, [](RpcCallContext&, std::vector<Variant>&) -> Variant {
            throw plat::EDatabaseError("Tabla no encontrada: NM_CONTR");
        });
        // Shrinks the dispatcher's own argument list; the test expects an exception, not a normal
        // return.
        dispatcher.Register("Encoge", 1, [](RpcCallContext&, std::vector<Variant>& a) {
            a.clear();
            return Variant();
        });
    }

    // Takes the arguments by value because Dispatch works on a modifiable list; whatever a handler
    // changes in it is dropped here.
    Variant call(const std::string& method, std::vector<Variant> args, const std::string& token = "buena")
    {
        RpcCallContext context;
        context.bearerToken = token;
        return dispatcher.Dispatch(method, args, context);
    }

    RpcDispatcher dispatcher{std::make_shared<OneSession>()};
};

struct Refusal {
    const char* name;
    const char* method;
    const char* token;
    int argCount;
    int status;
    const char* message;
};

class RpcDispatcherRefusal : public RpcDispatcherTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RpcDispatcherRefusal, RaisesStatusAndSpanishMessage)
{
    const Refusal& r = GetParam();
    try {
        // Repeats the value 1 argCount times; the refusal depends on how many there are, not on
        // what they hold.
        call(r.method, std::vector<Variant>(static_cast<std::size_t>(r.argCount), Variant(1)), r.token);
        FAIL() << "accepted";
    } catch (const data::ERpcError& e) {
        EXPECT_EQ(e.Status(), r.status);
        EXPECT_STREQ(e.what(), r.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RpcDispatcherRefusal,
    testing::Values(
        Refusal{"NoToken", "Sumar", "", 2, 401, "Sesión inválida o vencida"},
        Refusal{"WrongToken", "Sumar", "mala", 2, 401, "Sesión inválida o vencida"},
        // Without a session nothing tells which methods exist.
        Refusal{"UnknownMethodWithoutSession", "Restar", "", 2, 401, "Sesión inválida o vencida"},
        Refusal{"UnknownMethod", "Restar", "buena", 2, 404, "Método remoto desconocido: Restar"},
        Refusal{"NamesAreCaseSensitive", "sumar", "buena", 2, 404, "Método remoto desconocido: sumar"},
        Refusal{"TooFewArguments", "Sumar", "buena", 1, 400,
                "Número de argumentos inválido para Sumar: se esperaban 2"},
        Refusal{"TooManyArguments", "Sumar", "buena", 3, 400,
                "Número de argumentos inválido para Sumar: se esperaban 2"},
        Refusal{"PublicMethodStillCountsArguments", "ProgramLogin", "", 2, 400,
                "Número de argumentos inválido para ProgramLogin: se esperaban 3"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RpcDispatcherTest, RunsTheHandlerWithTheCallersSession)
{
    EXPECT_EQ(call("Sumar", {2, 3}).AsInteger(), 5);
    EXPECT_EQ(call("Usuario", {}).AsString(), "ana");
    // A public method still runs with a missing or wrong token, merely without a session, while a
    // good token does supply one.
    EXPECT_EQ(call("ProgramLogin", {1, 2, 3}, "").AsString(), "sin sesión");
    EXPECT_EQ(call("ProgramLogin", {1, 2, 3}, "mala").AsString(), "sin sesión");
    EXPECT_EQ(call("ProgramLogin", {1, 2, 3}, "buena").AsString(), "ana");
}

TEST_F(RpcDispatcherTest, HandlerErrorsPassThroughWithTheirType)
{
    EXPECT_THROW(call("Falla", {}), plat::EDatabaseError);
    EXPECT_THROW(call("Encoge", {1}), plat::Exception);
}

TEST(RpcDispatcher, RefusesBadRegistrations)
{
    EXPECT_THROW(RpcDispatcher(nullptr), plat::Exception);
    RpcDispatcher d(std::make_shared<OneSession>());
    // One valid handler serves the registrations below, so a refusal there comes from the name or
    // the count.
    const server::RpcHandler h = [](RpcCallContext&, std::vector<Variant>&) { return Variant(); };
    d.Register("Uno", 0, h);
    EXPECT_TRUE(d.Has("Uno"));
    EXPECT_FALSE(d.Has("uno"));
    // A different count does not make a second "Uno" acceptable: there is no overloading by
    // argument count.
    EXPECT_THROW(d.Register("Uno", 1, h), plat::Exception);
    EXPECT_THROW(d.Register("Con/Barra", 0, h), plat::Exception);
    EXPECT_THROW(d.Register("", 0, h), plat::Exception);
    EXPECT_THROW(d.Register("Negativo", -1, h), plat::Exception);
    EXPECT_THROW(d.Register("SinFuncion", 0, nullptr), plat::Exception);
}

}  // namespace
