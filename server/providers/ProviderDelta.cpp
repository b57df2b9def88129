/*
 * Applies a client's packet of changes to the provider's table and answers with a packet of the
 * rows that failed. The rows are taken in packet order inside one transaction, each behind its own
 * savepoint; a modified row relies on the row of original values that came before it. A writer
 * turns each row into an INSERT, UPDATE or DELETE built from the table's column definitions,
 * finding existing rows by their original key. Failures are collected until they exceed the
 * caller's limit, and then the commit is skipped for the whole delta.
 */
#include "server/providers/ProviderDelta.h"

#include "server/db/DbTransaction.h"
#include "server/providers/ProviderRecords.h"
#include "server/db/Schema.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <cmath>

namespace server {

namespace {

// A row that could not be applied, with the values sent back to the client for it.
struct Failure {
    int row = 0;  // from 1
    plat::RowState state = plat::RowState::Inserted;
    std::string message;
    std::vector<plat::Variant> values;
};

// The delta's fields as columns of the table (nullptr: not a column).
std::vector<const ColumnDef*> columnsOfFields(const plat::TFieldDefs& fields, const TableDef& table)
{
    std::vector<const ColumnDef*> columns;
    // Adds an entry for each field, also for those that are no column, so that one index means the
    // same field in the columns, the original values and the changes.
    for (int i = 0; i < fields.Count(); ++i)
        columns.push_back(table.FindColumn(fields.Items(i).Name));
    return columns;
}

// The value as the column stores it, so both backends compare like with like
// (an identification number travels as a float).
plat::Variant asColumn(const ColumnDef& column, const plat::Variant& v)
{
    if (v.IsEmptyOrNull())
        return plat::Variant::Null();
    switch (column.type) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::BigInt:
        // Rounds instead of truncating, so a float such as 41.9999999 is stored as 42 and not as
        // 41.
        return plat::Variant(static_cast<int64_t>(std::llround(v.AsDouble())));
    case ColumnType::Number:
        return plat::Variant(v.AsDouble());
    case ColumnType::Date:
    case ColumnType::DateTime:
        return plat::Variant::FromDate(v.AsDateTime());
    default:
        return v;
    }
}

class RowWriter {
public:
    RowWriter(DbConnection& db, const ProviderDef& provider, const plat::TFieldDefs& fields)
        : db_(db), table_(FindTable(provider.updateTable)),
          columns_(columnsOfFields(fields, table_))
    {
        // A missing key field throws while the writer is built, before the transaction starts, so
        // it ends the call and is not listed as a row failure. The key names must also be columns
        // of the table, because located() uses their definitions without a test.
        for (const std::string& key : provider.keyColumns) {
            const int field = fields.IndexOf(key);
            if (field < 0)
                throw plat::Exception("El paquete de cambios no trae la llave " + key + " de " + table_.name);
            keyFields_.push_back(field);
        }
    }

    void Insert(const std::vector<plat::Variant>& values)
    {
        std::string names, marks;
        std::vector<plat::Variant> bound;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (!columns_[i] || values[i].IsEmptyOrNull())
                continue;  // a null leaves the column's default (and an identity its number)
            names += (names.empty() ? "" : ", ") + columns_[i]->name;
            marks += marks.empty() ? "?" : ", ?";
            bound.push_back(asColumn(*columns_[i], values[i]));
        }
        db_.Execute("INSERT INTO " + table_.name + " (" + names + ") VALUES (" + marks + ")", bound);
    }

    void Update(const std::vector<plat::Variant>& original, const std::vector<plat::Variant>& changes)
    {
        std::string set;
        std::vector<plat::Variant> bound;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // Null is different from Empty: it is a change, and asColumn passes it on to set the
            // column to NULL.
            if (!columns_[i] || changes[i].IsEmpty())
                continue;  // Empty: unchanged
            set += (set.empty() ? "" : ", ") + columns_[i]->name + " = ?";
            bound.push_back(asColumn(*columns_[i], changes[i]));
        }
        // With no column to set there is no statement to run, and the row counts as applied.
        if (set.empty())
            return;
        located("UPDATE " + table_.name + " SET " + set, original, bound);
    }

    void Delete(const std::vector<plat::Variant>& original)
    {
        located("DELETE FROM " + table_.name, original, {});
    }

private:
    // Appends the key values to those already bound, matching the order of the marks: in "UPDATE T
    // SET A = ? WHERE K = ?" the new A comes first and the original K second. Searching by the
    // original key lets an update change the key itself.
    void located(std::string sql, const std::vector<plat::Variant>& original, std::vector<plat::Variant> bound)
    {
        std::string where;
        for (int field : keyFields_) {
            const ColumnDef& column = *columns_[static_cast<std::size_t>(field)];
            const plat::Variant& v = original[static_cast<std::size_t>(field)];
            where += where.empty() ? " WHERE " : " AND ";
            // In SQL "= NULL" matches no row, so a null key part needs IS NULL and binds no value.
            if (v.IsEmptyOrNull()) {
                where += column.name + " IS NULL";
                continue;
            }
            where += column.name + " = ?";
            bound.push_back(asColumn(column, v));
        }
        // No affected row is treated as an error, so that the client learns that its change did
        // not reach the table.
        if (db_.Execute(sql + where, bound) == 0)
            throw plat::EDatabaseError("El registro no existe o fue cambiado por otro usuario en " + table_.name);
    }

    DbConnection& db_;
    const TableDef& table_;
    std::vector<const ColumnDef*> columns_;
    std::vector<int> keyFields_;
};

