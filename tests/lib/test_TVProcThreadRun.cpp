// Runs of the worker threads against an application server of their own:
// the caller's session, the server's Generic with a stand-in process
// function, the pool of workers, failures of session, call and server, and
// the merge of what arrived.
#include "lib/ProcThreadPaquetes.h"
#include "lib/TVProcThreadList.h"

#include "server/db/DbConnection.h"
#include "server/methods/GenericFunctions.h"
#include "server/rpc/HttpRpcServer.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/LoginMethods.h"
#include "server/session/PasswordHash.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/db/Schema.h"
#include "server/seed/Seed.h"
#include "server/session/SessionStore.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <regex>
#include <set>

namespace {

using plat::Variant;

constexpr const char* kPoison = "000000000666";  // a contract the stand-in refuses

std::atomic<int> running{0};
std::atomic<int> mostRunning{0};

// Stand-in for the report process: one row per contract of the thread's filter.
void StandInProcess(server::RpcCallContext&, const std::vector<Variant>& in, std::vector<Variant>& results)
{
    const int now = ++running;
    // Raises the peak without a lock. A failed exchange reloads most with the stored value, so the
    // loop ends once this call has written its count or another has written one at least as high:
    // with now 2 and most 1, a rival storing 3 first makes 2 > 3 false.
    for (int most = mostRunning; now > most && !mostRunning.compare_exchange_weak(most, now);) {
    }
    // The pause makes calls overlap long enough for the peak to show a pool at work. The count
    // drops before the throw below, so a refused slice does not leave running too high.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --running;
    const std::string filter = in.at(5).ToText();
    // One refused contract fails the whole slice, since the throw comes before a row is built. The
    // thread number in the text lets a test tell which worker failed.
    if (filter.find(kPoison) != std::string::npos)
        throw plat::Exception("Falla provocada en el hilo " + in.at(2).ToText());
    plat::TClientDataSet rows;
    rows.AddField("COD_EMPL", plat::ftInteger);
    rows.AddField("NRO_CONT", plat::ftString, 12);
    rows.AddField("NUM_HILO", plat::ftInteger);
    rows.CreateDataSet();
    // Rows come solely from the keys found in the filter text, so counting them shows what each
    // worker was asked for. From B.COD_EMPL=1001) and (B.NRO_CONT='000000000001' the groups give
    // 1001 and 000000000001. A filter without keys yields a dataset with fields and no rows, which
    // is still a success.
    const std::regex key(R"(B\.COD_EMPL=(\d+)\) and \(B\.NRO_CONT='(\w+)')");
    for (std::sregex_iterator it(filter.begin(), filter.end(), key), end; it != end; ++it) {
        rows.Append();
        rows.FieldByName("COD_EMPL").SetAsVariant(Variant(std::stoi((*it)[1].str())));
        rows.FieldByName("NRO_CONT").SetAsString((*it)[2].str());
        rows.FieldByName("NUM_HILO").SetAsVariant(in.at(2));
        rows.Post();
    }
    // Slot 0 carries the rows that Receive merges; slot 2 names the thread, so a test can match an
    // answer to its slice.
    results = {Variant(plat::SaveDataPacket(rows)), Variant(""), Variant("hilo " + in.at(2).ToText())};
}

// Gives each test a seeded database, a server in the same process, a logged-in caller and a thread
// list wired to them. A test adjusts the list or the poisoned position first, then calls Run, then
// checks list and result.
class ProcThreadRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/varuno-hilos-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        settings.dbUri = "sqlite:" + folder + "/hilos.db";
        settings.mailboxKeyFile = folder + "/buzon.key";
        {
            // The inner block ends the seeding handle before ServerContext is built on the same
            // database.
            auto db = server::OpenDatabase(settings.dbUri);
            server::CreateSchema(*db);
            server::SeedOptions seed;
            seed.contracts = 3;
            seed.months = 1;
            // Must hash the same clear text that the login below sends, or the ASSERT on
            // ProgramLogin stops the test.
            seed.passwordHash = server::HashPassword("clave-demo");
            server::SeedDatabase(*db, seed);
        }
        context = std::make_unique<server::ServerContext>(settings);
        // The login methods get a plain reference to this store, so the shared_ptr handed to the
        // dispatcher has to keep it alive after SetUp returns.
        auto sessions = std::make_shared<server::SessionStore>(*context);
        dispatcher = std::make_unique<server::RpcDispatcher>(sessions);
        server::RegisterLoginMethods(*dispatcher, *context, *sessions);
        server::GenericFunctions functions;
        functions.Add("ExecUThProcFunc", StandInProcess);
        server::RegisterGenericMethod(*dispatcher, *context, std::move(functions));
        // Connections made through this registry talk to the one dispatcher, so caller and workers
        // share a server and its sessions without a socket. The lambda reads dispatcher when a
        // channel is made, so the fixture must still be alive then.
        registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                          [this](const data::ConnectionTarget&) {
                              return std::make_unique<server::InProcessRpcChannel>(*dispatcher);
                          });
        cli.SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        // The arguments travel in slot 0; the call writes its answer into slot 1 and its error
        // text into slot 2, which is why the vector is named and read again afterwards.
        std::vector<Variant> login = {
            plat::VarArrayOf({"ALIAS", "DEMO", "clave-demo", "D", int32_t{1}, "NMQOLBA", "127.0.0.1", "DCOM"}),
            Variant(std::vector<Variant>{}), Variant("")};
        ASSERT_EQ(cli.AppServer().Call("ProgramLogin", login).AsInteger(), 0) << login[2].ToText();
        running = 0;
        mostRunning = 0;

        // Element 12 of the login answer is the session number. The workers run under it instead
        // of logging in themselves.
        list.SessionId = login[1][12].AsInteger();
        list.CodigoEmpresa = 1;
        list.ClientDirIP = "127.0.0.1";
        list.CodProg = "NMQOLBA";
        list.AliasConn = "ALIAS";
        list.UserName = "DEMO";
        list.TipoUsuario = "D";
        list.Protocolo = "DCOM";
        // Connection and registry are lent as plain pointers to members of this fixture, so they
        // must outlive any run of the list.
        list.DCOMCli = &cli;
        list.Registry = &registry;
        list.FunctionName = "GenerarDatos";
        list.AfterExecTh = [this](lib::TVProcThread& thread) { Receive(thread); };

        population.AddField("COD_EMPL", plat::ftInteger);
        population.AddField("NRO_CONT", plat::ftString, 12);
        population.CreateDataSet();
    }
    void TearDown() override
    {
        // Must come first: the completion handler uses receiver and result, which are declared
        // after list and so destroyed before it, and the next line deletes the folder that holds
        // the database.
        list.LimpiarHilos();
        std::filesystem::remove_all(folder);
    }

    // As the report form's completion handler: load into the receiver, append to the result.
    void Receive(lib::TVProcThread& thread)
    {
        // Counts the handlers inside at the same moment. The sleep widens the window, so two
        // completions running together would push maxConcurrent above 1.
        const int inside = ++concurrent;
        maxConcurrent = std::max(maxConcurrent.load(), inside);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lib::CargarPaqueteCds(receiver, lib::TVProcThread::ValOfVarArray(thread.DataOut, 0, Variant("")).ToText());
        // The first arrival gives result its fields by loading the packet and emptying it again;
        // the comma keeps both steps under the if. Without the emptying, the first slice would be
        // merged twice: 84 extra rows on top of 250.
        if (result.FieldCount() == 0)
            lib::CargarPaqueteCds(result, lib::TVProcThread::ValOfVarArray(thread.DataOut, 0, Variant("")).ToText()),
                result.EmptyDataSet();
        lib::CopiarRegistros(result, receiver);
        // Leaves no rows of this slice behind for the next completion.
        receiver.EmptyDataSet();
        --concurrent;
    }
    void AddContracts(int count)
    {
        // COD_EMPL runs from 1001 upwards and is the unique part of the key, while NRO_CONT
        // repeats. Counting from 1 means a poisoned of 0 matches no contract.
        for (int i = 1; i <= count; ++i) {
            population.Append();
            population.FieldByName("COD_EMPL").SetAsVariant(Variant(1000 + i));
            population.FieldByName("NRO_CONT").SetAsString(i == poisoned ? kPoison : "000000000001");
            population.Post();
        }
    }
    void Run(int contracts, uint8_t threads, int32_t perThread)
    {
        AddContracts(contracts);
        // The filters are cut from the population, so the contracts must be in it before this
        // call, and the threads start only once their filters exist.
        list.GenerarFiltrosQBE(threads, perThread, population, "B.COD_EMPL;B.NRO_CONT", false, true);
        list.IniciarEjecucion();
        // Polls until the list reports that nothing is running, so checks made after Run read
        // finished threads.
        while (list.EnEjecucion(5)) {
        }
    }
    // A set drops repeats, so its size equals RecordCount only when no contract was merged twice.
    std::set<int> ResultKeys()
    {
        std::set<int> keys;
        for (result.First(); !result.Eof(); result.Next())
            keys.insert(result.FieldByName("COD_EMPL").AsVariant().AsInteger());
        return keys;
    }

    int64_t Sessions() { return context->Db().QueryValue("SELECT COUNT(*) FROM GN_SESIO", {}).AsInt64(); }

    std::string folder;
    server::ServerSettings settings;
    // The registered methods refer to this context, so it stays declared before the dispatcher and
    // is destroyed after it.
    std::unique_ptr<server::ServerContext> context;
    std::unique_ptr<server::RpcDispatcher> dispatcher;
    data::ServerRegistry registry;
    // Built on registry, so it must stay declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    data::SDCOMConnection cli{"DCOMCli", registry};
    lib::TVProcThreadList list;
    plat::TClientDataSet population{"QryNmContr"};
    plat::TClientDataSet receiver{"cdsQolbe1"};
    plat::TClientDataSet result{"cdsQolbe"};
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    // Position, counted from 1, of the contract that gets kPoison; 0 poisons none.
    int poisoned = 0;
};

