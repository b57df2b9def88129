/*
 * Runs the server's SQL on SQLite behind the engine-neutral connection and statement interfaces,
 * adding the functions and date handling that the suite's SQL expects. Prepare rewrites the text,
 * compiles it and hands out a statement, whose execution goes back through the connection's Step
 * so that the time limit applies. Dates travel as ISO text in both directions. Failures reported
 * by SQLite end in Fail, which turns the library's last error, or an expired time limit, into
 * EDatabaseError. Statements keep a reference to their connection, so they must not be run after
 * it is gone.
 */
#include "server/SqliteConnection.h"

#include "server/IsoDateTime.h"
#include "server/SessionDateLiteral.h"
#include "server/SqlStatementText.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace server {

namespace {

constexpr const char* kContext = "SQLite";
// How long a statement waits for another connection's lock before SQLite reports the database as
// busy.
constexpr auto kBusyTimeout = std::chrono::milliseconds(10000);

// Functions a SELECT may call that reach outside the database.
constexpr std::array kForbiddenFunctions{"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer"};

// First filter for read-only statements; it compares exactly, so the keyword must come in upper
// case. WITH may also introduce an INSERT or DELETE, which is why Prepare goes on to ask SQLite
// itself.
bool isReadingKeyword(const std::string& keyword)
{
    return keyword == "SELECT" || keyword == "WITH" || keyword == "VALUES";
}

// Looks for fragments inside the declared type, so lengths and prefixes don't matter: VARCHAR(20)
// holds CHAR and is Text, NUMERIC(10,2) holds NUM and is Double. The order of the rules counts:
// DATETIME also contains DATE, and would lose its time part if DATE were tried first. A type that
// matches no rule reads as Text.
ColumnKind kindOfDeclaredType(const char* declared)
{
    struct Rule {
        const char* fragment;
        ColumnKind kind;
    };
    // SQLite's own affinity rules, with dates told apart; first match wins.
    static constexpr std::array<Rule, 13> rules{{{"TIMESTAMP", ColumnKind::DateTime},
                                                 {"DATETIME", ColumnKind::DateTime},
                                                 {"DATE", ColumnKind::Date},
                                                 {"INT", ColumnKind::Integer},
                                                 {"CHAR", ColumnKind::Text},
                                                 {"CLOB", ColumnKind::Text},
                                                 {"TEXT", ColumnKind::Text},
                                                 {"BLOB", ColumnKind::Blob},
                                                 {"REAL", ColumnKind::Double},
                                                 {"FLOA", ColumnKind::Double},
                                                 {"DOUB", ColumnKind::Double},
                                                 {"NUM", ColumnKind::Double},
                                                 {"DEC", ColumnKind::Double}}};
    const std::string upper = plat::UpperCase(declared);
    for (const Rule& rule : rules) {
        if (upper.find(rule.fragment) != std::string::npos)
            return rule.kind;
    }
    return ColumnKind::Text;
}

// Kind of the value actually stored in the current row, for columns without a declared type.
ColumnKind kindOfStorage(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return ColumnKind::Integer;
    case SQLITE_FLOAT:
        return ColumnKind::Double;
    case SQLITE_BLOB:
        return ColumnKind::Blob;
    case SQLITE_NULL:
        return ColumnKind::Null;
    default:
        return ColumnKind::Text;
    }
}

// Encodes one code point as UTF-8; the caller has already checked the range. The lead byte carries
// the top bits and each following byte six more: 0xF1 gives C3 B1, and 0x20AC gives E2 82 AC.
std::string utf8Of(int64_t codePoint)
{
    std::string out;
    const auto cp = static_cast<uint32_t>(codePoint);
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// The view points into SQLite's own buffer, so it must not be kept after the SQL function returns.
// The text is asked for before its length, because that call may convert the value and the length
// is that of the converted form. NULL gives an empty view.
std::string_view textOf(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once; callers pass temporaries that die when the
// call returns.
void resultText(sqlite3_context* context, const std::string& text)
{
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// UPPER/LOWER of the suite: all letters; numbers stay numbers, so that
// UPPER(COD_EMPR) = :CODE still compares as numbers.
template <std::string (*Map)(std::string_view)>
void caseFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    // NULL and blobs leave by this path too, unchanged.
    if (sqlite3_value_type(args[0]) != SQLITE_TEXT) {
        sqlite3_result_value(context, args[0]);
        return;
    }
    resultText(context, Map(textOf(args[0])));
}

void chrFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const int64_t code = sqlite3_value_int64(args[0]);
    // Besides the Unicode limit, this refuses D800 to DFFF, the surrogate halves, which have no
    // valid UTF-8 form.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return sqlite3_result_error(context, "CHR: código de carácter fuera de rango", -1);
    resultText(context, utf8Of(code));
}

// Tests for NULL alone: an empty string is a value here, so NVL('', 'x') gives ''. The chosen
// argument is passed on with its own storage type.
void nvlFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    sqlite3_result_value(context, sqlite3_value_type(args[0]) != SQLITE_NULL ? args[0] : args[1]);
}

