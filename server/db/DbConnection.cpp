/*
 * Implements the one-call helpers on top of each backend's Prepare(), with a new statement per
 * call that is gone before they return, and chooses the backend for a URI.
 */
#include "server/db/DbConnection.h"

#include "server/db/DbUri.h"
#include "server/db/pg/PgConnection.h"
#include "server/db/sqlite/SqliteConnection.h"

namespace server {

int64_t DbConnection::Execute(std::string_view sql, const std::vector<plat::Variant>& params)
{
    auto statement = Prepare(sql);
    statement->BindAll(params);
    // Rows are stepped over unread so that the statement has run to its end before RowsAffected()
    // is asked.
    for (bool row = statement->Execute(); row; row = statement->Next()) {
    }
    return statement->RowsAffected();
}

plat::Variant DbConnection::QueryValue(std::string_view sql, const std::vector<plat::Variant>& params)
{
    auto statement = Prepare(sql);
    statement->BindAll(params);
    if (!statement->Execute() || statement->ColumnCount() == 0)
        return plat::Variant::Null();
    return statement->GetVariant(0);
}

std::unique_ptr<DbConnection> OpenDatabase(const std::string& uri)
{
    const DbUri parsed = DbUri::Parse(uri);
    if (parsed.engine == DbEngine::PostgreSql)
        return std::make_unique<PgConnection>(parsed);
    return std::make_unique<SqliteConnection>(parsed.target);
}

}  // namespace server
