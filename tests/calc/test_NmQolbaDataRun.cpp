// The data run against an in-process application server on a seeded
// SQLite database: every population contract comes back once, whatever the
// thread count, and thread failures end in the message, not in a throw.

#include "tests/calc/SesionDemo.h"

#include "calc/NmQolbaDataRun.h"
#include "calc/NmQolbaLayouts.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

using plat::Variant;

namespace {

// Contracts seeded, not contracts in the population. The thread test needs 201 to 300 of them to
// reach the population, so that slices of 100 make exactly three and a request for four threads
// finds one slice too few.
constexpr int kContratos = 250;

// One seeded database for the whole suite: seeding is the slow part.
class DataRunTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the trailing X's in place, so the template has to live in a writable
        // string and is copied to the static folder after the call has succeeded.
        std::string carpeta = (std::filesystem::temp_directory_path() / "varuno-datarun-XXXXXX").string();
        ASSERT_NE(mkdtemp(carpeta.data()), nullptr);
        folder = carpeta;
        settings.dbUri = "sqlite:" + folder + "/datos.db";
        settings.mailboxKeyFile = folder + "/buzon.key";
        auto db = server::OpenDatabase(settings.dbUri);
        server::SeedOptions options;
        options.contracts = kContratos;
        options.months = 2;
        options.user = "DEMO";
        options.passwordHash = server::HashPassword("clave-demo");
        server::SeedDatabase(*db, options);
    }
    static void TearDownTestSuite()
    {
        // Passing an error code selects the overload that does not throw on a file system error.
        // The code is then dropped, so a folder that cannot be deleted does not turn a passed
        // suite into a failed one.
        std::error_code ignorado;
        std::filesystem::remove_all(folder, ignorado);
    }

    void SetUp() override
    {
        app = std::make_unique<server::AppServer>(settings);
        // The factory runs when a connection asks for a channel, not here, and reads app at that
        // moment. The server must therefore exist before the first call made through conexion.
        registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                          [this](const data::ConnectionTarget&) -> std::unique_ptr<data::RpcChannel> {
                              return std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
                          });
        conexion = std::make_unique<data::SDCOMConnection>("DCOMCnction", registry);
        conexion->SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        // A fatal assertion inside a helper returns from the helper alone. This wrapper makes
        // SetUp return as well, so the population is not opened on top of a failed login.
        ASSERT_NO_FATAL_FAILURE(qolbatest::LogInDemo(*conexion, registry, sesion));

        // The two result layouts are defined here and not in Correr, because defining a layout
        // twice on one dataset raises a duplicate name and some tests run more than once.
        NmQolbaLayouts::DefinirCdsQolbe(qolbe);
        NmQolbaLayouts::DefinirCdsDetProto(detProto);
        poblacion.RemoteServer = conexion.get();
        NmQolbaLayouts::DefinePopulation(poblacion, " AND B.COD_EMPR = 1");
        poblacion.Open();
    }

    // Runs over the fixture's population with the given thread count written into the shared
    // session. The period ends on 30 June 2026 and starts on 1 May, or on date zero for type 'P'.
    // The rows end up in qolbe and detProto, where the tests read them after the call.
    NmQolbaDataRun::Outcome Correr(uint8_t hilos, char tipo = 'N')
    {
        sesion.Threads = hilos;
        NmQolbaDataRun run(*conexion, sesion, poblacion, {qolbe, detProto});
        const plat::TDateTime inicio = tipo == 'P' ? 0 : plat::EncodeDate(2026, 5, 1);
        return run.Run(inicio, plat::EncodeDate(2026, 6, 30), tipo);
    }

    // The employee is part of the key, so one contract number held by two employees stays two
    // keys. Population, result and detail rows are keyed by this same function, which makes their
    // keys comparable.
    static std::string Clave(plat::TClientDataSet& ds)
    {
        return ds.FieldByName("COD_EMPL").AsVariant().ToText() + "/" + ds.FieldByName("NRO_CONT").AsString();
    }

    // Every row as text, keyed by contract: compares runs value for value.
    static std::multimap<std::string, std::string> Filas(plat::TClientDataSet& ds)
    {
        // A plain map would hide a contract that came back twice. Rows with equal keys keep the
        // order in which they were inserted, so comparing two of these maps also compares the
        // order of the rows within a contract.
        std::multimap<std::string, std::string> filas;
        // A dataset that was never filled counts as having no rows, which lets a test fail on its
        // size check and not on First.
        if (!ds.Active())
            return filas;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            std::string fila;
            for (int i = 0; i < ds.FieldCount(); ++i)
                fila += ds.Fields(i).AsVariant().ToText() + "|";
            filas.emplace(Clave(ds), fila);
        }
        return filas;
    }

    inline static std::string folder;
    inline static server::ServerSettings settings;
    // Members are destroyed from the last to the first: the datasets go before conexion, to which
    // poblacion keeps a raw pointer, and conexion goes before the server that answers it. Keep
    // this order.
    std::unique_ptr<server::AppServer> app;
    data::ServerRegistry registry;
    std::unique_ptr<data::SDCOMConnection> conexion;
    NmQolbaDataRun::Session sesion;
    data::SClientDataSet poblacion{"QryNmContr"};
    plat::TClientDataSet qolbe{"cdsQolbe"}, detProto{"cdsDetProto"};
};

