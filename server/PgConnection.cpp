#include "server/PgConnection.h"

#include "server/IsoDateTime.h"
#include "server/SqlStatementText.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>

namespace server {

namespace {

constexpr const char* kContext = "PostgreSQL";
constexpr const char* kReadOnlySavepoint = "varuno_lectura";

// Type identifiers of pg_type that the suite's tables use.
enum PgType : unsigned {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184,
};

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result wrap(PGresult* result) { return Result(result, &PQclear); }

ColumnKind kindOfType(unsigned type)
{
    switch (type) {
    case kBool:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        return ColumnKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return ColumnKind::Double;
    case kDate:
        return ColumnKind::Date;
    case kTimestamp:
    case kTimestampTz:
        return ColumnKind::DateTime;
    case kBytea:
        return ColumnKind::Blob;
    default:
        return ColumnKind::Text;
    }
}

std::string doubleText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("NaN");
}

// The text a value travels as; nullopt for SQL NULL.
std::optional<std::string> textOf(const plat::Variant& value, int position)
{
    switch (value.Type()) {
    case plat::VarType::Empty:
    case plat::VarType::Null:
        return std::nullopt;
    case plat::VarType::SmallInt:
    case plat::VarType::Integer:
    case plat::VarType::Int64:
    case plat::VarType::Byte:
    case plat::VarType::Word:
        return std::to_string(value.AsInt64());
    case plat::VarType::Boolean:
        return std::string(value.AsBoolean() ? "1" : "0");
    case plat::VarType::Double:
    case plat::VarType::Currency:
        return doubleText(value.AsDouble());
    case plat::VarType::Date:
        return FormatIsoDateTime(value.AsDateTime());
    case plat::VarType::String:
        return value.AsString();
    case plat::VarType::Array:
        break;
    }
    throw plat::EDatabaseError(std::string(kContext) + ": el parámetro " + std::to_string(position) +
                               " no admite una matriz");
}

// COPY's text format: backslash escapes, \N for NULL.
void appendCopyField(std::string& line, const std::optional<std::string>& text)
{
    if (!text) {
        line += "\\N";
        return;
    }
    for (const char c : *text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line.push_back(c);
        }
    }
}

void ignoreNotice(void*, const char*) {}

class PgStatement final : public DbStatement, public PgConnection::WireUser {
public:
    PgStatement(PgConnection& db, std::string name, std::vector<std::string> names, bool readOnly,
                const PGresult* description)
        : DbStatement(std::move(names)), db_(db), name_(std::move(name)), readOnly_(readOnly)
    {
        values_.resize(static_cast<std::size_t>(ParameterCount()));
        formats_.assign(values_.size(), 0);
        for (int i = 0; i < PQnfields(description); ++i) {
            columnNames_.emplace_back(PQfname(description, i));
            columnTypes_.push_back(PQftype(description, i));
        }
    }

    ~PgStatement() override
    {
        try {
            finishStream();
        } catch (...) {
        }
        db_.DeallocateLater(name_);
    }

    void Bind(int position, const plat::Variant& value) override
    {
        CheckPosition(position);
        const auto index = static_cast<std::size_t>(position - 1);
        values_[index] = textOf(value, position);
        formats_[index] = 0;
    }

    void BindBlob(int position, std::string_view bytes) override
    {
        CheckPosition(position);
        const auto index = static_cast<std::size_t>(position - 1);
        values_[index] = std::string(bytes);
        formats_[index] = 1;
    }

