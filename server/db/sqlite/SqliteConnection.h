#pragma once
// The embedded database: one SQLite file (or ":memory:"), in WAL mode with
// a busy timeout so that several connections of one process or several
// processes share it. Dates are ISO text (platform/IsoDateTime.h). The connection
// adds what the suite's default statements expect of an engine: UPPER and
// LOWER that know accented letters, CHR, NVL, TO_DATE (SqliteFunctions.h),
// a case-sensitive LIKE, and date literals read in the session's short
// date format: every quoted text that is exactly such a date ('01/02/1980'
// under "dd/mm/yyyy") reaches SQLite as its ISO form.
//
// Read-only statements are checked twice: an authorizer refuses every
// action but reading while they are prepared, and sqlite3_stmt_readonly
// must agree.
//
// Scoped reads (ScopeReads) go to a second connection on the same file,
// opened on first use: its temporary schema holds the scoping views of
// ReadScope.h, which unqualified names resolve first, and its authorizer
// lets a statement read a table only through one of them and call only
// the allowed functions (ReadStatementCheck.h). The views read the scope
// from the functions varuno_empresa() and varuno_usuario().

#include "server/db/DbConnection.h"

#include <chrono>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

struct SqliteScopeState;

class SqliteConnection final : public DbConnection {
public:
    // Opens or creates the file. Raises "SQLite: no se pudo abrir ...".
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;

    DbEngine Engine() const override { return DbEngine::Sqlite; }
    std::string EngineCode() const override { return "SQLITE"; }
    const std::string& Uri() const override { return uri_; }
    const std::string& LastError() const override { return lastError_; }

    std::unique_ptr<DbStatement> Prepare(std::string_view sql,
                                         StatementMode mode = StatementMode::ReadWrite) override;
    // Raises "SQLite: ..." for an in-memory database, which a second
    // connection cannot share.
    std::unique_ptr<ScopedReads> ScopeReads(const ReadScope& scope) override;

    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    void SetStatementTimeout(std::chrono::milliseconds limit) override { timeout_ = limit; }
    void SetShortDateFormat(const std::string& format) override { shortDateFormat_ = format; }
    const std::string& ShortDateFormat() const { return shortDateFormat_; }

    bool TableExists(std::string_view table) override;
    std::unique_ptr<DbBulkInsert> BulkInsert(std::string_view table, const std::vector<std::string>& columns) override;

    // For the statements of this backend.
    sqlite3* Handle() const { return db_; }
    // Raises EDatabaseError "SQLite: <what>: <sqlite's message>" and keeps
    // that message as LastError(); resets `resetAfter` once the message is read.
    [[noreturn]] void Fail(const std::string& what, sqlite3_stmt* resetAfter = nullptr);
    [[noreturn]] void FailReadOnly();
    // Runs sqlite's step under the statement time limit.
    int Step(sqlite3_stmt* statement);

private:
    class Reads;
    SqliteConnection(const std::string& path, std::shared_ptr<SqliteScopeState> scope);
    void open(const std::string& path);
    void exec(const char* sql, const char* what);
    static int authorizeScoped(void* self, int action, const char* a, const char* b, const char* c, const char* d);
    static int progress(void* self);
    static int authorize(void* self, int action, const char* a, const char* b, const char* c, const char* d);

    sqlite3* db_ = nullptr;
    std::string uri_;
    std::string lastError_;
    std::string shortDateFormat_ = "dd/mm/yyyy";
    std::chrono::milliseconds timeout_{0};
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    bool timedOut_ = false;
    bool deniedByAuthorizer_ = false;
    std::string denial_;
    // The reader connection's scope (null on an ordinary connection).
    std::shared_ptr<SqliteScopeState> scope_;
    std::unique_ptr<SqliteConnection> reader_;
    bool scoped_ = false;
};

}  // namespace server
