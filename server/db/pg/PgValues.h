#pragma once
// What the PostgreSQL classes share: how values travel (text, COPY's text
// format), how types read back, and the owner of a libpq result.

#include "server/db/DbStatement.h"

#include "platform/Variant.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Column values as they come back in libpq's text format. False when the
// text is not of the kind; the caller names the column in its message.
// An integer column may hold a number with a fraction (numeric): it is
// rounded to the nearest; bool reads "t" as 1 and anything else as 0.
bool PgReadDouble(std::string_view text, double& out);
bool PgReadInt64(std::string_view text, unsigned type, int64_t& out);
// bytea's hex ("\\x...") or escape form; `text` must end in a zero byte,
// as libpq's values do. nullopt when it does not decode.
std::optional<std::string> PgReadBytea(const char* text);

// Appends one field in COPY's text format (backslash escapes, \N for NULL).
void AppendCopyField(std::string& line, const std::optional<std::string>& text);

}  // namespace server
