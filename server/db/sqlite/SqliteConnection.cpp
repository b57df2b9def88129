/*
 * Runs SQL on an SQLite database and turns SQLite's failures into EDatabaseError. Prepare is the
 * centre: it rewrites the text, compiles it, under an authorizer when it must only read, and hands
 * the handle to a statement object, which can call back into Step for the time limit and Fail for
 * errors. ScopeReads adds a second connection whose views filter by the scope held in
 * SqliteScopeState; while the returned object lives, read-only statements are prepared there and
 * the others stay here. Each connection is meant for one thread at a time.
 */
#include "server/db/sqlite/SqliteConnection.h"

#include "server/db/ReadStatementCheck.h"
#include "server/db/Schema.h"
#include "server/db/sqlite/SessionDateLiteral.h"
#include "server/db/SqlStatementText.h"
#include "server/db/sqlite/SqliteFunctions.h"
#include "server/db/sqlite/SqliteStatement.h"

#include "platform/Exception.h"
#include "platform/IsoDateTime.h"
#include "platform/StrUtils.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace server {

namespace {

constexpr const char* kContext = "SQLite";
constexpr auto kBusyTimeout = std::chrono::milliseconds(10000);

// Functions a SELECT may call that reach outside the database.
constexpr std::array kForbiddenFunctions{"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer"};

bool isReadingKeyword(const std::string& keyword)
{
    return keyword == "SELECT" || keyword == "WITH" || keyword == "VALUES";
}

// Reuses one prepared INSERT for all rows. Each row is executed as it is added, so Finish has
// nothing to flush; outside a transaction SQLite commits every row separately, which is much
// slower than wrapping the load in Begin and Commit.
class SqliteBulkInsert final : public DbBulkInsert {
public:
    explicit SqliteBulkInsert(std::unique_ptr<DbStatement> insert) : insert_(std::move(insert)) {}
    void Add(const std::vector<plat::Variant>& row) override
    {
        insert_->BindAll(row);
        insert_->Execute();
    }
    void Finish() override {}

private:
    std::unique_ptr<DbStatement> insert_;
};

}  // namespace

// The reader connection's scope, read by its varuno_empresa() and
// varuno_usuario(); no active scope answers NULL, which matches no row.
struct SqliteScopeState {
    bool active = false;
    ReadScope scope;
    // The temporary views last as long as the reader connection, so they are made once and serve
    // each later scope; only the values behind the two functions change.
    bool viewsMade = false;
};

// Ends the scope of the reader connection.
class SqliteConnection::Reads final : public ScopedReads {
public:
    explicit Reads(SqliteConnection& owner) : owner_(owner) {}
    // From here on, read-only statements are prepared on the owner's own connection again, and the
    // scope functions answer NULL. The owner must outlive this object, which holds only a
    // reference to it.
    ~Reads() override
    {
        owner_.scoped_ = false;
        owner_.reader_->scope_->active = false;
    }

private:
    SqliteConnection& owner_;
};

