/*
 * Selects a table's schema columns, turns each value into text by its declared type, and folds
 * each row into one 64-bit hash. The row hashes are added up and reported next to the row count,
 * so two databases can be compared by one short string.
 */
#include "server/db/TableChecksum.h"

#include "server/db/Schema.h"

#include "platform/IsoDateTime.h"

#include <cstdint>
#include <cstdio>

namespace server {

namespace {

void hashBytes(uint64_t& hash, std::string_view bytes)
{
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;  // FNV-1a
    }
}

std::string valueText(const DbStatement& row, int column, ColumnType type)
{
    // NULL gets a marker of its own, because the getters would turn it into 0 or an empty text.
    if (row.IsNull(column))
        return "\\N";
    char text[64];
    switch (type) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::BigInt:
        return std::to_string(row.GetInt64(column));
    case ColumnType::Number:
        std::snprintf(text, sizeof text, "%.4f", row.GetDouble(column));
        return text;
    case ColumnType::Date:
    case ColumnType::DateTime:
        return plat::FormatIsoDateTime(row.GetDateTime(column));
    case ColumnType::Blob:
        return row.GetBlob(column);
    case ColumnType::Text:
    case ColumnType::Memo:
        break;
    }
    return row.GetText(column);
}

}  // namespace

std::string TableChecksum(DbConnection& db, std::string_view table)
{
    const TableDef& def = FindTable(table);
    std::string sql = "SELECT ";
    // Columns are named in schema order, so the order in which a database stores them does not
    // change the hash.
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        sql += (i ? ", " : "") + def.columns[i].name;
    auto rows = db.Prepare(sql + " FROM " + def.name, StatementMode::ReadOnly);
    uint64_t sum = 0, count = 0;
    for (bool more = rows->Execute(); more; more = rows->Next()) {
        uint64_t hash = 0xCBF29CE484222325ull;
        for (std::size_t i = 0; i < def.columns.size(); ++i) {
            hashBytes(hash, valueText(*rows, static_cast<int>(i), def.columns[i].type));
            // The separator keeps column limits in the hash: without it the rows ("ab", "c") and
            // ("a", "bc") would hash the same.
            hashBytes(hash, "\x1f");
        }
        // Unsigned addition wraps at 64 bits and does not depend on order. Two equal rows both
        // count, whereas XOR would cancel them out.
        sum += hash;
        ++count;
    }
    char text[48];
    // An empty table gives "0:0000000000000000".
    std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(sum));
    return text;
}

}  // namespace server
