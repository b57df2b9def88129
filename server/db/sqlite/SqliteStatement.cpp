/*
 * Runs one prepared SQLite statement behind the DbStatement interface and converts between the
 * platform's variants and SQLite's storage types. Values are bound first, Execute steps to the
 * first row, and Next steps on while there is one. Two flags carry the state between calls: one
 * says a row can be read, the other that the statement must be reset before it is bound again.
 * Getters go by the storage type of the value in the current row, while Kind prefers the type
 * declared for the column. Failures reported by SQLite go through the connection, and values that
 * cannot be converted raise EDatabaseError.
 */
#include "server/db/sqlite/SqliteStatement.h"

#include "platform/Exception.h"
#include "platform/IsoDateTime.h"
#include "platform/StrUtils.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace server {

namespace {

constexpr const char* kSqliteContext = "SQLite";

// Looks for each fragment anywhere in the upper-cased declaration, so VARCHAR(20) matches CHAR and
// NUMERIC(10,2) matches NUM. Order matters: DATETIME also contains DATE and would lose its time
// part if the shorter fragment came first. A declaration that matches nothing counts as text.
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

// Used for results without a declared type, where the stored value is the only evidence of what
// the column holds.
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

// Owns the sqlite3_stmt and finalizes it on destruction, but only borrows the connection, which
// must outlive it. Parameter positions follow SQLite and start at 1; column numbers start at 0.
class SqliteStatement final : public DbStatement {
public:
    SqliteStatement(SqliteConnection& db, sqlite3_stmt* statement, std::vector<std::string> names)
        : DbStatement(std::move(names)), db_(db), statement_(statement)
    {
    }
    ~SqliteStatement() override { sqlite3_finalize(statement_); }

    void Bind(int position, const plat::Variant& value) override
    {
        CheckPosition(position);
        // SQLite refuses to bind a statement that has been stepped and not reset. The reset keeps
        // the other parameters' values, so a caller may change just one before executing again.
        resetIfRunning();
        check(bindValue(position, value), "no se pudo asignar el parámetro " + std::to_string(position));
    }

    void BindBlob(int position, std::string_view bytes) override
    {
        CheckPosition(position);
        resetIfRunning();
        // The bytes are copied by SQLite, so the caller's buffer need not live until Execute.
        check(sqlite3_bind_blob64(statement_, position, bytes.data(), bytes.size(), SQLITE_TRANSIENT),
              "no se pudo asignar el parámetro " + std::to_string(position));
    }

    bool Execute() override
    {
        // Rewinds a run that may still be in progress, so Execute starts again from the first row
        // with the current bindings. The return code is ignored because it only repeats the error
        // of the previous step.
        sqlite3_reset(statement_);
        running_ = true;
        rowsAffected_ = 0;
        return step();
    }

