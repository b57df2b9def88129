/*
 * Drives the embedded server through the client classes a form uses: a connection logs in, a data
 * set opens the notes table, and an insert and an edit are posted and read back. The login and the
 * round trip are free functions, so the in-process test and the HTTP test repeat the same steps
 * over different channels. Each test first builds an EmbeddedEnvironment, which points the
 * configuration, data and password variables at values of its own. Other tests check how the
 * database address is chosen and that seeding happens once.
 */
#include "server/EmbeddedServer.h"

#include "TestDatabase.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "server/AppServer.h"
#include "server/rpc/HttpRpcServer.h"
#include "server/seed/Seed.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace {

using data::SClientDataSet;
using data::SDCOMConnection;
using data::ServerRegistry;

// One constant feeds both VARUNO_PASSWORD and the login arguments, so the two agree.
const char* kPassword = "clave-de-prueba-7";

// The login of the report form's show handler, as the form sends it.
void login(SDCOMConnection& connection)
{
    // Three slots: the input array, an output array and the message text, which is read back from
    // args[2] when the login is refused.
    std::vector<plat::Variant> args{
        plat::VarArrayOf({"ALIAS", "DEMO", kPassword, "D", int32_t{1}, "VNMQOLBA", "127.0.0.1", "DCOM"}),
        plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
    const plat::Variant result = connection.AppServer().Call("ProgramLogin", args);
    ASSERT_EQ(result.AsInteger(), 0) << args[2].ToText();
}

void openNotes(SClientDataSet& notes)
{
    // Closing first makes Open fetch again, so what is checked afterwards comes from the server
    // and not from rows already held.
    notes.Close();
    notes.Open();
}

// Insert, edit and reopen through AS_GetRecords and AS_ApplyUpdates.
void roundTrip(SDCOMConnection& connection)
{
    SClientDataSet notes("QryGnNotas");
    notes.RemoteServer = &connection;
    notes.SetProviderName("DtsPGnNotas");
    notes.SetCommandText("SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :FORMA");
    // The same value goes into FOR_NOTA below, so the inserted row passes this filter when the set
    // is reopened.
    notes.Params().CreateParam(plat::ftString, "FORMA").SetAsString("TFrmNmQolba");
    openNotes(notes);
    ASSERT_EQ(notes.RecordCount(), 0);

    notes.Append();
    notes.FieldByName("FOR_NOTA").SetAsString("TFrmNmQolba");
    notes.FieldByName("RMT_NOTA").SetAsInteger(7);
    notes.FieldByName("TEM_NOTA").SetAsString("Revisar nivel");
    notes.Post();
    // No explicit apply call is made: Post itself must have sent the change and left nothing
    // pending.
    EXPECT_EQ(notes.ChangeCount(), 0);

    openNotes(notes);
    ASSERT_EQ(notes.RecordCount(), 1);
    notes.Edit();
    notes.FieldByName("TEM_NOTA").SetAsString("Revisado");
    notes.Post();
    EXPECT_EQ(notes.ChangeCount(), 0);

    openNotes(notes);
    ASSERT_EQ(notes.RecordCount(), 1);
    EXPECT_EQ(notes.FieldByName("TEM_NOTA").AsString(), "Revisado");
    // The edit touched only TEM_NOTA, so the 7 from the insert must survive the update.
    EXPECT_EQ(notes.FieldByName("RMT_NOTA").AsInteger(), 7);
}

class EmbeddedEnvironment {
public:
    EmbeddedEnvironment()
    {
        // The process id and test name keep concurrent runs apart. current_test_info() is null
        // outside a running test, so build this object inside a test body. A parameterized test's
        // name contains a slash, which yields a nested folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("varuno-embedded-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("VARUNO_PASSWORD", kPassword, 1);
    }
    ~EmbeddedEnvironment()
    {
        ::unsetenv("VARUNO_PASSWORD");
        // The error_code overload does not throw on a file system error; an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

TEST(EmbeddedServer, DatabaseUriFollowsTheEnvironment)
{
    EmbeddedEnvironment env;
    ::unsetenv("VARUNO_EMBEDDED_DB");
    EXPECT_EQ(server::EmbeddedDatabaseUri(), "sqlite:" + (env.Folder() / "data" / "varuno" / "varuno.db").string());
    ::setenv("VARUNO_EMBEDDED_DB", "/tmp/otra.db", 1);
    // A bare path gets the sqlite: prefix, while a value that is already a URI, as in the next
    // case, is kept unchanged.
    EXPECT_EQ(server::EmbeddedDatabaseUri(), "sqlite:/tmp/otra.db");
    ::setenv("VARUNO_EMBEDDED_DB", "postgresql://localhost/varuno", 1);
    EXPECT_EQ(server::EmbeddedDatabaseUri(), "postgresql://localhost/varuno");
    ::unsetenv("VARUNO_EMBEDDED_DB");
}

TEST(EmbeddedServer, SeedsOnlyOnFirstUse)
{
    EmbeddedEnvironment env;
    const std::string uri = "sqlite:" + (env.Folder() / "primera.db").string();
    // True means this call filled the database; the second call finds it ready and returns false.
    EXPECT_TRUE(server::PrepareEmbeddedDatabase(uri));
    EXPECT_FALSE(server::PrepareEmbeddedDatabase(uri));
}

// A new user's form opens on the current month: the demo's history must reach it.
TEST(EmbeddedServer, FirstUseHistoryReachesTheCurrentMonth)
{
    EmbeddedEnvironment env;
    const std::string uri = "sqlite:" + (env.Folder() / "actual.db").string();
    ASSERT_TRUE(server::PrepareEmbeddedDatabase(uri));
    const plat::TDateTime lastDay = server::DemoEndDate(plat::Now());
    auto db = server::OpenDatabase(uri);
    EXPECT_EQ(db->QueryValue("SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE TIP_LIQU = 'N'").AsDateTime(), lastDay);
    // Dates count in days, so the window spans 28 days with both ends included: a last day of June
    // 30 gives June 3 to June 30.
    EXPECT_GT(db->QueryValue("SELECT COUNT(*) FROM NM_ACUMU WHERE COD_EMPR = 1 AND FEC_ACUM BETWEEN ? AND ?",
                             {plat::Variant::FromDate(lastDay - 27), plat::Variant::FromDate(lastDay)})
                  .AsInt64(),
              0);
}

// The process-wide server: both ProgIDs with no computer name, the
// alternative one through its relay.
TEST(EmbeddedServer, OpenEditPostRoundTripInProcess)
{
    EmbeddedEnvironment env;
    ::setenv("VARUNO_EMBEDDED_DB", (env.Folder() / "embebida.db").c_str(), 1);
    ServerRegistry& registry = ServerRegistry::Default();
    server::RegisterEmbeddedServer(registry);

    SDCOMConnection classic("DCOMCnction", registry);
    classic.SetServerName(std::string(ServerRegistry::kClassicProgId));
    login(classic);
    roundTrip(classic);

    SDCOMConnection relay("DCOMCnction", registry);
    relay.SetServerName(std::string(ServerRegistry::kNetProgId));
    // roundTrip is not repeated for this connection: it demands an empty start, and the run above
    // left its note behind.
    std::vector<plat::Variant> where{plat::Variant("SOAP"), plat::Variant("")};
    relay.AppServer().Call("Set_Appserver", where);
    login(relay);
    ::unsetenv("VARUNO_EMBEDDED_DB");
}

class EmbeddedOverHttp : public servertest::BackendTest {};

TEST_P(EmbeddedOverHttp, OpenEditPostRoundTrip)
{
    EmbeddedEnvironment env;
    ASSERT_TRUE(server::PrepareEmbeddedDatabase(database->Uri()));
    server::ServerSettings settings;
    settings.dbUri = database->Uri();
    server::AppServer app(settings);
    server::HttpRpcServer::Options options;
    // Port 0 lets the system pick a free port; Listen returns the one in use.
    options.port = 0;
    // Declared after app, so it is destroyed first and does not outlive the dispatcher it was
    // given.
    server::HttpRpcServer http(app.Dispatcher(), options);
    const int port = http.Listen();

    SDCOMConnection connection("DCOMCnction");
    connection.SetComputerName("127.0.0.1:" + std::to_string(port));
    connection.SetServerName(std::string(ServerRegistry::kClassicProgId));
    login(connection);
    roundTrip(connection);
}

INSTANTIATE_TEST_SUITE_P(Backends, EmbeddedOverHttp, ::testing::ValuesIn(servertest::AllBackends()),
                         servertest::BackendName);

}  // namespace
