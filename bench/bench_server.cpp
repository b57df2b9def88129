// The population (DtsPNmContr with the report's population statement) of
// 20,000 seeded contracts on SQLite, fetched with AS_GetRecords after a
// login through the in-process channel and over HTTP on loopback, in the
// same run. Goal: HTTP within 1.5x of in-process. Then eight sessions, each
// on its own thread and connection, logging in and fetching the population
// at once: calls per second and the slowest call. Also the cost of the
// session check that every call but the login pays.
//
// The first argument changes the contract count; the temporary database
// is removed at the end.

#include "data/LoginReply.h"
#include "data/PopulationStatement.h"
#include "data/SDCOMConnection.h"
#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/rpc/HttpRpcServer.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using plat::Variant;

namespace {

const char* kPassword = "clave-del-banco-de-pruebas";
constexpr int kSessions = 8;

const std::string kPopulation = data::PopulationStatement::Text() + " AND B.COD_EMPR = 1";

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void login(data::SDCOMConnection& connection)
{
    data::LoginReply::Send(connection, {"BANCO", "DEMO", kPassword, "D", 1, "VNMQOLBA", "127.0.0.1", "DCOM"});
}

std::size_t fetchPopulation(data::SDCOMConnection& connection)
{
    std::vector<Variant> args{"DtsPNmContr", int32_t{-1}, int32_t{0}, int32_t{0}, kPopulation,
                              Variant(std::vector<Variant>{}), Variant()};
    return connection.AppServer().Call("AS_GetRecords", args).AsString().size();
}

struct Fixture {
    std::filesystem::path folder;
    std::unique_ptr<server::AppServer> app;
    std::unique_ptr<server::HttpRpcServer> http;
    data::ServerRegistry registry;
    int port = 0;

    explicit Fixture(int contracts)
    {
        folder = std::filesystem::temp_directory_path() / ("varuno-bench-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string uri = "sqlite:" + (folder / "banco.db").string();
        {
            std::unique_ptr<server::DbConnection> db = server::OpenDatabase(uri);
            server::SeedOptions options;
            options.contracts = contracts;
            options.months = 1;  // the population reads no payroll history
            options.passwordHash = server::HashPassword(kPassword);
            server::SeedDatabase(*db, options);
        }
        server::ServerSettings settings;
        settings.dbUri = uri;
        app = std::make_unique<server::AppServer>(settings);
        server::HttpRpcServer::Options options;
        options.port = 0;
        http = std::make_unique<server::HttpRpcServer>(app->Dispatcher(), options);
        port = http->Listen();
        const server::RpcDispatcher& dispatcher = app->Dispatcher();
        registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                          [&dispatcher](const data::ConnectionTarget&) {
                              return std::make_unique<server::InProcessRpcChannel>(dispatcher);
                          });
    }
    ~Fixture()
    {
        http.reset();
        app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::unique_ptr<data::SDCOMConnection> connect(bool overHttp)
    {
        auto connection = std::make_unique<data::SDCOMConnection>("DCOMBanco", registry);
        connection->SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        if (overHttp)
            connection->SetComputerName("127.0.0.1:" + std::to_string(port));
        return connection;
    }
};

// Best of `runs` alternating calls, so that both transports see the same machine state.
void compareTransports(Fixture& fixture)
{
    auto inProcess = fixture.connect(false);
    auto overHttp = fixture.connect(true);
    login(*inProcess);
    login(*overHttp);
    const std::size_t bytes = fetchPopulation(*inProcess);
    if (fetchPopulation(*overHttp) != bytes)
        throw std::runtime_error("the packets differ between transports");
    double bestInProcess = 1e9;
    double bestHttp = 1e9;
    for (int i = 0; i < 10; ++i) {
        bestInProcess = std::min(bestInProcess, seconds([&] { fetchPopulation(*inProcess); }));
        bestHttp = std::min(bestHttp, seconds([&] { fetchPopulation(*overHttp); }));
    }
    std::printf("  population packet %.1f MB; best of 10\n", static_cast<double>(bytes) / 1e6);
    std::printf("  in-process %7.2f ms   HTTP %7.2f ms   ratio %.2fx (goal <= 1.50x)\n", bestInProcess * 1e3,
                bestHttp * 1e3, bestHttp / bestInProcess);
}

// Every session: its own connection over HTTP, a login and one fetch.
void concurrentSessions(Fixture& fixture, int rounds)
{
    std::vector<double> slowest(kSessions, 0.0);
    std::vector<std::string> failures(kSessions);
    std::vector<std::thread> threads;
    const double wall = seconds([&] {
        for (int s = 0; s < kSessions; ++s) {
            threads.emplace_back([&, s] {
                try {
                    for (int r = 0; r < rounds; ++r) {
                        auto connection = fixture.connect(true);
                        slowest[s] = std::max(slowest[s], seconds([&] { login(*connection); }));
                        slowest[s] = std::max(slowest[s], seconds([&] { fetchPopulation(*connection); }));
                    }
                } catch (const std::exception& e) {
                    failures[s] = e.what();
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
    });
    for (const std::string& f : failures) {
        if (!f.empty())
            throw std::runtime_error(f);
    }
    const int calls = kSessions * rounds * 2;
    std::printf("  %d sessions x %d rounds (login + population): %d calls in %.2f s, %.1f calls/s, slowest %.1f ms\n",
                kSessions, rounds, calls, wall, calls / wall, *std::max_element(slowest.begin(), slowest.end()) * 1e3);
}

// What the session check adds to every call: a call that does nothing
// once its session is found, against a public one called without a token,
// which looks none up.
void sessionCheck(Fixture& fixture)
{
    auto loggedIn = fixture.connect(false);
    login(*loggedIn);
    auto anonymous = fixture.connect(false);
    constexpr int kCalls = 5000;
    const auto perCall = [&](data::SDCOMConnection& connection, const char* method, std::vector<Variant> args) {
        double best = 1e9;
        for (int round = 0; round < 3; ++round)
            best = std::min(best, seconds([&] {
                for (int i = 0; i < kCalls; ++i) {
                    std::vector<Variant> copy = args;
                    connection.AppServer().Call(method, copy);
                }
            }));
        return best / kCalls * 1e6;
    };
    const double checked = perCall(*loggedIn, "BuscarFechaServidor", {});
    const double open = perCall(*anonymous, "Set_Appserver", {Variant("HTTP"), Variant("x")});
    std::printf("  session check: %.1f us per call (BuscarFechaServidor %.1f us, Set_Appserver %.1f us)\n",
                checked - open, checked, open);
}

}  // namespace

int main(int argc, char** argv)
{
    const int contracts = argc > 1 ? std::atoi(argv[1]) : 20000;
    try {
        std::printf("server: %d contracts seeded on SQLite\n", contracts);
        Fixture fixture(contracts);
        compareTransports(fixture);
        sessionCheck(fixture);
        concurrentSessions(fixture, 3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
