#pragma once
// A statement of SqliteConnection: sqlite3_stmt with the platform's values.
// A finished statement is reset at once, so that it never keeps a read
// transaction open on the file.

#include "server/db/sqlite/SqliteConnection.h"

#include <memory>
#include <string>
#include <vector>

namespace server {

// Takes ownership of `statement`.
std::unique_ptr<DbStatement> MakeSqliteStatement(SqliteConnection& db, sqlite3_stmt* statement,
                                                 std::vector<std::string> parameterNames);

}  // namespace server
