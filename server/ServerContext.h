#pragma once
// The state one application server instance shares between its request
// threads: settings and one database connection per thread. Instances are
// stateless beyond this: sessions, logs and registrations live in the
// database, so several instances may share one PostgreSQL database.
//
// Thread-safe. Db() hands the calling thread its own connection, opened on
// first use and closed when the thread ends; a connection the backend knows
// is lost is opened again, and DropDb() forces that, so the server recovers
// when the database returns.

#include "server/db/DbConnection.h"
#include "server/ServerSettings.h"

#include <memory>

namespace server {

class ServerContext {
public:
    explicit ServerContext(ServerSettings settings);
    ~ServerContext();
    ServerContext(const ServerContext&) = delete;
    ServerContext& operator=(const ServerContext&) = delete;

    const ServerSettings& Settings() const { return settings_; }

    // The calling thread's connection (statement time limit and the
    // session's short date format applied). Raises EDatabaseError when the
    // database cannot be reached.
    DbConnection& Db();
    void DropDb();

private:
    struct ThreadConnections;
    ServerSettings settings_;
    std::unique_ptr<ThreadConnections> connections_;
};

}  // namespace server
