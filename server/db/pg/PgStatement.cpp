/*
 * Runs one server-side prepared statement and hands out its rows one by one. Execute binds the
 * stored values, takes the wire and starts streaming; fetch then moves results into row_, which
 * the getters read. A read-only statement is wrapped in its own transaction or savepoint, closed
 * as soon as the stream ends. If another command needs the wire, ReleaseWire moves the remaining
 * results to buffered_, and nextResult serves them from there, so callers see no difference.
 */
#include "server/db/pg/PgStatement.h"

#include "server/db/pg/PgValues.h"

#include "platform/Exception.h"
#include "platform/IsoDateTime.h"
#include "platform/StrUtils.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <deque>
#include <optional>

namespace server {

namespace {

class PgStatement final : public DbStatement, public PgConnection::WireUser {
public:
    PgStatement(PgConnection& db, std::string name, std::vector<std::string> names, bool readOnly,
                const PGresult* description)
        : DbStatement(std::move(names)), db_(db), name_(std::move(name)), readOnly_(readOnly)
    {
        // Parameters start without a value, and one that is never bound is sent as NULL.
        values_.resize(static_cast<std::size_t>(ParameterCount()));
        formats_.assign(values_.size(), 0);
        // Column names and types come from the description, so they can be asked for before the
        // first Execute.
        for (int i = 0; i < PQnfields(description); ++i) {
            columnNames_.emplace_back(PQfname(description, i));
            columnTypes_.push_back(PQftype(description, i));
        }
        // Counted last, once the members are filled; from here until the destructor the connection
        // will not replace its session.
        db_.StatementOpened();
    }

    ~PgStatement() override
    {
        // A destructor must not let an exception out, so a failure while draining the stream is
        // dropped. Draining comes first so that the wire is normally free for the DEALLOCATE.
        try {
            finishStream();
        } catch (...) {
        }
        db_.DeallocateLater(name_);
        db_.StatementClosed();
    }

    void Bind(int position, const plat::Variant& value) override
    {
        CheckPosition(position);
        const auto index = static_cast<std::size_t>(position - 1);
        values_[index] = PgParameterText(value, position);
        // Format 0 is text. It is set again on each Bind, because an earlier BindBlob may have
        // left the position binary.
        formats_[index] = 0;
    }

    void BindBlob(int position, std::string_view bytes) override
    {
        CheckPosition(position);
        const auto index = static_cast<std::size_t>(position - 1);
        values_[index] = std::string(bytes);
        // Format 1 is binary: the bytes travel unescaped and may contain zeros, since the length
        // is sent with them.
        formats_[index] = 1;
    }

    bool Execute() override
    {
        // Leftovers of an earlier run are discarded first, which makes the statement reusable;
        // bound values stay.
        finishStream();
        rowsAffected_ = 0;
        error_.reset();
        // Comes before the wire is taken, because the wrapper is opened with Exec, which claims
        // the wire for the connection itself.
        beginWrapper();
        db_.AcquireWire(this);
        std::vector<const char*> values;
        std::vector<int> lengths;
        // A null pointer means SQL NULL, while an empty text is a valid pointer with length 0. The
        // pointers refer to values_, which does not change before the send.
        for (const std::optional<std::string>& value : values_) {
            values.push_back(value ? value->c_str() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->size()) : 0);
        }
        if (!PQsendQueryPrepared(db_.Handle(), name_.c_str(), static_cast<int>(values.size()), values.data(),
                                 lengths.data(), formats_.data(), 0)) {
            // Read before endWrapper, whose ROLLBACK would replace the connection's error text.
            const std::string message = db_.ErrorMessage("no se pudo enviar la sentencia", nullptr);
            endWrapper();
            db_.ReleasedWire(this);
            throw plat::EDatabaseError(message);
        }
        // libpq accepts this only right after the send and before the first result is read;
        // otherwise the whole result would be collected in memory.
        PQsetSingleRowMode(db_.Handle());
        streaming_ = true;
        return fetch();
    }

    bool Next() override
    {
        // No current row means that nothing was executed or the rows ran out, so calling again
        // after the end keeps returning false.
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
        return PgColumnKind(columnTypes_[static_cast<std::size_t>(column)]);
    }

    bool IsNull(int column) const override
    {
        checkRow(column);
        return PQgetisnull(row_.get(), 0, column) != 0;
    }

    int64_t GetInt64(int column) const override
    {
        // NULL reads as 0; callers that must tell them apart ask IsNull.
        if (IsNull(column))
            return 0;
        const std::string_view text = raw(column);
        int64_t value = 0;
        if (!PgReadInt64(text, columnTypes_[static_cast<std::size_t>(column)], value))
            notConvertible(column, text, "un número");
        return value;
    }

    double GetDouble(int column) const override
    {
        if (IsNull(column))
            return 0;
        const std::string_view text = raw(column);
        double value = 0;
        if (!PgReadDouble(text, value))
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
        if (!plat::TryParseIsoDateTime(text, value))
            notConvertible(column, text, "una fecha");
        return value;
    }