// Serves both the one- and two-argument forms; with one argument the format is passed on empty.
// The result is ISO text, the form in which Bind sends dates, so the two can be compared as text.
void toDateFunction(sqlite3_context* context, int count, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    // The connection registered itself as user data, so the short date format is read at each call
    // and a later change takes effect.
    const auto* self = static_cast<const SqliteConnection*>(sqlite3_user_data(context));
    const std::string_view text = textOf(args[0]);
    const std::string_view format = count > 1 ? textOf(args[1]) : std::string_view();
    const auto value = ReadDateWithEngineFormat(text, format, self->ShortDateFormat());
    if (!value) {
        const std::string message = "TO_DATE: '" + std::string(text) + "' no es una fecha válida";
        return sqlite3_result_error(context, message.c_str(), -1);
    }
    resultText(context, FormatIsoDateTime(*value));
}

class SqliteStatement;

// Inserts row by row through one prepared statement, so a bad row fails in its own Add and Finish
// has nothing left to send. Outside a transaction SQLite commits each row separately; the caller
// opens one to make the load a unit and to avoid that cost.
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

// Wraps one compiled statement and owns it. running_ says that it has been stepped and not yet
// reset, hasRow_ that a row is current; the getters need hasRow_, and binding ends any run in
// progress. The usual order is Bind, Execute for the first row, then Next until it returns false.
class SqliteStatement final : public DbStatement {
public:
    SqliteStatement(SqliteConnection& db, sqlite3_stmt* statement, std::vector<std::string> names)
        : DbStatement(std::move(names)), db_(db), statement_(statement)
    {
    }
    // Touches just the SQLite handle, not db_. Finalizing a null handle does nothing, which
    // matters when Prepare wraps an empty statement.
    ~SqliteStatement() override { sqlite3_finalize(statement_); }

    void Bind(int position, const plat::Variant& value) override
    {
        CheckPosition(position);
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        resetIfRunning();
        check(bindValue(position, value), "no se pudo asignar el parámetro " + std::to_string(position));
    }

    void BindBlob(int position, std::string_view bytes) override
    {
        CheckPosition(position);
        resetIfRunning();
        check(sqlite3_bind_blob64(statement_, position, bytes.data(), bytes.size(), SQLITE_TRANSIENT),
              "no se pudo asignar el parámetro " + std::to_string(position));
    }

    bool Execute() override
    {
        // A reset keeps the bound values, so a statement can be executed again after changing some
        // of its parameters.
        sqlite3_reset(statement_);
        running_ = true;
        rowsAffected_ = 0;
        return step();
    }

    bool Next() override
    {
        // After the last row the statement has been reset, and stepping it again would run it from
        // the start.
        if (!hasRow_)
            return false;
        return step();
    }

    int64_t RowsAffected() const override { return rowsAffected_; }

    int ColumnCount() const override { return sqlite3_column_count(statement_); }

    std::string ColumnName(int column) const override
    {
        CheckColumn(column);
        return plat::UpperCase(sqlite3_column_name(statement_, column));
    }

    // Uses the declared type of the column where there is one, and otherwise looks at the current
    // row. For an expression the answer can therefore differ from row to row, and is Text before a
    // row has been fetched.
    ColumnKind Kind(int column) const override
    {
        CheckColumn(column);
        if (const char* declared = sqlite3_column_decltype(statement_, column))
            return kindOfDeclaredType(declared);
        if (!hasRow_)
            return ColumnKind::Text;
        // An expression (MAX(FEC_ACUM), a CASE ...) has no declared type; its
        // ISO text still reads as the date it is, as on the other engines.
        const ColumnKind stored = kindOfStorage(sqlite3_column_type(statement_, column));
        plat::TDateTime date = 0;
        if (stored == ColumnKind::Text && TryParseIsoDateTime(GetText(column), date))
            return sqlite3_column_bytes(statement_, column) == 10 ? ColumnKind::Date : ColumnKind::DateTime;
        return stored;
    }

