/*
 * Runs a read-only statement and turns its rows into a data packet. FetchRecords first reads the
 * rows into memory as variants, then settles one field type per column, and only then loads a
 * client dataset and saves it. Reading has to finish before typing, because a column the schema
 * does not know takes its type from the values found. The reading and loading helpers share one
 * type mapping, so a value read for a schema column has the form its packet field expects.
 * RunReadOnly uses the same prepare and bind step but keeps no rows.
 */
#include "server/providers/ProviderRecords.h"

#include "server/db/Schema.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <optional>

namespace server {

namespace {

// --- Field types --------------------------------------------------------

struct FieldType {
    plat::TFieldType type = plat::ftInteger;
    int size = 0;
};

// The client's layouts declare identification numbers (BigInt) as floats.
FieldType fieldTypeOfColumn(const ColumnDef& column)
{
    switch (column.type) {
    case ColumnType::SmallInt:
        return {plat::ftSmallint, 0};
    case ColumnType::Integer:
        return {plat::ftInteger, 0};
    case ColumnType::BigInt:
    case ColumnType::Number:
        return {plat::ftFloat, 0};
    case ColumnType::Text:
        // A string field gets at least one character, even when the schema gives the column no
        // width.
        return {plat::ftString, std::max(column.width, 1)};
    case ColumnType::Memo:
        return {plat::ftMemo, 0};
    case ColumnType::Date:
        return {plat::ftDate, 0};
    case ColumnType::DateTime:
        return {plat::ftDateTime, 0};
    case ColumnType::Blob:
        return {plat::ftBlob, 0};
    }
    return {plat::ftString, 1};
}

// The suite's tables the statement names, in order of appearance.
std::vector<const TableDef*> tablesNamedIn(std::string_view sql)
{
    // A plain word scan, not a parser: the text is cut into runs of letters, digits and
    // underscores, and each run is compared with the schema's table names. A table named twice is
    // listed once, and its first position counts, since schemaColumn searches in this order.
    std::vector<const TableDef*> tables;
    std::size_t i = 0;
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < sql.size()) {
        if (!isWord(sql[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < sql.size() && isWord(sql[i]))
            ++i;
        const std::string_view word = sql.substr(start, i - start);
        for (const TableDef& t : SuiteTables())
            if (plat::SameText(t.name, word) && std::find(tables.begin(), tables.end(), &t) == tables.end())
                tables.push_back(&t);
    }
    return tables;
}

// A repeated column (SELECT A.COD_EMPR, B.COD_EMPR) gets a suffix, as
// the packet cannot hold two fields of one name.
std::string uniqueName(const std::vector<std::string>& taken, const std::string& name)
{
    auto isTaken = [&](const std::string& n) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return plat::SameText(t, n); });
    };
    std::string candidate = name;
    // The suffix is added to the original name each time, so three COD_EMPR columns become
    // COD_EMPR, COD_EMPR_1 and COD_EMPR_2. A suffixed name that is itself taken is skipped.
    for (int n = 1; isTaken(candidate); ++n)
        candidate = name + "_" + std::to_string(n);
    return candidate;
}

// The first table that has the column wins when several share its name. Null means the column is
// an expression or alias the schema does not know.
const ColumnDef* schemaColumn(const std::vector<const TableDef*>& tables, std::string_view name)
{
    for (const TableDef* t : tables)
        if (const ColumnDef* c = t->FindColumn(name))
            return c;
    return nullptr;
}

// An expression's field, from the values it took.
FieldType fieldTypeOfValues(const std::vector<std::vector<plat::Variant>>& rows, std::size_t column)
{
    std::optional<plat::VarType> kind;
    bool fitsInteger = true;
    int width = 1;
    for (const auto& row : rows) {
        const plat::Variant& v = row[column];
        if (v.IsNull())
            continue;
        // The first non-null value decides the kind; later rows only widen a string or turn an
        // integer field into a float.
        if (!kind)
            kind = v.Type();
        if (v.IsString())
            width = std::max(width, static_cast<int>(plat::Utf8Length(v.AsString())));
        else if (v.IsOrdinal() && (v.AsInt64() < std::numeric_limits<int32_t>::min() ||
                                   v.AsInt64() > std::numeric_limits<int32_t>::max()))
            fitsInteger = false;
    }
    // With no rows, or nothing but nulls, the column becomes an integer field.
    switch (kind.value_or(plat::VarType::Integer)) {
    case plat::VarType::SmallInt:
    case plat::VarType::Integer:
    case plat::VarType::Int64:
    case plat::VarType::Byte:
    case plat::VarType::Word:
        return {fitsInteger ? plat::ftInteger : plat::ftFloat, 0};
    case plat::VarType::Double:
    case plat::VarType::Currency:
        return {plat::ftFloat, 0};
    case plat::VarType::Date:
        return {plat::ftDateTime, 0};
    case plat::VarType::Boolean:
        return {plat::ftBoolean, 0};
    default:
        return {plat::ftString, width};
    }
}

// --- Reading rows -------------------------------------------------------

plat::Variant readTyped(const DbStatement& st, int column, const ColumnDef& def)
{
    if (st.IsNull(column))
        return plat::Variant::Null();
    switch (def.type) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
        return plat::Variant(st.GetInt64(column));
    case ColumnType::BigInt:
    case ColumnType::Number:
        // Read as a double because fieldTypeOfColumn declares these columns as floats; the two
        // switches must change together.
        return plat::Variant(st.GetDouble(column));
    case ColumnType::Date:
    case ColumnType::DateTime:
        return plat::Variant::FromDate(st.GetDateTime(column));
    case ColumnType::Blob:
        return plat::Variant(st.GetBlob(column));
    case ColumnType::Text:
    case ColumnType::Memo:
        break;
    }
    return plat::Variant(st.GetText(column));
}

}  // namespace

