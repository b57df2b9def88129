#pragma once
// A fingerprint of a table's contents that is the same on every backend:
// each row is written out by the column kinds of the schema (amounts with
// four decimals, dates in ISO form), hashed, and the row hashes are summed,
// so the order the database returns rows in does not matter.

#include "server/db/DbConnection.h"

#include <string>
#include <string_view>

namespace server {

// "<rows>:<16 hex digits>". Raises for a table not in the schema.
std::string TableChecksum(DbConnection& db, std::string_view table);

}  // namespace server