    bool IsNull(int column) const override { return type(column) == SQLITE_NULL; }

    // NULL reads as 0, so callers that must tell them apart ask IsNull first. Fractions round to
    // the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    int64_t GetInt64(int column) const override
    {
        switch (type(column)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(statement_, column);
        case SQLITE_FLOAT:
            return static_cast<int64_t>(std::llround(sqlite3_column_double(statement_, column)));
        case SQLITE_NULL:
            return 0;
        default:
            break;
        }
        const std::string text = GetText(column);
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number: an empty text, or "12 " with its trailing blank, raises
        // an error instead of giving a partial value.
        if (error != std::errc() || end != text.data() + text.size())
            notConvertible(column, text, "un número entero");
        return value;
    }

    double GetDouble(int column) const override
    {
        switch (type(column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement_, column);
        case SQLITE_NULL:
            return 0;
        default:
            break;
        }
        const std::string text = GetText(column);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            notConvertible(column, text, "un número");
        return value;
    }

    std::string GetText(int column) const override
    {
        CheckRowColumn(column);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // The length is taken from SQLite and not from a terminator, so text with embedded zero
        // bytes arrives whole. NULL reads as an empty string.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }

    // A numeric value is taken as a TDateTime as it stands; text must be ISO. NULL reads as 0.
    plat::TDateTime GetDateTime(int column) const override
    {
        switch (type(column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement_, column);
        case SQLITE_NULL:
            return 0;
        default:
            break;
        }
        const std::string text = GetText(column);
        plat::TDateTime value = 0;
        if (!TryParseIsoDateTime(text, value))
            notConvertible(column, text, "una fecha");
        return value;
    }

    std::string GetBlob(int column) const override
    {
        CheckRowColumn(column);
        const void* bytes = sqlite3_column_blob(statement_, column);
        // SQLite returns a null pointer for a zero-length blob as well as for NULL, and both read
        // as an empty string.
        return bytes ? std::string(static_cast<const char*>(bytes),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }

protected:
    const char* Context() const override { return kContext; }

private:
    // Returns SQLite's result code for check to judge, except for an array, which has no SQL form
    // and raises directly. Text is bound with SQLITE_TRANSIENT because the local strings are gone
    // once this returns.
    int bindValue(int position, const plat::Variant& value)
    {
        switch (value.Type()) {
        case plat::VarType::Empty:
        case plat::VarType::Null:
            return sqlite3_bind_null(statement_, position);
        case plat::VarType::SmallInt:
        case plat::VarType::Integer:
        case plat::VarType::Int64:
        case plat::VarType::Byte:
        case plat::VarType::Word:
            return sqlite3_bind_int64(statement_, position, value.AsInt64());
        case plat::VarType::Boolean:
            return sqlite3_bind_int64(statement_, position, value.AsBoolean() ? 1 : 0);
        case plat::VarType::Double:
        case plat::VarType::Currency:
            return sqlite3_bind_double(statement_, position, value.AsDouble());
        case plat::VarType::Date: {
            const std::string text = FormatIsoDateTime(value.AsDateTime());
            return sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
        }
        case plat::VarType::String: {
            const std::string text = value.AsString();
            return sqlite3_bind_text64(statement_, position, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
        case plat::VarType::Array:
            break;
        }
        throw plat::EDatabaseError(std::string(kContext) + ": el parámetro " + std::to_string(position) +
                                   " no admite una matriz");
    }

    // Moves to the next row and keeps the flags in line with the result. They are cleared before
    // the error path too, so that after a failure no getter reads a stale row.
    bool step()
    {
        const int rc = db_.Step(statement_);
        if (rc == SQLITE_ROW) {
            hasRow_ = true;
            return true;
        }
        hasRow_ = false;
        running_ = false;
        if (rc == SQLITE_DONE) {
            rowsAffected_ = sqlite3_changes64(db_.Handle());
            // Reset at once so that a finished SELECT never holds a read
            // transaction open on the file.
            sqlite3_reset(statement_);
            return false;
        }
        // Passing the statement lets Fail reset it once the error text has been copied.
        db_.Fail("no se pudo ejecutar la sentencia", statement_);
    }

    void resetIfRunning()
    {
        if (running_) {
            sqlite3_reset(statement_);
            running_ = false;
            hasRow_ = false;
        }
    }

    void check(int rc, const std::string& what) const
    {
        if (rc != SQLITE_OK)
            db_.Fail(what);
    }

    int type(int column) const
    {
        CheckRowColumn(column);
        return sqlite3_column_type(statement_, column);
    }

    // Without this check SQLite would answer NULL when there is no current row, which could not be
    // told from a real NULL.
    void CheckRowColumn(int column) const
    {
        CheckColumn(column);
        if (!hasRow_)
            throw plat::EDatabaseError(std::string(kContext) + ": no hay una fila actual");
    }

    [[noreturn]] void notConvertible(int column, const std::string& text, const char* what) const
    {
        throw plat::EDatabaseError(std::string(kContext) + ": el valor '" + text + "' de la columna " +
                                   ColumnName(column) + " no es " + what);
    }

    SqliteConnection& db_;
    sqlite3_stmt* statement_;
    bool hasRow_ = false;
    bool running_ = false;
    int64_t rowsAffected_ = 0;
};

}  // namespace

// Opens or creates the file and configures the session. The destructor doesn't run when a
// constructor throws, so each failure path closes the handle itself.
SqliteConnection::SqliteConnection(const std::string& path) : uri_("sqlite:" + path)
{
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // Even a failed open usually leaves a handle, which holds the message and must still be
        // closed. The message is copied first, because closing frees it.
        lastError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw plat::EDatabaseError(std::string(kContext) + ": no se pudo abrir la base de datos '" + path +
                                   "': " + lastError_);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, static_cast<int>(kBusyTimeout.count()));
        // An in-memory database has no file and cannot use WAL.
        if (path != ":memory:")
            exec("PRAGMA journal_mode = WAL", "no se pudo activar el diario WAL");
        exec("PRAGMA synchronous = NORMAL", "no se pudo configurar la sincronización");
        // The suite's engines compare LIKE patterns with case.
        exec("PRAGMA case_sensitive_like = ON", "no se pudo configurar LIKE");
        registerFunctions();
        // SQLite calls progress about once per 10000 virtual machine instructions, which is how
        // finely the time limit is checked.
        sqlite3_progress_handler(db_, 10000, &SqliteConnection::progress, this);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

// The v2 close puts off the release while statements remain, so one destroyed later can still
// finalize its handle.
SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

// Literals that read as dates in the session's format become ISO text before SQLite sees the
// statement. Read-only mode checks in layers: first keyword and single statement, the authorizer
// during compilation, and then SQLite's own verdict on the compiled statement.
std::unique_ptr<DbStatement> SqliteConnection::Prepare(std::string_view sql, StatementMode mode)
{
    const bool readOnly = mode == StatementMode::ReadOnly;
    const SqlStatementText parsed = SqlStatementText::Parse(
        sql, PlaceholderStyle::SqliteNumbered, [this](std::string_view content) -> std::optional<std::string> {
            if (const auto date = ReadSessionDateLiteral(content, shortDateFormat_))
                return FormatIsoDateTime(*date);
            return std::nullopt;
        });
    if (readOnly && (parsed.severalStatements || !isReadingKeyword(parsed.firstKeyword)))
        FailReadOnly();

    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // Cleared first, so that a refusal by the authorizer can be told from an ordinary SQL error
    // below.
    deniedByAuthorizer_ = false;
    if (readOnly)
        sqlite3_set_authorizer(db_, &SqliteConnection::authorize, this);
    const int rc = sqlite3_prepare_v3(db_, parsed.text.c_str(), static_cast<int>(parsed.text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    // The authorizer belongs to the whole connection; left in place, it would refuse the next
    // ordinary INSERT.
    if (readOnly)
        sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (deniedByAuthorizer_) {
            lastError_ = sqlite3_errmsg(db_);
            FailReadOnly();
        }
        Fail("no se pudo preparar la sentencia");
    }
    // Wrapped before the remaining checks, so that a throw from them finalizes the statement.
    std::unique_ptr<DbStatement> result =
        std::make_unique<SqliteStatement>(*this, statement, parsed.parameterNames);
    // SQLite compiles the first statement and leaves tail at the rest. Blanks and semicolons there
    // are harmless: "SELECT 1; " passes, "SELECT 1; SELECT 2" doesn't.
    const bool trailingText = tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos;
    // SQLite reports success with a null statement when the text holds nothing but blanks or
    // comments.
    if (statement == nullptr)
        throw plat::EDatabaseError(std::string(kContext) + ": la sentencia está vacía");
    if (readOnly && (trailingText || !sqlite3_stmt_readonly(statement)))
        FailReadOnly();
    if (trailingText)
        throw plat::EDatabaseError(std::string(kContext) + ": se esperaba una sola sentencia");
    return result;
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

// Does nothing outside a transaction. SQLite rolls back by itself on some errors, and a ROLLBACK
// after that would fail and hide the first error.
void SqliteConnection::Rollback()
{
    if (InTransaction())
        exec("ROLLBACK", "no se pudo deshacer la transacción");
}

// SQLite switches autocommit off while a transaction is open.
bool SqliteConnection::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// Compares names without regard to case, and finds tables but not views.
bool SqliteConnection::TableExists(std::string_view table)
{
    auto statement = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND UPPER(name) = UPPER(?)");
    statement->Bind(1, plat::Variant(table));
    return statement->Execute();
}

// For columns A and B of T the text is INSERT INTO T (A, B) VALUES (?, ?), so rows must give their
// values in the order of `columns`.
std::unique_ptr<DbBulkInsert> SqliteConnection::BulkInsert(std::string_view table,
                                                           const std::vector<std::string>& columns)
{
    std::string sql = "INSERT INTO " + std::string(table) + " (";
    std::string values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        values += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + values + ")";
    return std::make_unique<SqliteBulkInsert>(Prepare(sql));
}

// Must be called right after the failing call, since the next SQLite call may replace the message.
// The text is copied before the reset for the same reason.
void SqliteConnection::Fail(const std::string& what, sqlite3_stmt* resetAfter)
{
    lastError_ = sqlite3_errmsg(db_);
    const std::string message =
        timedOut_ ? std::string(kContext) + ": la sentencia superó el tiempo límite de " +
                        std::to_string(timeout_.count()) + " ms"
                  : std::string(kContext) + ": " + what + ": " + lastError_;
    // Cleared once reported, so that the next failure isn't taken for a timeout.
    timedOut_ = false;
    if (resetAfter)
        sqlite3_reset(resetAfter);
    throw plat::EDatabaseError(message);
}

void SqliteConnection::FailReadOnly()
{
    throw plat::EDatabaseError(std::string(kContext) + ": la consulta debe ser una única sentencia de solo lectura");
}

// Arms the deadline that progress checks. The limit covers one step, so each row fetched starts a
// new count, and a limit of zero leaves the deadline off. Restoring the maximum afterwards keeps
// an old deadline from interrupting what exec runs later, such as a COMMIT.
int SqliteConnection::Step(sqlite3_stmt* statement)
{
    timedOut_ = false;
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
        // SQLite allocates this copy of the message and the caller must free it; Fail reads the
        // same text from the connection.
        sqlite3_free(message);
        Fail(what);
    }
}

// UPPER and LOWER replace SQLite's built-in ones, which by default change ASCII letters alone.
// TO_DATE appears twice because SQLite tells functions apart by name and argument count. `this` is
// stored as user data, so the connection must stay at its address.
void SqliteConnection::registerFunctions()
{
    struct Function {
        const char* name;
        int arguments;
        void (*body)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr std::array<Function, 6> functions{{{"UPPER", 1, &caseFunction<plat::AnsiUpperCase>},
                                                         {"LOWER", 1, &caseFunction<plat::AnsiLowerCase>},
                                                         {"CHR", 1, &chrFunction},
                                                         {"NVL", 2, &nvlFunction},
                                                         {"TO_DATE", 1, &toDateFunction},
                                                         {"TO_DATE", 2, &toDateFunction}}};
    for (const Function& f : functions) {
        if (sqlite3_create_function_v2(db_, f.name, f.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this, f.body,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(std::string("no se pudo registrar la función ") + f.name);
    }
}

int SqliteConnection::progress(void* self)
{
    auto* connection = static_cast<SqliteConnection*>(self);
    if (std::chrono::steady_clock::now() < connection->deadline_)
        return 0;
    connection->timedOut_ = true;
    // A nonzero answer makes SQLite abandon the statement with an interrupt error; timedOut_ tells
    // Fail why.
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
    case SQLITE_FUNCTION:
        for (const char* forbidden : kForbiddenFunctions) {
            // For a function call the second text argument holds its name; the comparison ignores
            // case, as SQL does.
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

}  // namespace server