TEST_F(ProcThreadRunTest, EverySliceRunsInTheCallersSessionAndMergesOnce)
{
    Run(250, 4, 100);
    EXPECT_EQ(Sessions(), 1);  // the caller's: no worker logged in
    // 250 contracts at no more than 100 each take three slices of 84, 84 and 82, so the fourth
    // thread offered is not used.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.ErrorEnEjecucion());
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Items(i).EjecResult(), 0) << list.Items(i).EjecError();
    EXPECT_EQ(result.RecordCount(), 250);
    EXPECT_EQ(ResultKeys().size(), 250u);
    EXPECT_EQ(maxConcurrent.load(), 1);  // the list's lock serialises completions
    // Items counts from 0 and thread numbers from 1.
    EXPECT_EQ(list.Items(2).DataOut[2].AsString(), "hilo 3");
    EXPECT_GT(list.TiempEjecFina(), 0);
    EXPECT_GE(list.TiempoEjecucion(), 0);
}

TEST_F(ProcThreadRunTest, ACallThatErrsEndsOnlyItsThread)
{
    poisoned = 120;  // in the second slice of 84
    Run(250, 4, 100);
    ASSERT_TRUE(list.ErrorEnEjecucion());
    EXPECT_EQ(list.Items(1).EjecResult(), 1);
    EXPECT_EQ(list.Items(1).EjecError(), "Falla provocada en el hilo 2");
    const auto errors = list.ErroresEjecucion();
    EXPECT_EQ(errors, std::vector<std::string>{"Falla provocada en el hilo 2"});
    // Reading the errors does not use them up: a second call gives the same list.
    EXPECT_EQ(list.ErroresEjecucion(), errors);
    // The second slice holds contracts 85 to 168 and is lost whole, leaving 166 rows.
    EXPECT_EQ(result.RecordCount(), 250 - 84);
    EXPECT_EQ(ResultKeys().size(), 250u - 84u);
}