    std::string GetBlob(int column) const override
    {
        if (IsNull(column))
            return {};
        // Only bytea arrives in an escaped form that needs decoding; other types give their text
        // as it came.
        if (columnTypes_[static_cast<std::size_t>(column)] != kPgBytea)
            return std::string(raw(column));
        std::optional<std::string> bytes = PgReadBytea(PQgetvalue(row_.get(), 0, column));
        if (!bytes)
            throw plat::EDatabaseError(std::string(kPgContext) + ": no se pudo leer el binario de la columna " +
                                       ColumnName(column));
        return std::move(*bytes);
    }

    // Someone else needs the connection: keep the rest of the result here.
    void ReleaseWire() override
    {
        // Error results are stored too, so a failure in this statement is raised by its own Next
        // and not in the command that wanted the wire. Reading the final null closes the wrapper
        // and frees the wire.
        while (streaming_) {
            if (PGresult* next = PQgetResult(db_.Handle()))
                buffered_.push_back(WrapPgResult(next));
            else
                streamDone();
        }
    }

protected:
    const char* Context() const override { return kPgContext; }

private:
    bool fetch()
    {
        // The old row goes first, so after the end or an error the getters find no current row.
        row_.reset();
        for (;;) {
            PgResult result = nextResult();
            if (!result) {
                if (error_)
                    throw plat::EDatabaseError(*error_);
                return false;
            }
            switch (PQresultStatus(result.get())) {
            case PGRES_SINGLE_TUPLE:
                row_ = std::move(result);
                return true;
            // In single-row mode this is the empty result that follows the last row; reading goes
            // on until the null.
            case PGRES_TUPLES_OK:
                break;
            case PGRES_COMMAND_OK:
                // The count comes as text, "3" for three updated rows. Commands without a count
                // give an empty text, which becomes 0.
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

    PgResult nextResult()
    {
        // Buffered results are older than anything on the wire, so they go first to keep the row
        // order.
        if (!buffered_.empty()) {
            PgResult next = std::move(buffered_.front());
            buffered_.pop_front();
            return next;
        }
        if (!streaming_)
            return WrapPgResult(nullptr);
        PGresult* next = PQgetResult(db_.Handle());
        if (!next)
            streamDone();
        return WrapPgResult(next);
    }

    void streamDone()
    {
        // Must be cleared before endWrapper: its Exec can call ReleaseWire on this same object,
        // whose loop then has nothing to do.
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
        // Remembered so that endWrapper undoes what was really opened: a savepoint inside the
        // caller's transaction, or a transaction of its own.
        savepoint_ = db_.InTransaction();
        const std::string begin = savepoint_ ? std::string("SAVEPOINT ") + kPgReadOnlySavepoint : "BEGIN";
        db_.Exec(begin + "; SET TRANSACTION READ ONLY", "no se pudo iniciar la lectura");
        wrapperOpen_ = true;
    }

    // Undone rather than committed: it only read, and a failed read must not
    // spoil the caller's transaction.
    void endWrapper()
    {
        if (!wrapperOpen_)
            return;
        // Cleared first, so a failing ROLLBACK is not sent a second time by a later call.
        wrapperOpen_ = false;
        db_.Exec(savepoint_ ? std::string("ROLLBACK TO SAVEPOINT ") + kPgReadOnlySavepoint + "; RELEASE SAVEPOINT " +
                                  kPgReadOnlySavepoint
                            : std::string("ROLLBACK"),
                 "no se pudo terminar la lectura");
    }

    void checkRow(int column) const
    {
        CheckColumn(column);
        if (!row_)
            throw plat::EDatabaseError(std::string(kPgContext) + ": no hay una fila actual");
    }

    // The view points into row_ and is valid only until the next fetch. Callers check the row
    // beforehand through IsNull.
    std::string_view raw(int column) const
    {
        return std::string_view(PQgetvalue(row_.get(), 0, column),
                                static_cast<std::size_t>(PQgetlength(row_.get(), 0, column)));
    }

    [[noreturn]] void notConvertible(int column, std::string_view text, const char* what) const
    {
        throw plat::EDatabaseError(std::string(kPgContext) + ": el valor '" + std::string(text) + "' de la columna " +
                                   ColumnName(column) + " no es " + what);
    }

    PgConnection& db_;
    std::string name_;
    bool readOnly_;
    std::vector<std::optional<std::string>> values_;
    std::vector<int> formats_;
    std::vector<std::string> columnNames_;
    std::vector<unsigned> columnTypes_;
    PgResult row_ = WrapPgResult(nullptr);
    std::deque<PgResult> buffered_;
    // First error of the current run, held until the results have been read to the end.
    std::optional<std::string> error_;
    bool streaming_ = false;
    bool wrapperOpen_ = false;
    bool savepoint_ = false;
    int64_t rowsAffected_ = 0;
};

}  // namespace

std::unique_ptr<DbStatement> MakePgStatement(PgConnection& db, std::string name, std::vector<std::string> parameterNames,
                                             bool readOnly, const pg_result* description)
{
    return std::make_unique<PgStatement>(db, std::move(name), std::move(parameterNames), readOnly, description);
}

}  // namespace server
