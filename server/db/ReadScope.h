#pragma once
// What a provider statement may see: the session's company and user. The
// database enforces it through one scoping view per readable table, named
// like the table, that the provider statements resolve instead of it:
//   - tables with COD_EMPR answer the session's company's rows only;
//   - GN_USUAR the session user and the users of the company, PAS_MBOX
//     only on the session user's own row;
//   - the login and session tables (GN_UCLAV, GN_SESIO, GN_USEMP,
//     GN_USPRO) have no view: they are not readable at all;
//   - the other tables (countries, places, flags, programs, notes) whole.
// SQLite keeps the views in a reader connection's temporary schema and
// reads the scope from functions of that connection; PostgreSQL keeps them
// in a reader schema beside the data schema, owned by the server, and
// reads the scope from settings of the read's transaction, which runs as
// the reader role (granted only those views).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class DbConnection;

// The PostgreSQL role provider statements run as, unless configured.
inline constexpr const char* kDefaultReaderRole = "varuno_lectura";

struct ReadScope {
    int32_t company = 0;
    std::string user;
    std::string readerRole = kDefaultReaderRole;  // PostgreSQL only
};

struct ScopedView {
    std::string table;   // and the view's name
    std::string select;  // the view's SELECT
};

// How the view bodies name the base tables and the scope.
struct ScopeDialect {
    std::string baseSchema;  // "main" or the quoted data schema
    std::string company;     // an expression giving the session's company
    std::string user;        // an expression giving the session's user
};

// One view per readable table, in the schema's order.
std::vector<ScopedView> ScopedViews(const ScopeDialect& dialect);

// True when provider statements may read `table` (through its view).
bool IsReadableTable(std::string_view table);

// PostgreSQL: the reader schema of a data schema ("public" → "public_lectura").
std::string ReaderSchemaOf(const std::string& dataSchema);

// PostgreSQL: creates or replaces the reader schema and its views and
// grants them to `role`; idempotent. Raises plat::EDatabaseError with a
// Spanish message naming the README's section when the role is missing or
// the connection's role cannot act as it. SQLite: nothing to do.
void CreateReaderViews(DbConnection& db, const std::string& role = kDefaultReaderRole);

}  // namespace server