TEST_F(ProcThreadRunTest, APoolOfThreadsTakesTheSlicesInTurn)
{
    list.TramosPorHilo = 4;
    Run(2000, 2, 100);
    // Two threads times four slices make 8, of about 250 contracts each; the limit of 100 would
    // have asked for 20.
    ASSERT_EQ(list.Count(), 8);
    EXPECT_FALSE(list.ErrorEnEjecucion());
    // Never more than the pool; fewer when a loaded machine lets one worker take every slice.
    EXPECT_GE(mostRunning.load(), 1);
    EXPECT_LE(mostRunning.load(), 2);
    EXPECT_EQ(result.RecordCount(), 2000);
    EXPECT_EQ(ResultKeys().size(), 2000u);
    // Answers stay with their slice, not with the worker that happened to run it, so eight numbers
    // come back from at most two workers.
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Items(i).DataOut[2].AsString(), "hilo " + std::to_string(i + 1));
}

// The workers' rights are the caller's session's: whatever ends it, or takes
// the user or the company away, refuses every slice.
enum class SessionEnd { ProgramExit, UserBlocked, CompanyTakenAway, CallerNeverLoggedIn };

class SessionEndTest : public ProcThreadRunTest, public testing::WithParamInterface<SessionEnd> {
protected:
    // Must run after the login in SetUp and before Run. The exit goes through the caller's own
    // connection, while the block and the lost company are written straight to the database, so
    // the server has to notice them when a slice calls.
    void End()
    {
        switch (GetParam()) {
        case SessionEnd::ProgramExit: {
            std::vector<Variant> args{Variant("NMQOLBA")};
            cli.AppServer().Call("ActualizarSalidas", args);
            break;
        }
        case SessionEnd::UserBlocked: context->Db().Execute("UPDATE GN_USUAR SET IND_BLOQ = 'S'", {}); break;
        case SessionEnd::CompanyTakenAway: context->Db().Execute("DELETE FROM GN_USEMP", {}); break;
        // SetUp did log in; closing the connection leaves the workers with a caller that has no
        // open session.
        case SessionEnd::CallerNeverLoggedIn: cli.Close(); break;
        }
    }
};