    bool Execute() override
    {
        finishStream();
        rowsAffected_ = 0;
        error_.reset();
        beginWrapper();
        db_.AcquireWire(this);
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const std::optional<std::string>& value : values_) {
            values.push_back(value ? value->c_str() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->size()) : 0);
        }
        if (!PQsendQueryPrepared(db_.Handle(), name_.c_str(), static_cast<int>(values.size()), values.data(),
                                 lengths.data(), formats_.data(), 0)) {
            const std::string message = db_.ErrorMessage("no se pudo enviar la sentencia", nullptr);
            endWrapper();
            db_.ReleasedWire(this);
            throw plat::EDatabaseError(message);
        }
        PQsetSingleRowMode(db_.Handle());
        streaming_ = true;
        return fetch();
    }

    bool Next() override
    {
        if (!row_)
            return false;
        return fetch();
    }

    int64_t RowsAffected() const override { return rowsAffected_; }
    int ColumnCount() const override { return static_cast<int>(columnNames_.size()); }

    std::string ColumnName(int column) const override
    {
        CheckColumn(column);
        // Unquoted names fold to lower case here and to upper case in the
        // suite's other engines; the suite writes them in upper case.
        return plat::UpperCase(columnNames_[static_cast<std::size_t>(column)]);
    }

    ColumnKind Kind(int column) const override
    {
        CheckColumn(column);
        return kindOfType(columnTypes_[static_cast<std::size_t>(column)]);
    }

    bool IsNull(int column) const override
    {
        checkRow(column);
        return PQgetisnull(row_.get(), 0, column) != 0;
    }

    int64_t GetInt64(int column) const override
    {
        if (IsNull(column))
            return 0;
        const std::string_view text = raw(column);
        if (columnTypes_[static_cast<std::size_t>(column)] == kBool)
            return text == "t" ? 1 : 0;
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size())
            return value;
        return static_cast<int64_t>(std::llround(GetDouble(column)));
    }

    double GetDouble(int column) const override
    {
        if (IsNull(column))
            return 0;
        const std::string_view text = raw(column);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            notConvertible(column, text, "un número");
        return value;
    }

    std::string GetText(int column) const override
    {
        if (IsNull(column))
            return {};
        return std::string(raw(column));
    }

    plat::TDateTime GetDateTime(int column) const override
    {
        if (IsNull(column))
            return 0;
        const std::string_view text = raw(column);
        plat::TDateTime value = 0;
        if (!TryParseIsoDateTime(text, value))
            notConvertible(column, text, "una fecha");
        return value;
    }

    std::string GetBlob(int column) const override
    {
        if (IsNull(column))
            return {};
        if (columnTypes_[static_cast<std::size_t>(column)] != kBytea)
            return std::string(raw(column));
        std::size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(row_.get(), 0, column)), &length);
        if (!bytes)
            throw plat::EDatabaseError(std::string(kContext) + ": no se pudo leer el binario de la columna " +
                                       ColumnName(column));
        std::string out(reinterpret_cast<const char*>(bytes), length);
        PQfreemem(bytes);
        return out;
    }

    // Someone else needs the connection: keep the rest of the result here.
    void ReleaseWire() override
    {
        while (streaming_) {
            if (PGresult* next = PQgetResult(db_.Handle()))
                buffered_.push_back(wrap(next));
            else
                streamDone();
        }
    }

protected:
    const char* Context() const override { return kContext; }

