#pragma once
// The in-process application server: with no computer name, both server
// classes of the module (the classic one, and the alternative one's relay
// when Set_Appserver names no host) reach one AppServer in this process,
// over the embedded database. That database is
//   $VARUNO_EMBEDDED_DB (a "sqlite:" or "postgresql://" URI, or a file path)
//   or sqlite:<user data folder>/varuno.db
// and is created and seeded with the demo company on first use, the demo
// user's password resolved as SeedPassword says (generated into the demo
// settings file when none is given).
//
// The server starts at the first in-process connection, not at
// registration, and lives until the process ends. A failure to open or
// seed raises at that connection (EDatabaseError or the seed's error), and
// the next connection tries again.

#include "data/ServerRegistry.h"

#include <string>

namespace server {

class AppServer;

// Installs the in-process factory for both ProgIDs; called once at start
// by the module and the batch command. Idempotent.
void RegisterEmbeddedServer(data::ServerRegistry& registry = data::ServerRegistry::Default());

std::string EmbeddedDatabaseUri();

// Creates the schema and seeds the demo company, its history up to the
// current month, when the database has no user yet; an existing database
// is left as it is. True when it seeded.
bool PrepareEmbeddedDatabase(const std::string& uri);

// The process-wide server over EmbeddedDatabaseUri(), started on first use.
AppServer& EmbeddedAppServer();

}  // namespace server
