#pragma once
// PostgreSQL through libpq. Statements are prepared on the server
// (placeholders become $1..$n) and their values travel as text, so the
// server reads each one by the type its place in the statement asks for,
// as it would read a quoted literal. Rows stream one at a time; when
// another command needs the connection while a result is still streaming,
// the rest of that result is read into memory first, so statements may be
// nested freely.
//
// Read-only statements run inside "SET TRANSACTION READ ONLY" (a
// transaction of their own, or a savepoint inside the caller's, undone
// afterwards); the time limit is the session's statement_timeout. Dates
// read back in ISO form; date literals in statements are read in the
// order of the session's short date format (DateStyle).
//
// Every message hides the URI's password.
//
// A lost connection (the backend was terminated, the database restarted)
// is opened again in place, and the step retried once, when the step that
// met it sends nothing that writes (preparing, BEGIN, session settings) and
// nothing depends on the old session: no transaction, no statement alive.
// Anything else fails as before; the caller drops the connection.

#include "server/db/DbConnection.h"
#include "server/db/DbUri.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server {

class PgConnection final : public DbConnection {
public:
    // Something that occupies the connection's wire for a while (a
    // streaming result, a COPY) and can hand it back on demand.
    class WireUser {
    public:
        virtual void ReleaseWire() = 0;

    protected:
        ~WireUser() = default;
    };

    // Connects. Raises "PostgreSQL: no se pudo conectar a <uri>: ...".
    explicit PgConnection(const DbUri& uri);
    ~PgConnection() override;

    DbEngine Engine() const override { return DbEngine::PostgreSql; }
    std::string EngineCode() const override { return "PG"; }
    const std::string& Uri() const override { return uri_.masked; }
    const std::string& LastError() const override { return lastError_; }

    std::unique_ptr<DbStatement> Prepare(std::string_view sql,
                                         StatementMode mode = StatementMode::ReadWrite) override;
    // A read-only transaction (a savepoint inside the caller's) that runs as
    // the scope's reader role, with the reader schema first in its search
    // path and the company and user in the settings varuno.empresa and
    // varuno.usuario; undone when the answer ends.
    std::unique_ptr<ScopedReads> ScopeReads(const ReadScope& scope) override;

    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return inTransaction_; }
    // Also notices, without a round trip, a backend that ended while the
    // connection sat idle.
    bool Broken() const override;

    void SetStatementTimeout(std::chrono::milliseconds limit) override;
    void SetShortDateFormat(const std::string& format) override;

    bool TableExists(std::string_view table) override;
    std::unique_ptr<DbBulkInsert> BulkInsert(std::string_view table, const std::vector<std::string>& columns) override;

    // For the statements and bulk inserts of this backend.
    pg_conn* Handle() const { return conn_; }
    // Frees the wire for `user` (nullptr: for a command of the
    // connection's own): the current user releases it first.
    void AcquireWire(WireUser* user);
    void ReleasedWire(WireUser* user);
    // Runs commands that return no rows; raises "PostgreSQL: <what>: ...".
    void Exec(const std::string& sql, const std::string& what);
    // The message of a failed result (nullptr: of the connection); keeps
    // the server's text as LastError(). Read-only and time-limit failures
    // get their own messages.
    std::string ErrorMessage(const std::string& what, const pg_result* result);
    [[noreturn]] void Fail(const std::string& what, const pg_result* result);
    // The text of a read-only refusal.
    static std::string ReadOnlyMessage();
    void DeallocateLater(std::string name);
    // Statements alive on this session; a session with any is never
    // replaced behind their back.
    void StatementOpened() { ++liveStatements_; }
    void StatementClosed() { --liveStatements_; }

private:
    class Reads;
    std::unique_ptr<DbStatement> prepareOnce(std::string_view sql, StatementMode mode);
    void deallocatePending();
    void prepareSession();
    template <class Step>
    auto retryingOnLostConnection(Step step) -> decltype(step());
    bool connectionLost() const;
    void reconnect();

    DbUri uri_;
    pg_conn* conn_ = nullptr;
    std::string lastError_;
    std::chrono::milliseconds timeout_{0};
    std::string dateOrder_ = "DMY";
    std::string lastState_;  // SQLSTATE of the last failure
    int liveStatements_ = 0;
    bool inTransaction_ = false;
    WireUser* wireUser_ = nullptr;
    int statementCounter_ = 0;
    std::vector<std::string> pendingDeallocations_;
    std::string dataSchema_;  // the schema of the tables, read once
};

}  // namespace server
