#pragma once
// What the PostgreSQL classes share: how values travel (text, COPY's text
// format), how types read back, and the owner of a libpq result.

#include "server/DbStatement.h"

#include "platform/Variant.h"

#include <memory>
#include <optional>
#include <string>

struct pg_result;

namespace server {

inline constexpr const char* kPgContext = "PostgreSQL";
// Where a read-only statement runs inside the caller's transaction.
inline constexpr const char* kPgReadOnlySavepoint = "varuno_lectura";

// Type identifiers of pg_type that need care when read.
inline constexpr unsigned kPgBool = 16;
inline constexpr unsigned kPgBytea = 17;

using PgResult = std::unique_ptr<pg_result, void (*)(pg_result*)>;
PgResult WrapPgResult(pg_result* result);

ColumnKind PgColumnKind(unsigned type);

// The text a parameter travels as; nullopt for SQL NULL. An array raises
// "PostgreSQL: el parámetro N no admite una matriz".
std::optional<std::string> PgParameterText(const plat::Variant& value, int position);

// Appends one field in COPY's text format (backslash escapes, \N for NULL).
void AppendCopyField(std::string& line, const std::optional<std::string>& text);

}  // namespace server
