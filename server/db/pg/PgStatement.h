#pragma once
// A statement prepared on the server by PgConnection. Rows stream one at a
// time (single-row mode); when the connection is needed for something else
// meanwhile, the rest of the result is read into memory (ReleaseWire). A
// read-only statement runs inside its own read-only transaction, or a
// savepoint of the caller's, undone when its rows have been read.

#include "server/db/pg/PgConnection.h"

#include <memory>
#include <string>
#include <vector>

struct pg_result;

namespace server {

// `description` is the server's description of the prepared statement
// `name`, whose deallocation the statement takes over.
std::unique_ptr<DbStatement> MakePgStatement(PgConnection& db, std::string name, std::vector<std::string> parameterNames,
                                             bool readOnly, const pg_result* description);

}  // namespace server
