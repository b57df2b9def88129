// A database connection that goes away between calls (its backend
// terminated, the database restarted) costs no call: the server notices it,
// or meets it on a step that writes nothing and retries that step once on a
// new connection. A transaction that may have written is never replayed.

#include "test_LoginFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace servertest {
namespace {

using plat::Variant;

class ServerRecoveryTest : public AppServerTest {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Sqlite)
            GTEST_SKIP() << "an embedded database cannot go away";
        AppServerTest::SetUp();
    }

    // Ends the backend of `victim` from the test's own connection (the same
    // role may). Waiting leaves the farewell on the victim's socket; not
    // waiting lets the next call race the backend's exit.
    int64_t terminate(server::DbConnection& victim, bool waitUntilGone)
    {
        const int64_t pid = victim.QueryValue("SELECT pg_backend_pid()").AsInt64();
        const std::string wait = waitUntilGone ? ", 10000" : "";
        EXPECT_TRUE(db->QueryValue("SELECT pg_terminate_backend(" + std::to_string(pid) + wait + ")").AsBoolean());
        return pid;
    }
};

TEST_P(ServerRecoveryTest, TerminatedBackendsCostNoCallNorLogin)
{
    ASSERT_EQ(LoginDemo().result, 0);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The in-process channel runs on this thread, so this is the server's connection.
        const int64_t pid = terminate(app->Context().Db(), round % 2 == 0);
        std::vector<Variant> none;
        EXPECT_GT(channel->Call("BuscarFechaServidor", none).AsDouble(), 40000.0);
        EXPECT_EQ(LoginDemo().result, 0);
        EXPECT_NE(app->Context().Db().QueryValue("SELECT pg_backend_pid()").AsInt64(), pid);
    }
}

TEST_P(ServerRecoveryTest, ALostConnectionIsOpenedAgainWithItsSettings)
{
    auto connection = database->Open();
    connection->SetStatementTimeout(std::chrono::milliseconds(4321));
    connection->SetShortDateFormat("mm/dd/yyyy");
    const int64_t pid = terminate(*connection, true);

    EXPECT_EQ(connection->QueryValue("SHOW statement_timeout").AsString(), "4321ms");
    EXPECT_EQ(connection->QueryValue("SHOW DateStyle").AsString(), "ISO, MDY");
    EXPECT_EQ(connection->QueryValue("SELECT COUNT(*) FROM GN_EMPRE").AsInt64(),
              db->QueryValue("SELECT COUNT(*) FROM GN_EMPRE").AsInt64());
    EXPECT_NE(connection->QueryValue("SELECT pg_backend_pid()").AsInt64(), pid);
}

TEST_P(ServerRecoveryTest, ATransactionThatWroteIsNeverReplayed)
{
    db->Execute("CREATE TABLE recuperacion (n integer)");
    auto connection = database->Open();
    connection->Begin();
    connection->Execute("INSERT INTO recuperacion VALUES (1)");
    terminate(*connection, true);

    EXPECT_NE(DatabaseErrorOf([&] { connection->Execute("INSERT INTO recuperacion VALUES (2)"); }), "");
    EXPECT_NE(DatabaseErrorOf([&] { connection->Commit(); }), "");
    EXPECT_TRUE(connection->Broken());
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM recuperacion").AsInt64(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerRecoveryTest, testing::ValuesIn(AllBackends()), BackendName);

// A fast restart ends every backend at once. It runs on a private cluster:
// the shared one serves other tests meanwhile.
class DatabaseRestartTest : public AppServerTest {
protected:
    void SetUp() override
    {
        if (TestPgUri().empty())
            GTEST_SKIP() << "PostgreSQL sin configurar: exporte VARUNO_TEST_PG (scripts/pg-test-server start)";
        folder = std::filesystem::temp_directory_path() / ("varuno-reinicio-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::string uri;
        if (!script("start", &uri))
            GTEST_SKIP() << "no se pudo iniciar un PostgreSQL propio (" << VARUNO_PG_TEST_SERVER << ")";
        db = server::OpenDatabase(uri);
        server::SeedOptions options;
        options.contracts = 2;
        options.months = 1;
        options.user = kDemoUser;
        options.passwordHash = server::HashPassword(kDemoPassword);
        server::SeedDatabase(*db, options);
        settings.dbUri = uri;
        settings.mailboxKeyFile = (folder / "buzon.key").string();
        app = std::make_unique<server::AppServer>(settings);
        channel = std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
    }

    void TearDown() override
    {
        AppServerTest::TearDown();
        if (!folder.empty()) {
            script("stop");
            std::filesystem::remove_all(folder);
        }
    }

    // Runs the script on this test's own cluster; false when it fails.
    bool script(const std::string& command, std::string* output = nullptr) const
    {
        const std::string line = "VARUNO_PG_DIR='" + (folder / "pg").string() + "' '" + VARUNO_PG_TEST_SERVER +
                                 "' " + command + " 2>/dev/null";
        FILE* pipe = popen(line.c_str(), "r");
        if (!pipe)
            return false;
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (output)
            *output = text;
        return pclose(pipe) == 0;
    }

    std::filesystem::path folder;
};

TEST_P(DatabaseRestartTest, CallsAndLoginsSucceedOnceTheDatabaseIsBack)
{
    ASSERT_EQ(LoginDemo().result, 0);
    ASSERT_TRUE(script("restart"));
    std::vector<Variant> none;
    EXPECT_GT(channel->Call("BuscarFechaServidor", none).AsDouble(), 40000.0);
    EXPECT_EQ(LoginDemo().result, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseRestartTest, testing::Values(Backend::PostgreSql), BackendName);

}  // namespace
}  // namespace servertest
