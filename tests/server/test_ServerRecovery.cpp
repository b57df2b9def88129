// A database that goes away mid-session: the call that meets the lost
// connection fails with an error, and the next one works again.

#include "test_LoginFixture.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

using plat::Variant;

class ServerRecoveryTest : public AppServerTest {};

TEST_P(ServerRecoveryTest, ALostDatabaseConnectionFailsOneCallAndIsOpenedAgain)
{
    if (IsSqlite())
        GTEST_SKIP() << "an embedded database cannot go away";
    ASSERT_EQ(LoginDemo().result, 0);
    // The in-process channel runs on this thread, so this is the server's connection.
    const Variant pid = app->Context().Db().QueryValue("SELECT pg_backend_pid()");
    db->Execute("SELECT pg_terminate_backend(" + std::to_string(pid.AsInteger()) + ")");

    std::vector<Variant> none;
    EXPECT_THROW(channel->Call("BuscarFechaServidor", none), std::exception);
    std::vector<Variant> again;
    EXPECT_GT(channel->Call("BuscarFechaServidor", again).AsDouble(), 40000.0);
    EXPECT_NE(app->Context().Db().QueryValue("SELECT pg_backend_pid()").AsInteger(), pid.AsInteger());
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerRecoveryTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