std::vector<plat::Variant> overlaid(const std::vector<plat::Variant>& original,
                                    const std::vector<plat::Variant>& changes)
{
    // For original values 7, "Ana", null and changes Empty, "Eva", Empty, the result is 7, "Eva",
    // null: the full row as the client wanted it.
    std::vector<plat::Variant> merged = original;
    for (std::size_t i = 0; i < merged.size() && i < changes.size(); ++i)
        if (!changes[i].IsEmpty())
            merged[i] = changes[i];
    return merged;
}

std::string reconcilePacket(const plat::TFieldDefs& fields, const std::vector<Failure>& failures)
{
    plat::TClientDataSet ds;
    ds.FieldDefs().Add("ERROR_ROW", plat::ftInteger);
    ds.FieldDefs().Add("ERROR_STATE", plat::ftInteger);
    ds.FieldDefs().Add("ERROR_MESSAGE", plat::ftMemo);
    for (int i = 0; i < fields.Count(); ++i) {
        const plat::TFieldDef& f = fields.Items(i);
        // A delta field named like one of the three error fields is not added again. The test for
        // position 3 or higher below then keeps its value from overwriting the error data.
        if (ds.FieldDefs().IndexOf(f.Name) < 0)
            ds.FieldDefs().Add(f.Name, f.DataType, f.Size).Precision = f.Precision;
    }
    ds.BeginLoad();
    for (const Failure& failure : failures) {
        ds.LoadAppendRow();
        ds.LoadSetInteger(0, failure.row);
        ds.LoadSetInteger(1, static_cast<int>(failure.state));
        ds.LoadSetString(2, failure.message);
        for (int i = 0; i < fields.Count(); ++i) {
            const int field = ds.FieldDefs().IndexOf(fields.Items(i).Name);
            if (field >= 3)
                LoadPacketValue(ds, field, fields.Items(i).DataType, failure.values[static_cast<std::size_t>(i)]);
        }
    }
    ds.EndLoad();
    return plat::SaveDataPacket(ds);
}

}  // namespace

ApplyAnswer ApplyDelta(DbConnection& db, const ProviderDef& provider, std::string_view delta, int maxErrors)
{
    if (provider.updateTable.empty())
        throw plat::Exception("El proveedor " + provider.name + " no admite actualizaciones");
    const plat::DeltaPacket packet = plat::ReadDeltaPacket(delta);
    RowWriter writer(db, provider, packet.fields);

    std::vector<Failure> failures;
    bool undone = false;
    {
        DbTransaction transaction(db);
        // Points into packet.rows, which stays unchanged during the loop. It is cleared after a
        // modified row, so one set of original values serves one modification.
        const std::vector<plat::Variant>* original = nullptr;
        for (std::size_t i = 0; i < packet.rows.size() && !undone; ++i) {
            const plat::DeltaRow& row = packet.rows[i];
            if (row.state == plat::RowState::Original) {
                original = &row.values;
                continue;
            }
            // A savepoint per row: a failed statement must not spoil the
            // transaction for the rows after it (PostgreSQL aborts it).
            db.Execute("SAVEPOINT DELTA_ROW");
            try {
                if (row.state == plat::RowState::Inserted)
                    writer.Insert(row.values);
                else if (row.state == plat::RowState::Deleted)
                    writer.Delete(row.values);
                else if (original)
                    writer.Update(*original, row.values);
                else
                    throw plat::EDatabaseError("Fila modificada sin sus valores originales");
                db.Execute("RELEASE SAVEPOINT DELTA_ROW");
            } catch (const std::exception& e) {
                // Rolling back to a savepoint leaves it in place, so it still has to be released
                // before the next row sets one of the same name.
                db.Execute("ROLLBACK TO SAVEPOINT DELTA_ROW");
                db.Execute("RELEASE SAVEPOINT DELTA_ROW");
                const bool modified = row.state == plat::RowState::Modified && original;
                // The number counts packet rows, rows of original values included: a modification
                // at index 1, after its original at index 0, is reported as row 2.
                failures.push_back({static_cast<int>(i) + 1, row.state, e.what(),
                                    modified ? overlaid(*original, row.values) : row.values});
                // A negative limit never stops the loop, 0 stops at the first failure and 2 at the
                // third.
                undone = maxErrors >= 0 && static_cast<int>(failures.size()) > maxErrors;
            }
            if (row.state == plat::RowState::Modified)
                original = nullptr;
        }
        // Failures within the limit do not hold back the rest: the rows that succeeded are
        // committed.
        if (!undone)
            transaction.Commit();
    }
    // The failures go back in either case, so after a stop the client still sees those found up to
    // that point.
    return {reconcilePacket(packet.fields, failures), static_cast<int32_t>(failures.size())};
}

}  // namespace server
