#pragma once
// The data packet of one read-only statement: runs it on the caller's
// connection with its parameters bound and answers its rows as a data
// packet whose field types come from the schema (result columns matched by
// name to the columns of the tables the statement names), or, for
// expressions, from their values.
//
// Raises the backend's EDatabaseError when the statement is not a single
// read-only one or fails; a value that does not fit its field raises too;
// an answer past its limits raises as soon as the rows read pass them.

#include "server/db/DbConnection.h"
#include "server/providers/RecordsBound.h"

#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class TClientDataSet;
}

namespace server {

struct RecordsAnswer {
    std::string packet;
    int32_t rows = 0;
};

// What a column of a given name answers instead of its stored value (the
// mailbox password: only its owner reads it in clear).
using ColumnGuard = std::function<plat::Variant(const plat::Variant& stored)>;
struct GuardedColumn {
    std::string name;
    ColumnGuard guard;
};

// The values to bind, given the statement's parameter names in order.
using BindValues = std::function<std::vector<plat::Variant>(const std::vector<std::string>& names)>;

// count: -1 (or any negative) every row, n the first n rows.
RecordsAnswer FetchRecords(DbConnection& db, std::string_view sql, const BindValues& bind, int count,
                           const std::vector<GuardedColumn>& guards = {}, const RecordsLimits& limits = {});

// One value of a bulk-loaded row by its field's type; Empty and Null load null.
void LoadPacketValue(plat::TClientDataSet& ds, int field, plat::TFieldType type, const plat::Variant& value);

// Prepares, binds and runs the statement read-only, rows discarded.
void RunReadOnly(DbConnection& db, std::string_view sql, const BindValues& bind);

}  // namespace server