namespace {

// One body serves both SQL functions: true returns the company number, false the user name.
// SQLITE_TRANSIENT makes SQLite copy the name, so a later scope may overwrite the string.
template <bool Company>
void scopeFunction(sqlite3_context* context, int, sqlite3_value**)
{
    const auto* state = static_cast<const SqliteScopeState*>(sqlite3_user_data(context));
    if (!state->active)
        sqlite3_result_null(context);
    else if constexpr (Company)
        sqlite3_result_int(context, state->scope.company);
    else
        sqlite3_result_text(context, state->scope.user.c_str(), static_cast<int>(state->scope.user.size()),
                            SQLITE_TRANSIENT);
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) : uri_("sqlite:" + path) { open(path); }

// Builds the reader connection. SQLite keeps the raw pointer to the scope state as the functions'
// user data, and scope_ holds the state alive for them. A constructor that throws never reaches
// its destructor, hence the explicit close on failure.
SqliteConnection::SqliteConnection(const std::string& path, std::shared_ptr<SqliteScopeState> scope)
    : uri_("sqlite:" + path), scope_(std::move(scope))
{
    open(path);
    for (const auto& [name, function] : {std::pair{"varuno_empresa", &scopeFunction<true>},
                                  std::pair{"varuno_usuario", &scopeFunction<false>}})
        if (sqlite3_create_function_v2(db_, name, 0, SQLITE_UTF8, scope_.get(), function, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
        {
            sqlite3_close(db_);
            db_ = nullptr;
            throw plat::EDatabaseError(std::string(kContext) + ": no se pudo registrar la función del alcance");
        }
}

void SqliteConnection::open(const std::string& path)
{
    const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                   // one thread at a time uses a connection: its own mutexes would only cost
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite normally supplies a handle even when opening fails, and its message must be
        // copied before the handle is closed. Without a handle, the text for the result code is
        // used instead.
        lastError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw plat::EDatabaseError(std::string(kContext) + ": no se pudo abrir la base de datos '" + path +
                                   "': " + lastError_);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, static_cast<int>(kBusyTimeout.count()));
        // An in-memory database cannot use WAL, so it keeps its own journal mode.
        if (path != ":memory:")
            exec("PRAGMA journal_mode = WAL", "no se pudo activar el diario WAL");
        exec("PRAGMA synchronous = NORMAL", "no se pudo configurar la sincronización");
        // The suite's engines compare LIKE patterns with case.
        exec("PRAGMA case_sensitive_like = ON", "no se pudo configurar LIKE");
        RegisterSuiteFunctions(db_, *this);
        // SQLite calls progress about every 10000 virtual machine instructions. The deadline is
        // the farthest time point except during Step, so the setup statements and those run by
        // exec are not cut short.
        sqlite3_progress_handler(db_, 10000, &SqliteConnection::progress, this);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

// The v2 close accepts statements that are still open: SQLite then frees the connection when the
// last of them is finalized.
SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

std::unique_ptr<DbStatement> SqliteConnection::Prepare(std::string_view sql, StatementMode mode)
{
    const bool readOnly = mode == StatementMode::ReadOnly;
    // The reader's own scoped_ stays false, so the call is forwarded once and then handled there,
    // under authorizeScoped. Read-write statements are not forwarded, even during a scope.
    if (readOnly && scoped_)
        return reader_->Prepare(sql, mode);
    const SqlStatementText parsed = SqlStatementText::Parse(
        sql, PlaceholderStyle::SqliteNumbered, [this](std::string_view content) -> std::optional<std::string> {
            // Under "dd/mm/yyyy" the content 01/02/1980 is replaced by the ISO form of 1 February
            // 1980, matching how dates are stored. Returning nullopt leaves the quoted text as
            // written.
            if (const auto date = ReadSessionDateLiteral(content, shortDateFormat_))
                return plat::FormatIsoDateTime(*date);
            return std::nullopt;
        });
    // The keyword alone does not settle the matter: WITH can also introduce an INSERT, UPDATE or
    // DELETE. The authorizer and sqlite3_stmt_readonly below catch those.
    if (readOnly && (parsed.severalStatements || !isReadingKeyword(parsed.firstKeyword)))
        FailReadOnly();

    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // Cleared before each compilation so that an ordinary syntax error is not reported with the
    // reason of an earlier denial.
    deniedByAuthorizer_ = false;
    denial_.clear();
    if (readOnly)
        sqlite3_set_authorizer(db_, scope_ ? &SqliteConnection::authorizeScoped : &SqliteConnection::authorize, this);
    const int rc = sqlite3_prepare_v3(db_, parsed.text.c_str(), static_cast<int>(parsed.text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    // The authorizer belongs to the connection, not to the statement. Left in place it would
    // refuse the next write prepared here.
    if (readOnly)
        sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A denial leaves only a general message in SQLite, so the reason recorded by the
        // authorizer is preferred; without one, the read-only message is raised.
        if (deniedByAuthorizer_) {
            lastError_ = sqlite3_errmsg(db_);
            if (!denial_.empty())
                throw plat::EDatabaseError(std::string(kContext) + ": la consulta no está permitida: " + denial_);
            FailReadOnly();
        }
        Fail("no se pudo preparar la sentencia");
    }
    std::unique_ptr<DbStatement> result =
        MakeSqliteStatement(*this, statement, parsed.parameterNames);
    // SQLite compiles just the first statement and points tail at what follows. Blanks and
    // semicolons there are harmless, so "SELECT 1; " passes and "DELETE FROM a; DELETE FROM b"
    // does not.
    const bool trailingText = tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos;
    // SQLite reports success with a null handle when the text holds only blanks or comments.
    if (statement == nullptr)
        throw plat::EDatabaseError(std::string(kContext) + ": la sentencia está vacía");
    if (readOnly && (trailingText || !sqlite3_stmt_readonly(statement)))
        FailReadOnly();
    if (trailingText)
        throw plat::EDatabaseError(std::string(kContext) + ": se esperaba una sola sentencia");
    return result;
}

std::unique_ptr<ScopedReads> SqliteConnection::ScopeReads(const ReadScope& scope)
{
    const std::string path = uri_.substr(std::string_view("sqlite:").size());
    if (path == ":memory:")
        throw plat::EDatabaseError(std::string(kContext) +
                                   ": las lecturas de los proveedores necesitan una base de datos en un archivo");
    if (!reader_)
        reader_.reset(new SqliteConnection(path, std::make_shared<SqliteScopeState>()));
    // The settings are copied at each call, so a time limit or date format changed during a scope
    // reaches the reader only at the next ScopeReads.
    reader_->SetStatementTimeout(timeout_);
    reader_->SetShortDateFormat(shortDateFormat_);
    SqliteScopeState& state = *reader_->scope_;
    if (!state.viewsMade) {
        // If one view fails, viewsMade stays false and the next call tries again; IF NOT EXISTS
        // passes over those already created.
        for (const ScopedView& view : ScopedViews({"main", "varuno_empresa()", "varuno_usuario()"}))
            reader_->Execute("CREATE TEMP VIEW IF NOT EXISTS " + view.table + " AS " + view.select);
        state.viewsMade = true;
    }
    // Routing changes last: a failure while opening the reader or making its views leaves scoped_
    // as it was.
    state.scope = scope;
    state.active = true;
    scoped_ = true;
    return std::make_unique<Reads>(*this);
}

void SqliteConnection::Begin()
{
    if (InTransaction())
        throw plat::EDatabaseError(std::string(kContext) + ": ya hay una transacción abierta");
    // IMMEDIATE takes the write lock now: two writers never deadlock
    // upgrading their read locks.
    exec("BEGIN IMMEDIATE", "no se pudo iniciar la transacción");
}

void SqliteConnection::Commit() { exec("COMMIT", "no se pudo confirmar la transacción"); }

void SqliteConnection::Rollback()
{
    // SQLite ends the transaction itself after some errors, such as a full disk, and a ROLLBACK
    // would then fail. Checking first lets callers roll back without knowing which case they are
    // in.
    if (InTransaction())
        exec("ROLLBACK", "no se pudo deshacer la transacción");
}

// SQLite turns autocommit off from BEGIN until the transaction ends. Asking it, instead of keeping
// a flag, also notices the rollbacks it does by itself.
bool SqliteConnection::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool SqliteConnection::TableExists(std::string_view table)
{
    // Prepared in the default read-write mode, so it looks at this connection's database even
    // while a scope is active. UPPER on both sides makes the comparison ignore case.
    auto statement = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND UPPER(name) = UPPER(?)");
    statement->Bind(1, plat::Variant(table));
    return statement->Execute();
}

std::unique_ptr<DbBulkInsert> SqliteConnection::BulkInsert(std::string_view table,
                                                           const std::vector<std::string>& columns)
{
    std::string sql = "INSERT INTO " + std::string(table) + " (";
    std::string values;
    // Columns a and b of table t give "INSERT INTO t (a, b) VALUES (?, ?)". Values are bound by
    // position, so each row given to Add must follow the order of columns.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        values += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + values + ")";
    return std::make_unique<SqliteBulkInsert>(Prepare(sql));
}

void SqliteConnection::Fail(const std::string& what, sqlite3_stmt* resetAfter)
{
    // Resetting the statement can change the connection's error, so both texts are built first.
    // After a timeout the exception names the limit in milliseconds, while LastError keeps
    // SQLite's own message.
    lastError_ = sqlite3_errmsg(db_);
    const std::string message =
        timedOut_ ? std::string(kContext) + ": la sentencia superó el tiempo límite de " +
                        std::to_string(timeout_.count()) + " ms"
                  : std::string(kContext) + ": " + what + ": " + lastError_;
    timedOut_ = false;
    if (resetAfter)
        sqlite3_reset(resetAfter);
    throw plat::EDatabaseError(message);
}

void SqliteConnection::FailReadOnly()
{
    throw plat::EDatabaseError(std::string(kContext) + ": la consulta debe ser una única sentencia de solo lectura");
}

int SqliteConnection::Step(sqlite3_stmt* statement)
{
    timedOut_ = false;
    // The limit covers one step, not the whole result: a query returning many rows gets a fresh
    // deadline for each. Zero means no limit, as deadline_ then stays at its farthest value.
    if (timeout_.count() > 0)
        deadline_ = std::chrono::steady_clock::now() + timeout_;
    const int rc = sqlite3_step(statement);
    deadline_ = std::chrono::steady_clock::time_point::max();
    return rc;
}

void SqliteConnection::exec(const char* sql, const char* what)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // This copy of the message is not needed, because Fail reads the text from the connection.
        sqlite3_free(message);
        Fail(what);
    }
}

int SqliteConnection::progress(void* self)
{
    auto* connection = static_cast<SqliteConnection*>(self);
    if (std::chrono::steady_clock::now() < connection->deadline_)
        return 0;
    // A nonzero return makes SQLite interrupt the running step with an error. The flag tells Fail
    // that the time limit was the cause.
    connection->timedOut_ = true;
    return 1;
}

int SqliteConnection::authorize(void* self, int action, const char*, const char* b, const char*, const char*)
{
    auto* connection = static_cast<SqliteConnection*>(self);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    // For this action SQLite passes the function's name in b. The comparison ignores ASCII case,
    // as SQL function names do.
    case SQLITE_FUNCTION:
        for (const char* forbidden : kForbiddenFunctions) {
            if (b && sqlite3_stricmp(b, forbidden) == 0) {
                connection->deniedByAuthorizer_ = true;
                return SQLITE_DENY;
            }
        }
        return SQLITE_OK;
    default:
        connection->deniedByAuthorizer_ = true;
        return SQLITE_DENY;
    }
}

// Scoped reads: a table of the file only through its scoping view (the
// innermost view, `d`), no table without one, only the allowed functions.
int SqliteConnection::authorizeScoped(void* self, int action, const char* a, const char* b, const char* c,
                                      const char* d)
{
    auto* connection = static_cast<SqliteConnection*>(self);
    // Records why the statement is refused, so that Prepare can name the table or function in its
    // message. The returned code makes the compilation fail.
    auto deny = [connection](std::string why) {
        connection->deniedByAuthorizer_ = true;
        connection->denial_ = std::move(why);
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ: {
        const std::string table = a ? a : "";
        // For a read, a is the table, c its schema and d the innermost view or trigger
        // responsible. Reading the scoping view itself arrives here with the schema "temp".
        if (c && sqlite3_stricmp(c, "temp") == 0)
            return SQLITE_OK;
        // A query naming the view reaches the table underneath with d set to the view's name, and
        // passes if that is a readable suite table. Writing main.x directly leaves d null and is
        // denied.
        const bool throughView = d && IsReadableTable(d) &&
                                 std::any_of(SuiteTables().begin(), SuiteTables().end(),
                                             [d](const TableDef& t) { return plat::SameText(t.name, d); });
        return throughView ? SQLITE_OK : deny("lee la tabla " + table);
    }
    case SQLITE_FUNCTION: {
        const std::string name = b ? b : "";
        // SQLite turns the LIKE and GLOB operators into calls to functions of those names, and the
        // scoping views call the other two. They must pass here whatever IsAllowedFunction says.
        static constexpr std::array kEngineFunctions{"like", "glob", "varuno_empresa", "varuno_usuario"};
        const bool engine = std::any_of(kEngineFunctions.begin(), kEngineFunctions.end(),
                                        [&](const char* f) { return plat::SameText(f, name); });
        return engine || IsAllowedFunction(name) ? SQLITE_OK : deny("llama a la función " + plat::UpperCase(name));
    }
    default:
        return deny("no es solo de lectura");
    }
}

}  // namespace server