    bool Next() override
    {
        // Without this test, a call after the last row would step a statement already reset, and
        // SQLite would run it again from the beginning.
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

    ColumnKind Kind(int column) const override
    {
        CheckColumn(column);
        // The declared type needs no current row, so table columns can be described before
        // Execute. An expression without one is reported as text until a row is there.
        if (const char* declared = sqlite3_column_decltype(statement_, column))
            return kindOfDeclaredType(declared);
        if (!hasRow_)
            return ColumnKind::Text;
        // An expression (MAX(FEC_ACUM), a CASE ...) has no declared type; its
        // ISO text still reads as the date it is, as on the other engines.
        const ColumnKind stored = kindOfStorage(sqlite3_column_type(statement_, column));
        plat::TDateTime date = 0;
        // Ten bytes is the length of a date alone, as in 2026-08-30; parseable text of another
        // length is taken to carry a time.
        if (stored == ColumnKind::Text && plat::TryParseIsoDateTime(GetText(column), date))
            return sqlite3_column_bytes(statement_, column) == 10 ? ColumnKind::Date : ColumnKind::DateTime;
        return stored;
    }

    bool IsNull(int column) const override { return type(column) == SQLITE_NULL; }

    int64_t GetInt64(int column) const override
    {
        switch (type(column)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(statement_, column);
        case SQLITE_FLOAT:
            // Rounds to the nearest integer with halves going away from zero: 2.5 reads as 3 and
            // -2.5 as -3.
            return static_cast<int64_t>(std::llround(sqlite3_column_double(statement_, column)));
        case SQLITE_NULL:
            // NULL reads as 0 here and in the other numeric getters, so callers that must tell
            // them apart have to ask IsNull.
            return 0;
        default:
            break;
        }
        return wholeTextAs<int64_t>(column, "un número entero");
    }

    double GetDouble(int column) const override
    {
        if (const std::optional<double> number = storedNumber(column))
            return *number;
        return wholeTextAs<double>(column, "un número");
    }

    std::string GetText(int column) const override
    {
        CheckRowColumn(column);
        // The text is fetched before its byte count, since fetching may convert the value and
        // change its size. The copy is needed because SQLite's buffer does not survive the next
        // step or reset.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }

    plat::TDateTime GetDateTime(int column) const override
    {
        // A stored number is taken directly as a TDateTime, with NULL as 0; other values must
        // parse as ISO text.
        if (const std::optional<double> number = storedNumber(column))
            return *number;
        const std::string text = GetText(column);
        plat::TDateTime value = 0;
        if (!plat::TryParseIsoDateTime(text, value))
            notConvertible(column, text, "una fecha");
        return value;
    }

    std::string GetBlob(int column) const override
    {
        CheckRowColumn(column);
        const void* bytes = sqlite3_column_blob(statement_, column);
        // SQLite gives a null pointer for NULL and for a blob of length zero, so both come back as
        // an empty string.
        return bytes ? std::string(static_cast<const char*>(bytes),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }

protected:
    const char* Context() const override { return kSqliteContext; }

private:
    int bindValue(int position, const plat::Variant& value)
    {
        // Empty and Null variants both become SQL NULL, and booleans are stored as 1 or 0. Arrays
        // have no SQLite counterpart and leave the switch to reach the throw below it.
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
            // Dates are stored as ISO text, the form GetDateTime parses back.
            const std::string text = plat::FormatIsoDateTime(value.AsDateTime());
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
        throw plat::EDatabaseError(std::string(kSqliteContext) + ": el parámetro " + std::to_string(position) +
                                   " no admite una matriz");
    }

    bool step()
    {
        // Shared by Execute and Next, so the flags change in one place: a row keeps the statement
        // running, anything else ends the run.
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
        // No return follows this call, so the method relies on Fail never coming back.
        db_.Fail("no se pudo ejecutar la sentencia", statement_);
    }

    void resetIfRunning()
    {
        // Clearing hasRow_ together with the reset stops the getters from reading columns of a row
        // that is no longer current.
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

    void CheckRowColumn(int column) const
    {
        // The column number is checked first, then the presence of a row; SQLite's column
        // functions are undefined without a current row.
        CheckColumn(column);
        if (!hasRow_)
            throw plat::EDatabaseError(std::string(kSqliteContext) + ": no hay una fila actual");
    }

    // What a column stored as a number holds, 0 for NULL; nothing for text
    // (and blobs), which the caller reads as it must.
    std::optional<double> storedNumber(int column) const
    {
        // The type is read before any conversion, because SQLite leaves it undefined once a value
        // has been converted.
        switch (type(column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement_, column);
        case SQLITE_NULL:
            return 0.0;
        default:
            return std::nullopt;
        }
    }

    // A number stored as text converts only when the whole text is one.
    template <typename Number>
    Number wholeTextAs(int column, const char* what) const
    {
        const std::string text = GetText(column);
        Number value = 0;
        // Parsing does not depend on the locale and must consume every character: "12" converts,
        // while "12 ", "+12", "12abc" and the empty string are refused, as is a number out of
        // range.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            notConvertible(column, text, what);
        return value;
    }

    [[noreturn]] void notConvertible(int column, const std::string& text, const char* what) const
    {
        throw plat::EDatabaseError(std::string(kSqliteContext) + ": el valor '" + text + "' de la columna " +
                                   ColumnName(column) + " no es " + what);
    }

    SqliteConnection& db_;
    sqlite3_stmt* statement_;
    // True only while the last step delivered a row.
    bool hasRow_ = false;
    // True from Execute until the rows end, a step fails or a new binding resets the statement.
    bool running_ = false;
    int64_t rowsAffected_ = 0;
};

}  // namespace

std::unique_ptr<DbStatement> MakeSqliteStatement(SqliteConnection& db, sqlite3_stmt* statement,
                                                 std::vector<std::string> parameterNames)
{
    return std::make_unique<SqliteStatement>(db, statement, std::move(parameterNames));
}

}  // namespace server
