#pragma once
// Rows for one table, sent in bulk (DbConnection::BulkInsert): prepared
// inserts on SQLite, COPY on PostgreSQL. Values bind as DbStatement::Bind
// does. Refers to its connection, which must outlive it. A failure raises
// plat::EDatabaseError; rows already added may then have been written or
// not, so use it inside a transaction and roll back.

#include "platform/Variant.h"

#include <vector>

namespace server {

class DbBulkInsert {
public:
    virtual ~DbBulkInsert() = default;
    DbBulkInsert(const DbBulkInsert&) = delete;
    DbBulkInsert& operator=(const DbBulkInsert&) = delete;

    // One value per column, in the order the columns were given.
    virtual void Add(const std::vector<plat::Variant>& row) = 0;
    // Sends what is pending. Destroying without Finish() discards it.
    virtual void Finish() = 0;

protected:
    DbBulkInsert() = default;
};

}  // namespace server