TEST_F(DataRunTest, EveryContractOnceAndTheSameRowsWithOneTwoAndFourThreads)
{
    std::set<std::string> contratos;
    for (poblacion.First(); !poblacion.Eof(); poblacion.Next())
        contratos.insert(Clave(poblacion));
    ASSERT_GT(contratos.size(), 200u);  // more than two slices of 100

    std::multimap<std::string, std::string> primeras, primerDetalle;
    for (const uint8_t hilos : {uint8_t{1}, uint8_t{2}, uint8_t{4}}) {
        SCOPED_TRACE(std::to_string(hilos) + " hilos");
        const NmQolbaDataRun::Outcome r = Correr(hilos);
        EXPECT_FALSE(r.WithErrors) << r.Message;
        // rfind with position 0 is a prefix test. The elapsed time that follows differs from run
        // to run and is not compared.
        EXPECT_EQ(r.Message.rfind("Terminado exitosamente!\nTiempo total de proceso: ", 0), 0u) << r.Message;
        // Threads are capped by the slices there are: 1 gives 1, 2 gives 2, and 4 gives 3.
        EXPECT_EQ(r.Threads, hilos == 4 ? 3 : hilos);
        EXPECT_EQ(r.Slices, 3);
        EXPECT_EQ(r.DebugLines.size(), static_cast<std::size_t>(r.Slices));

        const auto filas = Filas(qolbe);
        std::set<std::string> claves;
        for (const auto& [clave, fila] : filas)
            claves.insert(clave);
        // Both checks are needed. Equal key sets alone would allow a contract with two rows, and
        // equal counts alone would allow one contract to be missing while another is doubled.
        EXPECT_EQ(filas.size(), contratos.size());
        EXPECT_EQ(claves, contratos);

        const auto detalle = Filas(detProto);
        EXPECT_FALSE(detalle.empty());
        for (const auto& [clave, fila] : detalle)
            EXPECT_TRUE(contratos.count(clave)) << clave;
        // The single-threaded run comes first in the list and serves as the reference for the
        // other two.
        if (hilos == 1) {
            primeras = filas;
            primerDetalle = detalle;
        } else {
            EXPECT_EQ(filas, primeras);
            EXPECT_EQ(detalle, primerDetalle);
        }
    }
}

TEST_F(DataRunTest, BonusRunFromDateZeroFinishesWithoutErrors)
{
    const NmQolbaDataRun::Outcome r = Correr(2, 'P');
    EXPECT_FALSE(r.WithErrors) << r.Message;
    EXPECT_EQ(qolbe.RecordCount(), poblacion.RecordCount());
}