private:
    bool fetch()
    {
        row_.reset();
        for (;;) {
            Result result = nextResult();
            if (!result) {
                if (error_)
                    throw plat::EDatabaseError(*error_);
                return false;
            }
            switch (PQresultStatus(result.get())) {
            case PGRES_SINGLE_TUPLE:
                row_ = std::move(result);
                return true;
            case PGRES_TUPLES_OK:
                break;
            case PGRES_COMMAND_OK:
                rowsAffected_ = std::atoll(PQcmdTuples(result.get()));
                break;
            default:
                // Read on to the end of the results: the connection must be
                // free before the error leaves.
                if (!error_)
                    error_ = db_.ErrorMessage("no se pudo ejecutar la sentencia", result.get());
                break;
            }
        }
    }

    Result nextResult()
    {
        if (!buffered_.empty()) {
            Result next = std::move(buffered_.front());
            buffered_.pop_front();
            return next;
        }
        if (!streaming_)
            return wrap(nullptr);
        PGresult* next = PQgetResult(db_.Handle());
        if (!next)
            streamDone();
        return wrap(next);
    }

    void streamDone()
    {
        streaming_ = false;
        endWrapper();
        db_.ReleasedWire(this);
    }

    // Leaves the statement idle: results still on the wire are read and dropped.
    void finishStream()
    {
        ReleaseWire();
        buffered_.clear();
        row_.reset();
    }

    void beginWrapper()
    {
        if (!readOnly_)
            return;
        savepoint_ = db_.InTransaction();
        const std::string begin = savepoint_ ? std::string("SAVEPOINT ") + kReadOnlySavepoint : "BEGIN";
        db_.Exec(begin + "; SET TRANSACTION READ ONLY", "no se pudo iniciar la lectura");
        wrapperOpen_ = true;
    }

    // Undone rather than committed: it only read, and a failed read must not
    // spoil the caller's transaction.
    void endWrapper()
    {
        if (!wrapperOpen_)
            return;
        wrapperOpen_ = false;
        db_.Exec(savepoint_ ? std::string("ROLLBACK TO SAVEPOINT ") + kReadOnlySavepoint + "; RELEASE SAVEPOINT " +
                                  kReadOnlySavepoint
                            : std::string("ROLLBACK"),
                 "no se pudo terminar la lectura");
    }

    void checkRow(int column) const
    {
        CheckColumn(column);
        if (!row_)
            throw plat::EDatabaseError(std::string(kContext) + ": no hay una fila actual");
    }

    std::string_view raw(int column) const
    {
        return std::string_view(PQgetvalue(row_.get(), 0, column),
                                static_cast<std::size_t>(PQgetlength(row_.get(), 0, column)));
    }

    [[noreturn]] void notConvertible(int column, std::string_view text, const char* what) const
    {
        throw plat::EDatabaseError(std::string(kContext) + ": el valor '" + std::string(text) + "' de la columna " +
                                   ColumnName(column) + " no es " + what);
    }

    PgConnection& db_;
    std::string name_;
    bool readOnly_;
    std::vector<std::optional<std::string>> values_;
    std::vector<int> formats_;
    std::vector<std::string> columnNames_;
    std::vector<unsigned> columnTypes_;
    Result row_ = wrap(nullptr);
    std::deque<Result> buffered_;
    std::optional<std::string> error_;
    bool streaming_ = false;
    bool wrapperOpen_ = false;
    bool savepoint_ = false;
    int64_t rowsAffected_ = 0;
};

class PgBulkInsert final : public DbBulkInsert, public PgConnection::WireUser {
public:
    PgBulkInsert(PgConnection& db, std::string_view table, const std::vector<std::string>& columns)
        : db_(db), columnCount_(columns.size())
    {
        copy_ = "COPY " + std::string(table) + " (";
        for (std::size_t i = 0; i < columns.size(); ++i)
            copy_ += (i ? ", " : "") + columns[i];
        copy_ += ") FROM STDIN";
    }

    ~PgBulkInsert() override
    {
        if (copying_) {
            PQputCopyEnd(db_.Handle(), "carga abandonada");
            while (PGresult* result = PQgetResult(db_.Handle()))
                PQclear(result);
            db_.ReleasedWire(this);
        }
    }

    void Add(const std::vector<plat::Variant>& row) override
    {
        if (row.size() != columnCount_)
            throw plat::EDatabaseError(std::string(kContext) + ": la fila tiene " + std::to_string(row.size()) +
                                       " valores y se esperaban " + std::to_string(columnCount_));
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                pending_.push_back('\t');
            appendCopyField(pending_, textOf(row[i], static_cast<int>(i) + 1));
        }
        pending_.push_back('\n');
        if (pending_.size() >= kFlushBytes)
            send();
    }

    void Finish() override
    {
        send();
        endCopy();
    }

    // Another command needs the connection: the COPY ends here and starts
    // again with the next rows.
    void ReleaseWire() override { endCopy(); }