TEST_P(SessionEndTest, RefusesEverySlice)
{
    End();
    Run(150, 4, 100);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.ErrorEnEjecucion());
    // The closed connection is reported with a text of its own; the other three cases share one
    // refusal.
    const std::string expected = GetParam() == SessionEnd::CallerNeverLoggedIn
                                     ? "Error al iniciar sesión: la conexión del llamador no tiene una sesión abierta"
                                     : "Sesión inválida o vencida";
    for (const std::string& error : list.ErroresEjecucion())
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    // The loop above would pass on an empty list, so the count makes sure both slices were
    // refused.
    EXPECT_EQ(list.ErroresEjecucion().size(), 2u);
    EXPECT_FALSE(result.Active());
    // The caller's row is still there after each kind of end, and refused workers add none.
    EXPECT_EQ(Sessions(), 1);
}

std::string EndName(const testing::TestParamInfo<SessionEnd>& row)
{
    // Indexed by the enumerator's value, so the names must keep the order of SessionEnd.
    constexpr const char* kNames[] = {"ProgramExit", "UserBlocked", "CompanyTakenAway", "CallerNeverLoggedIn"};
    return kNames[static_cast<int>(row.param)];
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndTest,
                         testing::Values(SessionEnd::ProgramExit, SessionEnd::UserBlocked,
                                         SessionEnd::CompanyTakenAway, SessionEnd::CallerNeverLoggedIn),
                         EndName);

TEST_F(ProcThreadRunTest, NoPopulationStartsOneThreadWithoutFilter)
{
    // GenerarFiltrosQBE is skipped on purpose: the list makes its single thread by itself.
    list.IniciarEjecucion();
    while (list.EnEjecucion(5)) {
    }
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).QBESqlFilter, "");
    EXPECT_EQ(list.Items(0).EjecResult(), 0) << list.Items(0).EjecError();
}

TEST_F(ProcThreadRunTest, AServerThatDiesMidRunKeepsWhatArrived)
{
    server::HttpRpcServer::Options options;
    // Port 0 lets the system pick a free one; Listen returns the number that ParSrv needs.
    options.port = 0;
    options.threads = 2;
    options.stopGrace = std::chrono::milliseconds(200);
    options.log = [](const std::string&) {};
    // Serves the same dispatcher, so the session opened in process is valid over HTTP too. The
    // hook below holds a reference to this local, which is sound because Run waits for the threads
    // before the test ends.
    server::HttpRpcServer http(*dispatcher, options);
    list.ParSrv = "127.0.0.1:" + std::to_string(http.Listen());
    // Thread 2 stops the server after its login, before its own call.
    list.BeforeExecTh = [&http](lib::TVProcThread& thread) {
        if (thread.ThreadIdx == 2)
            http.Stop();
    };
    Run(250, 4, 100);
    ASSERT_TRUE(list.ErrorEnEjecucion());
    EXPECT_EQ(list.Items(1).EjecResult(), 1);
    EXPECT_NE(list.Items(1).EjecError().find("Error al llamar la función remota 'ExecUThProcFunc'"), std::string::npos)
        << list.Items(1).EjecError();
    // Threads 1 and 3 race against the stop, so the expected total is added up from those that
    // succeeded: 84 + 82 = 166 if both got through, 0 if neither did.
    int arrived = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const lib::TVProcThread& thread = list.Items(i);
        if (thread.EjecResult() == 0)
            arrived += i == 2 ? 82 : 84;
        else
            EXPECT_FALSE(thread.EjecError().empty());
    }
    // When no thread got through, nothing ever created the result dataset.
    EXPECT_EQ(result.Active() ? result.RecordCount() : 0, arrived);
    if (result.Active()) {
        EXPECT_EQ(ResultKeys().size(), static_cast<std::size_t>(arrived));
    }
}

TEST(ProcThreadPaquetes, APacketTextNamingAFileNeverTouchesIt)
{
    const std::string path = std::filesystem::temp_directory_path() / "varuno-paquete-usuario.xml";
    plat::TClientDataSet source;
    source.AddField("A", plat::ftInteger);
    source.CreateDataSet();
    { std::ofstream(path) << plat::SaveDataPacket(source); }
    plat::TClientDataSet target;
    // The file holds a valid packet, so a loader that opened it would succeed; the throw shows
    // that the path was read as packet text.
    EXPECT_THROW(lib::CargarPaqueteCds(target, path), plat::EDatabaseError);
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);

    source.Append();
    source.FieldByName("A").SetAsVariant(Variant(4));
    source.Post();
    // Blanks before the packet are accepted.
    lib::CargarPaqueteCds(target, "  " + plat::SaveDataPacket(source));
    EXPECT_EQ(target.RecordCount(), 1);
    // Empty text must clear the row loaded just before, whether the dataset ends up closed or open
    // without rows.
    lib::CargarPaqueteCds(target, "");
    EXPECT_EQ(target.Active() ? target.RecordCount() : 0, 0);
}

}  // namespace
