#pragma once
// The providers the module's datasets name, one row each: whether the
// provider runs the client's statement or a statement of its own, and
// which table (if any) its deltas may change. The table is fixed data:
// nothing here touches a database.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class ProviderKind {
    ClientStatement,  // runs the command text the client sends
    ServerStatement,  // runs `sql`; the client's command text is ignored
};

struct ProviderDef {
    std::string name;
    ProviderKind kind = ProviderKind::ClientStatement;
    // ServerStatement only: the statement and the parameters the client
    // sends, in order. ":SESION_EMPR" in `sql` is the session's company.
    std::string sql;
    std::vector<std::string> parameters;
    // The table its deltas change ("" when it refuses them) and the key that
    // locates updated and deleted rows.
    std::string updateTable;
    std::vector<std::string> keyColumns;
};

// The placeholder of a server statement that the session's company fills.
inline constexpr std::string_view kSessionCompanyParameter = "SESION_EMPR";

std::span<const ProviderDef> Providers();
// Raises plat::Exception "Proveedor desconocido: <name>" (names ignore case).
const ProviderDef& FindProvider(std::string_view name);

}  // namespace server