TEST_F(DataRunTest, AnEndedSessionEndsInTheMessageWithoutRows)
{
    // The server is told that the program leaves, while sesion still holds the identifier from the
    // login. The workers started afterwards present that stale identifier.
    std::vector<Variant> salida{Variant("VNMQOLBA")};
    conexion->AppServer().Call("ActualizarSalidas", salida);
    const NmQolbaDataRun::Outcome r = Correr(4);
    EXPECT_TRUE(r.WithErrors);
    EXPECT_EQ(r.Message.rfind("Terminado con errores o advertencias!\n", 0), 0u) << r.Message;
    EXPECT_NE(r.Message.find("Sesión inválida o vencida"), std::string::npos) << r.Message;
    EXPECT_NE(r.Message.find("\nTiempo total de proceso: "), std::string::npos);
    // Four threads are asked for but three slices exist, so three errors are collected.
    EXPECT_EQ(r.Errors.size(), 3u);
    EXPECT_EQ(qolbe.RecordCount(), 0);
}

TEST_F(DataRunTest, ASecondRunReplacesTheRowsOfTheFirst)
{
    Correr(2);
    const int filas = qolbe.RecordCount();
    const int detalle = detProto.RecordCount();
    // The thread count changes between the runs, so the rows arrive by another split. Had they
    // been added to the earlier ones, both counts would have doubled.
    Correr(4);
    EXPECT_EQ(qolbe.RecordCount(), filas);
    EXPECT_EQ(detProto.RecordCount(), detalle);
}

}  // namespace

namespace {

// The workers' session is read from what the login sent and answered; the
// company and server are the session's now, the threads those asked for.
TEST(DataRunSession, FromTheLoginsRequestAndAnswer)
{
    const data::LoginRequest sent{"ALIAS", "DEMO", "clave", "D", 1, "VNMQOLBA", "10.0.0.7", "DCOM"};
    data::LoginAnswer answer;
    answer.sessionId = 42;
    answer.threads = 6;
    // The request was sent for company 1 and the call passes 2. The expected 2 below shows that
    // the argument wins over the request.
    const NmQolbaDataRun::Session s = NmQolbaDataRun::Session::FromLogin(sent, answer, 2, "host:8211");
    EXPECT_EQ(s.SessionId, 42);
    EXPECT_EQ(s.CodigoEmpresa, 2);
    EXPECT_EQ(s.ClientDirIP, "10.0.0.7");
    EXPECT_EQ(s.CodProg, "VNMQOLBA");
    EXPECT_EQ(s.AliasConn, "ALIAS");
    EXPECT_EQ(s.UserName, "DEMO");
    EXPECT_EQ(s.TipoUsuario, "D");
    EXPECT_EQ(s.ParSrv, "host:8211");
    EXPECT_EQ(s.Protocolo, "DCOM");
    EXPECT_EQ(s.Threads, 6);
    EXPECT_EQ(s.Registry, nullptr);

    // An asked count of 0 means none was asked for, and the answered one is used: 6 and 3 give 3.
    // The result is cut to a byte: 300 leaves 300 - 256 = 44, -2 wraps to 254, and 256 leaves 0,
    // which is raised to 1.
    struct Caso {
        int16_t answered;
        int asked;
        int threads;
    };
    // The list counts in a byte: a count that leaves none there runs one thread.
    for (const Caso c : {Caso{6, 3, 3}, Caso{0, 0, 1}, Caso{300, 0, 44}, Caso{256, 0, 1}, Caso{-2, 0, 254},
                         Caso{0, 255, 255}}) {
        SCOPED_TRACE(std::to_string(c.answered) + " answered, " + std::to_string(c.asked) + " asked");
        answer.threads = c.answered;
        EXPECT_EQ(NmQolbaDataRun::Session::FromLogin(sent, answer, 1, "", c.asked).Threads, c.threads);
    }
}

}  // namespace
