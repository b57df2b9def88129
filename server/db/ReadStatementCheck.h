#pragma once
// The cheap refusals of a provider statement, before it reaches the
// database: which functions it may call, which tables it may not name, and
// which company it may ask for. The database's own scoping (ReadScope.h)
// decides what the statement sees; these give the caller a clear Spanish
// message for what is plainly out of bounds. Pure: no database.
//
// Every refusal raises plat::Exception "La consulta no está permitida: <razón>".

#include "server/db/DbConnection.h"

#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The text: a call of a function outside the allowlist (qualified calls
// included), a login or session table, a system catalogue, a comparison of
// COD_EMPR with a literal company that is not `company`, or text whose
// reading is ambiguous between engines (nested or open comments, PostgreSQL
// dollar quoting).
void CheckReadStatement(DbEngine engine, std::string_view sql, int32_t company);

// The functions a provider statement may call (ignoring case), shared with
// the engines' own checks.
bool IsAllowedFunction(std::string_view name);

// Bound values: a parameter named after the company (COD_EMPR, P_COD_EMPR,
// PCODEMPR, PSM_COD_EMPR, ...) whose value is not `company`. Null and Empty
// pass: they match no row.
void CheckCompanyParameters(const std::vector<std::string>& names, const std::vector<plat::Variant>& values,
                            int32_t company);

}  // namespace server
