/*
 * Owns one libpq session and arbitrates who may use its wire. Commands of the connection itself go
 * through Exec, which first makes a streaming statement or COPY hand the wire back through
 * AcquireWire; those users report back with ReleasedWire. Failures pass through ErrorMessage,
 * which records the SQLSTATE that retryingOnLostConnection later reads to decide whether to
 * reconnect and try once more. Dropped prepared statements are queued and deallocated when the
 * wire is free.
 */
#include "server/db/pg/PgConnection.h"

#include "server/db/pg/PgBulkInsert.h"
#include "server/db/pg/PgStatement.h"
#include "server/db/pg/PgValues.h"
#include "server/db/ReadScope.h"
#include "server/db/SqlStatementText.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <libpq-fe.h>
#include <poll.h>

namespace server {

namespace {

// Replaces libpq's default processor, which prints notices to stderr.
void ignoreNotice(void*, const char*) {}

// Only a first filter: WITH can also head a statement that writes, and that one is stopped by the
// READ ONLY transaction the statement runs in.
bool isReadingKeyword(const std::string& keyword)
{
    return keyword == "SELECT" || keyword == "WITH" || keyword == "VALUES";
}

// Connection exceptions (class 08) and the server shutting down or
// terminating the backend.
bool isConnectionState(const std::string& state)
{
    return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

// A poll with timeout 0 returns at once, so this asks whether bytes are waiting without blocking.
bool socketReadable(pg_conn* conn)
{
    pollfd fd{PQsocket(conn), POLLIN, 0};
    return fd.fd >= 0 && poll(&fd, 1, 0) > 0;
}

}  // namespace

PgConnection::PgConnection(const DbUri& uri) : uri_(uri)
{
    conn_ = PQconnectdb(uri_.target.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // The message is built before PQfinish, which frees the connection the error text is read
        // from. The destructor does not run when a constructor raises, so the handle must be
        // closed here.
        const std::string message = ErrorMessage("no se pudo conectar a " + uri_.masked, nullptr);
        PQfinish(conn_);
        conn_ = nullptr;
        throw plat::EDatabaseError(message);
    }
    try {
        prepareSession();
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

std::unique_ptr<DbStatement> PgConnection::Prepare(std::string_view sql, StatementMode mode)
{
    return retryingOnLostConnection([&] { return prepareOnce(sql, mode); });
}

std::unique_ptr<DbStatement> PgConnection::prepareOnce(std::string_view sql, StatementMode mode)
{
    const bool readOnly = mode == StatementMode::ReadOnly;
    const SqlStatementText parsed = SqlStatementText::Parse(sql, PlaceholderStyle::Dollar);
    // Refused before anything is sent, so a rejected text leaves the caller's transaction
    // untouched.
    if (readOnly && (parsed.severalStatements || !isReadingKeyword(parsed.firstKeyword)))
        throw plat::EDatabaseError(ReadOnlyMessage());
    // A statement that does not prepare spoils the transaction it is in;
    // a read must not spoil the caller's, so it prepares in a savepoint.
    const bool guarded = readOnly && inTransaction_;
    if (guarded)
        Exec(std::string("SAVEPOINT ") + kPgReadOnlySavepoint, "no se pudo preparar la lectura");
    AcquireWire(nullptr);
    // The counter is not reset on reconnection, so a name is not reused within this object's life.
    const std::string name = "varuno_" + std::to_string(++statementCounter_);
    // No parameter types are given, so the server infers each from its place in the statement.
    PgResult prepared = WrapPgResult(PQprepare(conn_, name.c_str(), parsed.text.c_str(),
                                     static_cast<int>(parsed.parameterNames.size()), nullptr));
    PgResult description = WrapPgResult(PQresultStatus(prepared.get()) == PGRES_COMMAND_OK
                                  ? PQdescribePrepared(conn_, name.c_str())
                                  : nullptr);
    const bool ok = description && PQresultStatus(description.get()) == PGRES_COMMAND_OK;
    std::string message;
    // The message is taken before the savepoint is undone, because the failed result and the
    // connection's error text describe the failure at this point.
    if (!ok) {
        message = description ? ErrorMessage("no se pudo describir la sentencia", description.get())
                              : ErrorMessage("no se pudo preparar la sentencia", prepared.get());
        // A description that came back with an error means the preparation itself succeeded, so
        // the server holds a statement that has to be dropped.
        if (description)
            DeallocateLater(name);
    }
    // ROLLBACK TO keeps the savepoint defined, hence the RELEASE after it; without it each failed
    // read would leave one more savepoint in the transaction.
    if (guarded)
        Exec(ok ? std::string("RELEASE SAVEPOINT ") + kPgReadOnlySavepoint
                : std::string("ROLLBACK TO SAVEPOINT ") + kPgReadOnlySavepoint + "; RELEASE SAVEPOINT " +
                      kPgReadOnlySavepoint,
             "no se pudo preparar la lectura");
    if (!ok)
        throw plat::EDatabaseError(message);
    return MakePgStatement(*this, name, parsed.parameterNames, readOnly, description.get());
}

namespace {

constexpr const char* kScopeSavepoint = "varuno_alcance";

// Doubles inner quotes: a"b becomes "a""b". Quoting also keeps the letter case of the name.
std::string quotedIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

// Undoes the read scope when destroyed. The role, search path and settings were all made local to
// the transaction, so the rollback restores them as well.
class PgConnection::Reads final : public ScopedReads {
public:
    Reads(PgConnection& db, bool savepoint) : db_(db), savepoint_(savepoint) {}
    ~Reads() override
    {
        try {
            if (savepoint_)
                db_.Exec(std::string("ROLLBACK TO SAVEPOINT ") + kScopeSavepoint + "; RELEASE SAVEPOINT " +
                             kScopeSavepoint,
                         "no se pudo terminar la lectura");
            else
                db_.Rollback();
        } catch (...) {
            // A connection that fails here is broken and is opened again.
        }
    }

private:
    PgConnection& db_;
    bool savepoint_;
};

std::unique_ptr<ScopedReads> PgConnection::ScopeReads(const ReadScope& scope)
{
    // Read before the scope changes the search path, since current_schema() would then name the
    // reader schema.
    if (dataSchema_.empty())
        dataSchema_ = QueryValue("SELECT current_schema()").ToText();
    const bool savepoint = inTransaction_;
    if (savepoint)
        Exec(std::string("SAVEPOINT ") + kScopeSavepoint, "no se pudo iniciar la lectura");
    else
        Begin();
    // Created before the settings below, so that if one of them raises, its destructor undoes the
    // transaction or savepoint.
    auto reads = std::make_unique<Reads>(*this, savepoint);
    // The reader schema comes first, so a name found in both schemas resolves to the reader's
    // object.
    Exec("SET TRANSACTION READ ONLY; SET LOCAL search_path TO " + quotedIdentifier(ReaderSchemaOf(dataSchema_)) +
             ", " + quotedIdentifier(dataSchema_),
         "no se pudo iniciar la lectura");
    // The third argument, true, limits each setting to the current transaction. The values travel
    // as parameters, so a user name with quotes needs no escaping.
    QueryValue("SELECT set_config('varuno.empresa', ?, true), set_config('varuno.usuario', ?, true)",
               {plat::Variant(std::to_string(scope.company)), plat::Variant(scope.user)});
    // The role is taken last, so the steps before it still run with the connection's previous
    // rights.
    try {
        Exec("SET LOCAL ROLE " + quotedIdentifier(scope.readerRole), "no se pudo tomar el rol de lectura");
    } catch (const plat::EDatabaseError&) {
        throw plat::EDatabaseError(std::string(kPgContext) + ": no se pudo tomar el rol de lectura " +
                                   scope.readerRole + " (README, sección «Roles de PostgreSQL»): " + lastError_);
    }
    return reads;
}

void PgConnection::Begin()
{
    if (inTransaction_)
        throw plat::EDatabaseError(std::string(kPgContext) + ": ya hay una transacción abierta");
    retryingOnLostConnection([&] { Exec("BEGIN", "no se pudo iniciar la transacción"); });
    // Set only after BEGIN succeeded; a failed attempt leaves the object outside a transaction.
    inTransaction_ = true;
}

void PgConnection::Commit()
{
    AcquireWire(nullptr);
    // Cleared before COMMIT is sent, so the failing paths below leave it false and a later
    // Rollback does nothing.
    inTransaction_ = false;
    PgResult result = WrapPgResult(PQexec(conn_, "COMMIT"));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        Fail("no se pudo confirmar la transacción", result.get());
    // A transaction that had failed ends with ROLLBACK although COMMIT was asked.
    if (std::string_view(PQcmdStatus(result.get())) == "ROLLBACK")
        throw plat::EDatabaseError(std::string(kPgContext) +
                                   ": la transacción tenía un error y se deshizo en lugar de confirmarse");
    deallocatePending();
}

void PgConnection::Rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    Exec("ROLLBACK", "no se pudo deshacer la transacción");
    // Statements queued while the transaction was in error could not be dropped then; now they
    // can.
    deallocatePending();
}

void PgConnection::SetStatementTimeout(std::chrono::milliseconds limit)
{
    retryingOnLostConnection([&] {
        Exec("SET statement_timeout = " + std::to_string(limit.count()), "no se pudo fijar el tiempo límite");
    });
    // Remembered only once the server took it; prepareSession applies it again after a
    // reconnection.
    timeout_ = limit;
}

void PgConnection::SetShortDateFormat(const std::string& format)
{
    // Only the three orders that DateStyle is given here are let through; anything else falls back
    // to DMY.
    std::string order = plat::DateOrder(format).substr(0, 3);
    if (order != "DMY" && order != "MDY" && order != "YMD")
        order = "DMY";
    retryingOnLostConnection(
        [&] { Exec("SET DateStyle = 'ISO, " + order + "'", "no se pudo fijar el formato de fecha"); });
    dateOrder_ = order;
}

bool PgConnection::TableExists(std::string_view table)
{
    // Unquoted names are stored in lower case, so the given name is lowered to match: "CLIENTES"
    // finds "clientes".
    auto statement = Prepare("SELECT 1 FROM information_schema.tables "
                             "WHERE table_schema = current_schema() AND table_name = LOWER(?)");
    statement->Bind(1, plat::Variant(table));
    return statement->Execute();
}

std::unique_ptr<DbBulkInsert> PgConnection::BulkInsert(std::string_view table, const std::vector<std::string>& columns)
{
    return MakePgBulkInsert(*this, table, columns);
}

void PgConnection::AcquireWire(WireUser* user)
{
    if (wireUser_ && wireUser_ != user) {
        WireUser* previous = wireUser_;
        // Cleared before the call, because releasing may run commands: a streaming read ends its
        // wrapper with Exec, which comes back here with nullptr and would otherwise release the
        // same user again.
        wireUser_ = nullptr;
        previous->ReleaseWire();
    }
    wireUser_ = user;
    if (!user)
        deallocatePending();
}

void PgConnection::ReleasedWire(WireUser* user)
{
    // A user that already lost the wire may still report its release; the comparison keeps that
    // from evicting the new holder.
    if (wireUser_ == user)
        wireUser_ = nullptr;
}

void PgConnection::Exec(const std::string& sql, const std::string& what)
{
    AcquireWire(nullptr);
    // PQexec runs a text with several commands up to the first failure and returns the last
    // result, so checking that one result covers them all.
    PgResult result = WrapPgResult(PQexec(conn_, sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(what, result.get());
}

std::string PgConnection::ErrorMessage(const std::string& what, const pg_result* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // The server's primary message is preferred. Without a result, the connection's own text is
    // used, and lastState_ becomes empty because there is no SQLSTATE.
    lastError_ = uri_.Hide(plat::Trim(primary ? primary : (conn_ ? PQerrorMessage(conn_) : "sin memoria")));
    const std::string code = state ? state : "";
    lastState_ = code;
    if (code == "25006")  // read_only_sql_transaction
        return ReadOnlyMessage();
    if (code == "57014")  // query_canceled, here by statement_timeout
        return std::string(kPgContext) + ": la sentencia superó el tiempo límite de " +
               std::to_string(timeout_.count()) + " ms";
    return std::string(kPgContext) + ": " + uri_.Hide(what) + ": " + lastError_;
}

void PgConnection::Fail(const std::string& what, const pg_result* result)
{
    throw plat::EDatabaseError(ErrorMessage(what, result));
}

std::string PgConnection::ReadOnlyMessage()
{
    return std::string(kPgContext) + ": la consulta debe ser una única sentencia de solo lectura";
}

void PgConnection::DeallocateLater(std::string name)
{
    // The name is queued even when the wire is busy; the next command of the connection's own
    // sends it.
    pendingDeallocations_.push_back(std::move(name));
    if (!wireUser_)
        deallocatePending();
}

// Prepared statements outlive transactions; they are dropped when the
// connection is free and not inside a failed transaction.
void PgConnection::deallocatePending()
{
    if (pendingDeallocations_.empty() || wireUser_ || PQtransactionStatus(conn_) == PQTRANS_INERROR)
        return;
    std::string sql;
    // Two names give "DEALLOCATE varuno_1;DEALLOCATE varuno_2;", so a single round trip drops them
    // all.
    for (const std::string& name : pendingDeallocations_)
        sql += "DEALLOCATE " + name + ";";
    pendingDeallocations_.clear();
    // The result is not examined, so a refused DEALLOCATE raises nothing; statement destructors
    // reach this point.
    PgResult result = WrapPgResult(PQexec(conn_, sql.c_str()));
}

}  // namespace server

namespace server {

bool PgConnection::Broken() const
{
    if (conn_ == nullptr)
        return true;
    // An idle connection has nothing to read: what arrives is a notice or
    // the backend's farewell, whose end of stream marks the connection bad.
    for (int read = 0; read < 4 && !wireUser_ && PQstatus(conn_) == CONNECTION_OK && socketReadable(conn_);
         ++read) {
        // Consuming the input is what lets libpq see the end of the stream. The loop stops after
        // four reads, and it is skipped while a user holds the wire, whose data this would be.
        if (!PQconsumeInput(conn_))
            break;
    }
    return PQstatus(conn_) == CONNECTION_BAD;
}

// Runs on connecting and again on each reconnection, so settings chosen earlier carry over to the
// new session.
void PgConnection::prepareSession()
{
    PQsetNoticeProcessor(conn_, &ignoreNotice, nullptr);
    std::string sql = "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, " + dateOrder_ +
                      "'; SET client_min_messages = warning";
    if (timeout_.count() > 0)
        sql += "; SET statement_timeout = " + std::to_string(timeout_.count());
    Exec(sql, "no se pudo preparar la sesión");
}

template <class Step>
auto PgConnection::retryingOnLostConnection(Step step) -> decltype(step())
{
    // Decided before the step runs, because the step itself may change the wire's holder. A stream
    // open at this point rules out a retry even if the step would have ended it.
    const bool replaceable = !inTransaction_ && !wireUser_ && liveStatements_ == 0;
    try {
        return step();
    } catch (const plat::EDatabaseError&) {
        if (!replaceable || !connectionLost())
            throw;
    }
    reconnect();
    // Outside the try, so a second failure goes straight to the caller.
    return step();
}

bool PgConnection::connectionLost() const
{
    // The state covers errors the server announced, such as "57P01", before libpq has marked the
    // connection as bad.
    return PQstatus(conn_) == CONNECTION_BAD || isConnectionState(lastState_);
}

// The old session's prepared statements and settings went with it.
void PgConnection::reconnect()
{
    // The queued names belong to the old session and mean nothing in the new one.
    pendingDeallocations_.clear();
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK)
        throw plat::EDatabaseError(ErrorMessage("no se pudo conectar a " + uri_.masked, nullptr));
    // A stale state would make a later error that records none, such as Prepare's read-only
    // refusal, look like a lost connection.
    lastState_.clear();
    prepareSession();
}

}  // namespace server
