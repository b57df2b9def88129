#pragma once
// Applies a delta packet to the table a provider owns, in one transaction
// on the caller's connection: inserted rows are inserted, modified rows
// change only their changed columns and deleted rows go, both located by
// the key columns' original values. Every value is bound, never spliced.
// Delta fields that are not columns of the table (calculated or joined
// ones) are left out.
//
// maxErrors: -1 applies every row it can and reports every failure; n >= 0
// tolerates n failed rows: the failure after them stops the call and undoes
// all of it (0: the first failure undoes everything). The rows that did
// not fail are committed otherwise.
//
// Raises plat::Exception "El proveedor X no admite actualizaciones" for a
// provider without an update table, and the reader's EDatabaseError for a
// packet that is not a delta; row failures are answered, not raised.

#include "server/db/DbConnection.h"
#include "server/providers/ProviderTable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// The reconcile packet: one row per failed delta row, with ERROR_ROW (the
// row's number in the delta, from 1), ERROR_STATE (its RowState: 2 deleted,
// 4 inserted, 8 modified), ERROR_MESSAGE and then the delta's own fields
// (a modified row's original values with its changes laid over them).
struct ApplyAnswer {
    std::string reconcile;
    int32_t errorCount = 0;
};

ApplyAnswer ApplyDelta(DbConnection& db, const ProviderDef& provider, std::string_view delta, int maxErrors);

}  // namespace server
