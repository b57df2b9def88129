#pragma once
// Bulk rows for PostgreSQL through COPY ... FROM STDIN, sent in blocks of
// about a megabyte. When the connection is needed for something else
// meanwhile, the COPY in progress ends and a new one starts with the next
// block (ReleaseWire).

#include "server/db/pg/PgConnection.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

std::unique_ptr<DbBulkInsert> MakePgBulkInsert(PgConnection& db, std::string_view table,
                                               const std::vector<std::string>& columns);

}  // namespace server
