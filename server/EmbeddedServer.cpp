/*
 * Runs an application server inside the calling process. Registration only installs a connect
 * function; the first connection resolves the database URI, prepares schema and demo data, and
 * builds the AppServer that later connections share. One mutex guards that start, and the server
 * is kept in a function-local static.
 */
#include "server/EmbeddedServer.h"

#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/db/Schema.h"
#include "server/seed/Seed.h"
#include "server/seed/SeedPassword.h"

#include "platform/DateTime.h"
#include "platform/UserFolders.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace server {

namespace {

// The prefixes are case-sensitive; other text is taken as a file path, so /tmp/demo.db becomes
// sqlite:/tmp/demo.db.
bool isUri(const std::string& text)
{
    return text.starts_with("sqlite:") || text.starts_with("postgresql://") || text.starts_with("postgres://");
}

// A missing table counts as no user, so this can be asked of a database without a schema.
bool hasUser(DbConnection& db)
{
    if (!db.TableExists("GN_USUAR"))
        return false;
    const plat::Variant count = db.QueryValue("SELECT COUNT(*) FROM GN_USUAR");
    return !count.IsEmptyOrNull() && count.AsInt64() > 0;
}

struct Embedded {
    std::mutex mutex;
    std::unique_ptr<AppServer> server;
};

Embedded& embedded()
{
    static Embedded instance;
    return instance;
}

std::unique_ptr<data::RpcChannel> connectInProcess(const data::ConnectionTarget&)
{
    return std::make_unique<InProcessRpcChannel>(EmbeddedAppServer().Dispatcher());
}

}  // namespace

void RegisterEmbeddedServer(data::ServerRegistry& registry)
{
    // The alternative server keeps its relay, which forwards to the classic one here.
    registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId, connectInProcess);
}

std::string EmbeddedDatabaseUri()
{
    // A variable set to an empty value counts as unset.
    if (const char* configured = std::getenv("VARUNO_EMBEDDED_DB"); configured && *configured) {
        const std::string text = configured;
        return isUri(text) ? text : "sqlite:" + text;
    }
    const std::string folder = plat::UserDataDir();
    plat::ForceDirectories(folder, plat::FolderAccess::OwnerOnly);
    return "sqlite:" + folder + "/varuno.db";
}

// Uses a connection of its own, closed on return, before the AppServer opens the database.
bool PrepareEmbeddedDatabase(const std::string& uri)
{
    std::unique_ptr<DbConnection> db = OpenDatabase(uri);
    // Also on a database seeded before: tables added since must exist.
    CreateSchema(*db);
    if (hasUser(*db))
        return false;
    SeedOptions options;
    options.endDate = DemoEndDate(plat::Now());
    const SeedPassword password = ResolveSeedPassword({}, options.user, db->Uri());
    options.passwordHash = HashPassword(password.password);
    SeedDatabase(*db, options);
    return true;
}

AppServer& EmbeddedAppServer()
{
    Embedded& e = embedded();
    // Held through the whole start, so simultaneous first callers wait and get the same server
    // instead of seeding twice.
    std::lock_guard lock(e.mutex);
    if (!e.server) {
        const std::string uri = EmbeddedDatabaseUri();
        PrepareEmbeddedDatabase(uri);
        ServerSettings settings;
        settings.dbUri = uri;
        // Assigned last, so a failure above leaves the pointer null. Once it is set, later changes
        // to the environment variable have no effect.
        e.server = std::make_unique<AppServer>(std::move(settings));
    }
    return *e.server;
}

}  // namespace server
