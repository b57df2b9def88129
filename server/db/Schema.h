#pragma once
// The suite's tables as one description (table, column, kind, width,
// nullable, key, indexes) from which both dialects' DDL are generated.
// Names are the suite's own; the tables this server adds for its login and
// sessions (GN_TUSUA, GN_UCLAV, GN_USEMP, GN_USPRO, GN_SESIO) follow the
// same style and say what they hold in their description.

#include "server/db/DbConnection.h"
#include "server/db/ReadScope.h"

#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class ColumnType {
    SmallInt,  // codes of 16 bits
    Integer,   // numbers and counters of 32 bits
    BigInt,    // identification numbers (COD_EMPL, NIT_EMPR)
    Number,    // amounts, quantities, percentages: REAL / numeric(width, scale)
    Text,      // up to `width` characters
    Memo,      // text without limit
    Date,
    DateTime,  // with milliseconds
    Blob,
};

struct ColumnDef {
    std::string name;
    ColumnType type = ColumnType::Text;
    int width = 0;  // characters of a Text, precision of a Number
    int scale = 0;  // decimals of a Number
    bool nullable = true;
    bool identity = false;  // numbered by the database when inserted without a value
};

struct IndexDef {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
    // Carried in the index so that a read of them never visits the table:
    // PostgreSQL's INCLUDE, the key's tail on SQLite (so never on a unique
    // index).
    std::vector<std::string> included = {};
    // Earlier indexes that this one makes redundant: dropped from a
    // database that still has them.
    std::vector<std::string> replaces = {};
};

struct TableDef {
    std::string name;
    std::string description;
    std::vector<ColumnDef> columns;
    std::vector<std::string> primaryKey;  // empty: none
    std::vector<IndexDef> indexes;

    const ColumnDef* FindColumn(std::string_view column) const;  // ignoring case; nullptr when absent
};

// Every table, in creation order.
const std::vector<TableDef>& SuiteTables();
// Raises plat::EDatabaseError "La tabla <name> no existe en el esquema".
const TableDef& FindTable(std::string_view name);

// NM_PARCO's columns that each name a statutory concept (every COD_ column
// but the company's), joined by ", ".
const std::string& StatutoryConceptColumns();

// "CREATE TABLE IF NOT EXISTS ..." for one table (its indexes and
// SQLite's identity triggers come from SchemaStatements).
std::string CreateTableStatement(DbEngine engine, const TableDef& table);

// The DDL of every table, index, trigger and helper function, each
// statement idempotent ("IF NOT EXISTS", "OR REPLACE").
std::vector<std::string> SchemaStatements(DbEngine engine);

// Creates what is missing, in one transaction, and the scoping views of the
// provider reads (ReadScope.h) for `readerRole`; running it again changes
// nothing. Raises the database's error, prefixed "Creando el esquema: ".
void CreateSchema(DbConnection& db, const std::string& readerRole = kDefaultReaderRole);

}  // namespace server