void LoadPacketValue(plat::TClientDataSet& ds, int field, plat::TFieldType type, const plat::Variant& v)
{
    if (v.IsEmptyOrNull()) {
        ds.LoadSetNull(field);
        return;
    }
    // The field's type, not the variant's, picks the conversion, so a value that cannot be
    // converted to it raises here.
    switch (type) {
    case plat::ftSmallint:
    case plat::ftInteger:
    case plat::ftWord:
    case plat::ftAutoInc:
    case plat::ftLargeint:
        ds.LoadSetInteger(field, v.AsInt64());
        return;
    case plat::ftBoolean:
        ds.LoadSetBoolean(field, v.AsBoolean());
        return;
    case plat::ftFloat:
    case plat::ftCurrency:
    case plat::ftBCD:
        ds.LoadSetFloat(field, v.AsDouble());
        return;
    case plat::ftDate:
    case plat::ftTime:
    case plat::ftDateTime:
        ds.LoadSetDateTime(field, v.AsDateTime());
        return;
    case plat::ftBlob:
        ds.LoadSetBlob(field, v.AsString());
        return;
    default:
        ds.LoadSetString(field, v.AsString());
        return;
    }
}

namespace {

const ColumnGuard* guardOf(const std::vector<GuardedColumn>& guards, std::string_view name)
{
    for (const GuardedColumn& g : guards)
        if (plat::SameText(g.name, name))
            return &g.guard;
    return nullptr;
}

// The placeholder names are known only once the statement is prepared, so `bind` is called in
// between, and it may raise to stop the statement before it runs.
std::unique_ptr<DbStatement> prepareBound(DbConnection& db, std::string_view sql, const BindValues& bind)
{
    std::unique_ptr<DbStatement> st = db.Prepare(sql, StatementMode::ReadOnly);
    st->BindAll(bind(st->ParameterNames()));
    return st;
}

}  // namespace

RecordsAnswer FetchRecords(DbConnection& db, std::string_view sql, const BindValues& bind, int count,
                           const std::vector<GuardedColumn>& guards, const RecordsLimits& limits)
{
    RecordsBound bound(limits);
    std::unique_ptr<DbStatement> st = prepareBound(db, sql, bind);
    const std::vector<const TableDef*> tables = tablesNamedIn(sql);

    std::vector<std::vector<plat::Variant>> rows;
    std::vector<std::string> names;
    std::vector<const ColumnDef*> columns;
    bool row = st->Execute();
    const int width = st->ColumnCount();
    for (int c = 0; c < width; ++c) {
        names.push_back(uniqueName(names, st->ColumnName(c)));
        // Looked up by the statement's own column name, not the suffixed one, so a repeated column
        // still finds its schema type.
        columns.push_back(schemaColumn(tables, st->ColumnName(c)));
    }
    // A count of 0 runs the statement and answers the fields with no rows; a negative count reads
    // to the end.
    for (; row && (count < 0 || static_cast<int>(rows.size()) < count); row = st->Next()) {
        std::vector<plat::Variant>& values = rows.emplace_back();
        values.reserve(static_cast<std::size_t>(width));
        for (int c = 0; c < width; ++c) {
            const ColumnDef* def = columns[static_cast<std::size_t>(c)];
            values.push_back(def ? readTyped(*st, c, *def) : st->GetVariant(c));
        }
        // Checked row by row, so an oversized result stops while it is being read instead of
        // filling memory first.
        bound.AddRow(values, names);
    }
    // The rows are copied by now, so the statement is released before the packet is built.
    st.reset();

    plat::TClientDataSet ds;
    std::vector<FieldType> types;
    for (std::size_t c = 0; c < names.size(); ++c) {
        // Types are settled from the values as stored, before guards replace them.
        types.push_back(columns[c] ? fieldTypeOfColumn(*columns[c]) : fieldTypeOfValues(rows, c));
        ds.FieldDefs().Add(names[c], types.back().type, types.back().size);
    }
    ds.BeginLoad();
    ds.LoadReserve(rows.size());
    try {
        for (const auto& values : rows) {
            ds.LoadAppendRow();
            for (std::size_t c = 0; c < values.size(); ++c) {
                const ColumnGuard* guard = guardOf(guards, names[c]);
                LoadPacketValue(ds, static_cast<int>(c), types[c].type, guard ? (*guard)(values[c]) : values[c]);
            }
        }
        ds.EndLoad();
    } catch (...) {
        // Leaves load mode before the error goes on to the caller.
        ds.AbortLoad();
        throw;
    }
    std::string packet = plat::SaveDataPacket(ds);
    // The packet's real size is known only after saving, so this limit is tested last.
    bound.CheckBytes(packet.size());
    return {std::move(packet), static_cast<int32_t>(rows.size())};
}

void RunReadOnly(DbConnection& db, std::string_view sql, const BindValues& bind)
{
    std::unique_ptr<DbStatement> st = prepareBound(db, sql, bind);
    // Stepping through every row makes an error that appears only on a later row reach the caller.
    for (bool row = st->Execute(); row; row = st->Next()) {
    }
}

}  // namespace server
