/*
 * Loads rows into a PostgreSQL table by collecting them as COPY text and sending them in large
 * blocks. Add only fills the buffer until it is big enough, send opens a COPY when none is running
 * and ships the buffer, and endCopy closes it and reports the server's verdict. While a COPY runs
 * the object holds the connection's wire, and it may lose it between blocks, so one load can span
 * several COPY commands. Finish must be called to send the last rows.
 */
#include "server/db/pg/PgBulkInsert.h"

#include "server/db/pg/PgValues.h"

#include "platform/Exception.h"

#include <libpq-fe.h>

#include <optional>

namespace server {

namespace {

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

    // Dropping the object without Finish ends a running COPY with an error text, so the server
    // discards that COPY's rows. Results are read until null, because libpq accepts no new command
    // before that.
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
            throw plat::EDatabaseError(std::string(kPgContext) + ": la fila tiene " + std::to_string(row.size()) +
                                       " valores y se esperaban " + std::to_string(columnCount_));
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                pending_.push_back('\t');
            // The position passed on is counted from 1, as in a statement's Bind.
            AppendCopyField(pending_, PgParameterText(row[i], static_cast<int>(i) + 1));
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
    // 1 << 20 is 1,048,576 bytes. The check comes after a whole row is added, so a block ends at a
    // row's end and may be somewhat larger.
    static constexpr std::size_t kFlushBytes = 1 << 20;

    void send()
    {
        if (pending_.empty())
            return;
        if (!copying_) {
            db_.AcquireWire(this);
            PgResult result = WrapPgResult(PQexec(db_.Handle(), copy_.c_str()));
            if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
                // The wire is given back before raising, since no COPY started and copying_ stays
                // false.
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
        // Cleared before anything can raise, so the destructor does not try to end the same COPY
        // again.
        copying_ = false;
        std::optional<std::string> error;
        if (PQputCopyEnd(db_.Handle(), nullptr) != 1)
            error = db_.ErrorMessage("no se pudo terminar la carga masiva", nullptr);
        // Constraint and format errors may show up only here. The first one is kept while the
        // remaining results are drained, and it is raised once the wire is free.
        while (PGresult* next = PQgetResult(db_.Handle())) {
            PgResult result = WrapPgResult(next);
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
    // Rows not yet sent; they survive ReleaseWire and open the next COPY.
    std::string pending_;
    bool copying_ = false;
};

}  // namespace

std::unique_ptr<DbBulkInsert> MakePgBulkInsert(PgConnection& db, std::string_view table,
                                               const std::vector<std::string>& columns)
{
    return std::make_unique<PgBulkInsert>(db, table, columns);
}

}  // namespace server