private:
    static constexpr std::size_t kFlushBytes = 1 << 20;

    void send()
    {
        if (pending_.empty())
            return;
        if (!copying_) {
            db_.AcquireWire(this);
            Result result = wrap(PQexec(db_.Handle(), copy_.c_str()));
            if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
                db_.ReleasedWire(this);
                db_.Fail("no se pudo iniciar la carga masiva", result.get());
            }
            copying_ = true;
        }
        if (PQputCopyData(db_.Handle(), pending_.data(), static_cast<int>(pending_.size())) != 1)
            db_.Fail("no se pudo enviar la carga masiva", nullptr);
        pending_.clear();
    }

    void endCopy()
    {
        if (!copying_)
            return;
        copying_ = false;
        std::optional<std::string> error;
        if (PQputCopyEnd(db_.Handle(), nullptr) != 1)
            error = db_.ErrorMessage("no se pudo terminar la carga masiva", nullptr);
        while (PGresult* next = PQgetResult(db_.Handle())) {
            Result result = wrap(next);
            if (PQresultStatus(result.get()) != PGRES_COMMAND_OK && !error)
                error = db_.ErrorMessage("falló la carga masiva", result.get());
        }
        db_.ReleasedWire(this);
        if (error)
            throw plat::EDatabaseError(*error);
    }

    PgConnection& db_;
    std::size_t columnCount_;
    std::string copy_;
    std::string pending_;
    bool copying_ = false;
};

bool isReadingKeyword(const std::string& keyword)
{
    return keyword == "SELECT" || keyword == "WITH" || keyword == "VALUES";
}

}  // namespace

