#pragma once
// A connection to the suite's database, one backend behind one interface:
// SQLite for the embedded server, PostgreSQL for servers that share a
// database. Backend differences stay inside the backends (placeholders,
// date storage, read-only enforcement, the functions the suite's default
// statements call).
//
// A connection belongs to one thread at a time. It owns nothing of its
// statements, which must be destroyed before it. Every failure raises
// plat::EDatabaseError with a Spanish message that starts with the
// backend's context ("SQLite: ", "PostgreSQL: ") and never contains a
// password; LastError() keeps the backend's own text of the last failure.

#include "server/db/DbBulkInsert.h"
#include "server/db/DbStatement.h"
#include "server/db/ReadScope.h"
#include "server/db/ScopedReads.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class DbEngine { Sqlite, PostgreSql };

enum class StatementMode {
    ReadWrite,
    // One statement that only reads (SELECT, WITH, VALUES). Anything else
    // is refused with "<context>: la consulta debe ser una única sentencia
    // de solo lectura", at Prepare or at Execute.
    ReadOnly,
};

class DbConnection {
public:
    virtual ~DbConnection() = default;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    virtual DbEngine Engine() const = 0;
    // The engine code that the login answers: "SQLITE" or "PG".
    virtual std::string EngineCode() const = 0;
    // The URI it was opened with, password masked.
    virtual const std::string& Uri() const = 0;
    // The backend's text of the last failure ("" when none yet).
    virtual const std::string& LastError() const = 0;

    // One statement with ":NAME" or "?" placeholders (SqlStatementText).
    virtual std::unique_ptr<DbStatement> Prepare(std::string_view sql,
                                                 StatementMode mode = StatementMode::ReadWrite) = 0;
    // Prepares, binds `params` in order and runs to the end; rows changed.
    int64_t Execute(std::string_view sql, const std::vector<plat::Variant>& params = {});
    // The first column of the first row; Null when there is no row.
    plat::Variant QueryValue(std::string_view sql, const std::vector<plat::Variant>& params = {});

    // Until the answer is destroyed, ReadOnly statements prepared here read
    // through the scoping views of ReadScope.h as `scope`'s company and user
    // (and refuse what those do not show). Raises EDatabaseError when the
    // scope cannot be taken (PostgreSQL: the reader role is missing).
    virtual std::unique_ptr<ScopedReads> ScopeReads(const ReadScope& scope) = 0;

    // No nesting: Begin inside a transaction raises. Prefer DbTransaction.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    // True once the backend knows the connection is lost (the database
    // went away); such a connection is dropped and opened again.
    virtual bool Broken() const { return false; }

    // Bounds every later statement; zero removes the bound. A statement that
    // runs longer fails with "<context>: la sentencia superó el tiempo
    // límite de N ms".
    virtual void SetStatementTimeout(std::chrono::milliseconds limit) = 0;
    // The session's short date format ("dd/mm/yyyy"): date literals written
    // in it inside statements read as dates, as the suite's engines do with
    // their session date setting.
    virtual void SetShortDateFormat(const std::string& format) = 0;

    virtual bool TableExists(std::string_view table) = 0;

    // Many rows into one table, the fastest way the backend has. The rows
    // become visible when Finish() returns (inside the open transaction,
    // if any).
    virtual std::unique_ptr<DbBulkInsert> BulkInsert(std::string_view table,
                                                     const std::vector<std::string>& columns) = 0;

protected:
    DbConnection() = default;
};

// "sqlite:PATH" (PATH may be ":memory:") or "postgresql://..." /
// "postgres://..." (libpq's URI). Anything else raises
// "URI de base de datos no reconocida: <uri>".
std::unique_ptr<DbConnection> OpenDatabase(const std::string& uri);

}  // namespace server
