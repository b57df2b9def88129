#pragma once
// The general library's server tests: an application server on a small
// seeded database of its own (a temporary SQLite file, or a private
// PostgreSQL schema when VARUNO_TEST_PG names a server), reached by an
// SDCOMConnection through the in-process channel and logged in as DEMO of
// company 1, program NMQOLBA.

#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace gnlibtest {

enum class Motor { Sqlite, PostgreSql };

inline std::string NombreMotor(const testing::TestParamInfo<Motor>& info)
{
    return info.param == Motor::Sqlite ? "Sqlite" : "PostgreSql";
}

inline std::string UriPg()
{
    const char* uri = std::getenv("VARUNO_TEST_PG");
    return uri ? uri : "";
}

class GnLibreServerTest : public testing::TestWithParam<Motor> {
protected:
    void SetUp() override
    {
        std::string carpeta = (std::filesystem::temp_directory_path() / "varuno-gnlib-XXXXXX").string();
        ASSERT_NE(mkdtemp(carpeta.data()), nullptr);
        folder = carpeta;
        if (GetParam() == Motor::Sqlite) {
            uri = "sqlite:" + folder + "/prueba.db";
        } else {
            if (UriPg().empty())
                GTEST_SKIP() << "PostgreSQL sin configurar: exporte VARUNO_TEST_PG";
            static std::atomic<int> contador{0};
            schema = "gnlib_" + std::to_string(getpid()) + "_" + std::to_string(++contador);
            auto admin = server::OpenDatabase(UriPg());
            admin->Execute("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
            admin->Execute("CREATE SCHEMA " + schema);
            uri = UriPg() + (UriPg().find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
        }
        db = server::OpenDatabase(uri);
        server::SeedOptions options;
        options.contracts = seedContracts;
        options.months = seedMonths;
        options.user = "DEMO";
        options.passwordHash = server::HashPassword("clave-demo");
        server::SeedDatabase(*db, options);
        settings.dbUri = uri;
        settings.mailboxKeyFile = folder + "/buzon.key";
        app = std::make_unique<server::AppServer>(settings);
        registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                          [this](const data::ConnectionTarget&) -> std::unique_ptr<data::RpcChannel> {
                              return std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
                          });
        conexion = NuevaConexion();
    }

    void TearDown() override
    {
        conexion.reset();
        app.reset();
        db.reset();
        if (!schema.empty()) {
            try {
                server::OpenDatabase(UriPg())->Execute("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
            } catch (...) {
            }
        }
        std::error_code ignorado;
        std::filesystem::remove_all(folder, ignorado);
    }

    // A connection of its own, logged in to `empresa` (the user must be allowed to use it).
    std::unique_ptr<data::SDCOMConnection> NuevaConexion(int32_t empresa = 1)
    {
        auto c = std::make_unique<data::SDCOMConnection>("DCOMCnction", registry);
        c->SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        std::vector<plat::Variant> args = {
            plat::VarArrayOf({plat::Variant("ALIAS"), plat::Variant("DEMO"), plat::Variant("clave-demo"),
                              plat::Variant("D"), plat::Variant(empresa), plat::Variant("NMQOLBA"),
                              plat::Variant("10.0.0.7"), plat::Variant("DCOM")}),
            plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
        const int32_t resultado = c->AppServer().Call("ProgramLogin", args).AsInteger();
        EXPECT_EQ(resultado, 0) << args[2].ToText();
        return c;
    }

    bool IsSqlite() const { return GetParam() == Motor::Sqlite; }

    // The seeded company's size; a derived fixture may change them in its constructor.
    int seedContracts = 5;
    int seedMonths = 1;
    // The server's settings; SetUp fills in the database and the mailbox key.
    server::ServerSettings settings;
    std::string folder, uri, schema;
    std::unique_ptr<server::DbConnection> db;
    std::unique_ptr<server::AppServer> app;
    data::ServerRegistry registry;
    std::unique_ptr<data::SDCOMConnection> conexion;
};

}  // namespace gnlibtest
