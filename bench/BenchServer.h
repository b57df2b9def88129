/*
 * Builds a seeded database, starts the server on it in this process and logs in, all in one
 * constructor whose order matters. The data is written before the server is created, and the
 * channel factory is registered before the connection is named and the login sent. The login
 * request and its answer are kept, so that a data run can open its session from the same login.
 */
#pragma once

// What the whole-run benchmarks share: a company seeded
// into a temporary SQLite file behind an in-process server, logged in as
// DEMO. The folder is removed at the end.

#include "BenchClock.h"

#include "calc/NmQolbaDataRun.h"
#include "data/LoginReply.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include "platform/Variant.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

inline constexpr const char* kPassword = "clave-del-banco-de-pruebas";
inline constexpr int kMonths = 6;

struct SeededServer {
    std::filesystem::path folder;
    std::string dbPath;
    server::ServerSettings settings;
    std::unique_ptr<server::AppServer> app;
    data::ServerRegistry registry;
    std::unique_ptr<data::SDCOMConnection> connection;
    data::LoginRequest sent;
    data::LoginAnswer answer;

    SeededServer(int contracts, const std::string& name)
    {
        // The process id keeps two simultaneous runs of one benchmark in separate folders.
        folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        dbPath = (folder / "banco.db").string();
        settings.dbUri = "sqlite:" + dbPath;
        settings.mailboxKeyFile = (folder / "buzon.key").string();
        const double seeding = seconds([&] {
            // The handle lives only inside this lambda: it is destroyed before AppServer is built
            // on the same URI, and that closing counts in the printed seeding time.
            std::unique_ptr<server::DbConnection> db = server::OpenDatabase(settings.dbUri);
            server::SeedOptions options;
            options.contracts = contracts;
            options.months = kMonths;
            options.passwordHash = server::HashPassword(kPassword);
            server::SeedDatabase(*db, options);
        });
        std::printf("seed: %d contracts, %d months: %.2f s\n", contracts, kMonths, seeding);
        app = std::make_unique<server::AppServer>(settings);
        // The factory reads app when a channel is requested, so app must be alive for as long as
        // connections may open channels.
        registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                          [this](const data::ConnectionTarget&) -> std::unique_ptr<data::RpcChannel> {
                              return std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
                          });
        connection = std::make_unique<data::SDCOMConnection>("DCOMCnction", registry);
        connection->SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        const data::LoginRequest request{"BANCO", "DEMO", kPassword, "D", 1, "VNMQOLBA", "127.0.0.1", "DCOM"};
        sent = request;
        answer = data::LoginReply::Send(*connection, request).answer;
    }
    // The data run's session on this server's login.
    NmQolbaDataRun::Session RunSession(uint8_t threads) const
    {
        NmQolbaDataRun::Session s = NmQolbaDataRun::Session::FromLogin(sent, answer, 1, "", threads);
        // A pointer to this object's registry: the session must not outlive the fixture.
        s.Registry = &registry;
        return s;
    }

    // The channel factory holds this object's address, so it must stay where it was built.
    // Deleting the copies also leaves it without moves.
    SeededServer(const SeededServer&) = delete;
    SeededServer& operator=(const SeededServer&) = delete;
    ~SeededServer()
    {
        // Users go before what they use: the connection, then the server its channels call, then
        // the files. The error code keeps a failed removal from throwing out of the destructor.
        connection.reset();
        app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace bench