PgConnection::PgConnection(const DbUri& uri) : uri_(uri)
{
    conn_ = PQconnectdb(uri_.target.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = ErrorMessage("no se pudo conectar a " + uri_.masked, nullptr);
        PQfinish(conn_);
        conn_ = nullptr;
        throw plat::EDatabaseError(message);
    }
    PQsetNoticeProcessor(conn_, &ignoreNotice, nullptr);
    try {
        Exec("SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, DMY'; SET client_min_messages = warning",
             "no se pudo preparar la sesión");
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

std::unique_ptr<DbStatement> PgConnection::Prepare(std::string_view sql, StatementMode mode)
{
    const bool readOnly = mode == StatementMode::ReadOnly;
    const SqlStatementText parsed = SqlStatementText::Parse(sql, PlaceholderStyle::Dollar);
    if (readOnly && (parsed.severalStatements || !isReadingKeyword(parsed.firstKeyword)))
        throw plat::EDatabaseError(ReadOnlyMessage());
    // A statement that does not prepare spoils the transaction it is in;
    // a read must not spoil the caller's, so it prepares in a savepoint.
    const bool guarded = readOnly && inTransaction_;
    if (guarded)
        Exec(std::string("SAVEPOINT ") + kReadOnlySavepoint, "no se pudo preparar la lectura");
    AcquireWire(nullptr);
    const std::string name = "varuno_" + std::to_string(++statementCounter_);
    Result prepared = wrap(PQprepare(conn_, name.c_str(), parsed.text.c_str(),
                                     static_cast<int>(parsed.parameterNames.size()), nullptr));
    Result description = wrap(PQresultStatus(prepared.get()) == PGRES_COMMAND_OK
                                  ? PQdescribePrepared(conn_, name.c_str())
                                  : nullptr);
    const bool ok = description && PQresultStatus(description.get()) == PGRES_COMMAND_OK;
    std::string message;
    if (!ok) {
        message = description ? ErrorMessage("no se pudo describir la sentencia", description.get())
                              : ErrorMessage("no se pudo preparar la sentencia", prepared.get());
        if (description)
            DeallocateLater(name);
    }
    if (guarded)
        Exec(ok ? std::string("RELEASE SAVEPOINT ") + kReadOnlySavepoint
                : std::string("ROLLBACK TO SAVEPOINT ") + kReadOnlySavepoint + "; RELEASE SAVEPOINT " +
                      kReadOnlySavepoint,
             "no se pudo preparar la lectura");
    if (!ok)
        throw plat::EDatabaseError(message);
    return std::make_unique<PgStatement>(*this, name, parsed.parameterNames, readOnly, description.get());
}

void PgConnection::Begin()
{
    if (inTransaction_)
        throw plat::EDatabaseError(std::string(kContext) + ": ya hay una transacción abierta");
    Exec("BEGIN", "no se pudo iniciar la transacción");
    inTransaction_ = true;
}

void PgConnection::Commit()
{
    AcquireWire(nullptr);
    inTransaction_ = false;
    Result result = wrap(PQexec(conn_, "COMMIT"));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        Fail("no se pudo confirmar la transacción", result.get());
    // A transaction that had failed ends with ROLLBACK although COMMIT was asked.
    if (std::string_view(PQcmdStatus(result.get())) == "ROLLBACK")
        throw plat::EDatabaseError(std::string(kContext) +
                                   ": la transacción tenía un error y se deshizo en lugar de confirmarse");
    deallocatePending();
}

void PgConnection::Rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    Exec("ROLLBACK", "no se pudo deshacer la transacción");
    deallocatePending();
}

void PgConnection::SetStatementTimeout(std::chrono::milliseconds limit)
{
    Exec("SET statement_timeout = " + std::to_string(limit.count()), "no se pudo fijar el tiempo límite");
    timeout_ = limit;
}

void PgConnection::SetShortDateFormat(const std::string& format)
{
    std::string order = plat::DateOrder(format).substr(0, 3);
    if (order != "DMY" && order != "MDY" && order != "YMD")
        order = "DMY";
    Exec("SET DateStyle = 'ISO, " + order + "'", "no se pudo fijar el formato de fecha");
}

bool PgConnection::TableExists(std::string_view table)
{
    auto statement = Prepare("SELECT 1 FROM information_schema.tables "
                             "WHERE table_schema = current_schema() AND table_name = LOWER(?)");
    statement->Bind(1, plat::Variant(table));
    return statement->Execute();
}

std::unique_ptr<DbBulkInsert> PgConnection::BulkInsert(std::string_view table, const std::vector<std::string>& columns)
{
    return std::make_unique<PgBulkInsert>(*this, table, columns);
}

void PgConnection::AcquireWire(WireUser* user)
{
    if (wireUser_ && wireUser_ != user) {
        WireUser* previous = wireUser_;
        wireUser_ = nullptr;
        previous->ReleaseWire();
    }
    wireUser_ = user;
    if (!user)
        deallocatePending();
}

void PgConnection::ReleasedWire(WireUser* user)
{
    if (wireUser_ == user)
        wireUser_ = nullptr;
}

void PgConnection::Exec(const std::string& sql, const std::string& what)
{
    AcquireWire(nullptr);
    Result result = wrap(PQexec(conn_, sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(what, result.get());
}

std::string PgConnection::ErrorMessage(const std::string& what, const pg_result* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    lastError_ = uri_.Hide(plat::Trim(primary ? primary : (conn_ ? PQerrorMessage(conn_) : "sin memoria")));
    const std::string code = state ? state : "";
    if (code == "25006")  // read_only_sql_transaction
        return ReadOnlyMessage();
    if (code == "57014")  // query_canceled, here by statement_timeout
        return std::string(kContext) + ": la sentencia superó el tiempo límite de " +
               std::to_string(timeout_.count()) + " ms";
    return std::string(kContext) + ": " + uri_.Hide(what) + ": " + lastError_;
}

void PgConnection::Fail(const std::string& what, const pg_result* result)
{
    throw plat::EDatabaseError(ErrorMessage(what, result));
}

std::string PgConnection::ReadOnlyMessage()
{
    return std::string(kContext) + ": la consulta debe ser una única sentencia de solo lectura";
}

void PgConnection::DeallocateLater(std::string name)
{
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
    for (const std::string& name : pendingDeallocations_)
        sql += "DEALLOCATE " + name + ";";
    pendingDeallocations_.clear();
    Result result = wrap(PQexec(conn_, sql.c_str()));
}

}  // namespace server
