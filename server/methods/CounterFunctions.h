#pragma once
// "GenerarRMT" of Generic: the next number of a table for a company, read
// and advanced in one transaction that holds the counter (GN_CORMT), so two
// callers never get the same number. Only the tables and columns of the
// module's own constants are counted: their names reach SQL, so they come
// from a fixed list, never from the caller's text.

#include "server/methods/GenericFunctions.h"

#include <cstdint>
#include <string>

namespace server {

// Raises plat::Exception "Tabla no permitida para GenerarRMT: T.C" for any
// pair outside the list.
int32_t GenerarRMT(DbConnection& db, int32_t company, const std::string& table, const std::string& column);

void AddCounterFunctions(GenericFunctions& functions, ServerContext& context);

}  // namespace server
