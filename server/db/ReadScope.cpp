#include "server/db/ReadScope.h"

#include "server/db/DbConnection.h"
#include "server/db/Schema.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <array>

namespace server {

namespace {

constexpr std::array kClosedTables{"GN_UCLAV", "GN_SESIO", "GN_USEMP", "GN_USPRO", "GN_FALLO"};

std::string quotedName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The users a session sees: itself and those who may use its company; the
// mailbox password only on its own row.
std::string usersSelect(const ScopeDialect& d, const TableDef& table)
{
    const std::string own = "UPPER(COD_USUA) = UPPER(" + d.user + ")";
    std::string columns;
    for (const ColumnDef& c : table.columns) {
        columns += columns.empty() ? "" : ", ";
        columns += plat::SameText(c.name, "PAS_MBOX") ? "CASE WHEN " + own + " THEN PAS_MBOX END AS PAS_MBOX" : c.name;
    }
    return "SELECT " + columns + " FROM " + d.baseSchema + ".GN_USUAR WHERE " + own +
           " OR COD_USUA IN (SELECT COD_USUA FROM " + d.baseSchema + ".GN_USEMP WHERE COD_EMPR = " + d.company + ")";
}

}  // namespace

bool IsReadableTable(std::string_view table)
{
    return std::none_of(kClosedTables.begin(), kClosedTables.end(),
                        [&](const char* closed) { return plat::SameText(closed, table); });
}

std::vector<ScopedView> ScopedViews(const ScopeDialect& d)
{
    std::vector<ScopedView> views;
    for (const TableDef& table : SuiteTables()) {
        if (!IsReadableTable(table.name))
            continue;
        std::string select;
        if (plat::SameText(table.name, "GN_USUAR"))
            select = usersSelect(d, table);
        else if (table.FindColumn("COD_EMPR"))
            select = "SELECT * FROM " + d.baseSchema + "." + table.name + " WHERE COD_EMPR = " + d.company;
        else
            select = "SELECT * FROM " + d.baseSchema + "." + table.name;
        views.push_back({table.name, std::move(select)});
    }
    return views;
}

std::string ReaderSchemaOf(const std::string& dataSchema) { return dataSchema + "_lectura"; }

void CreateReaderViews(DbConnection& db, const std::string& role)
{
    if (db.Engine() != DbEngine::PostgreSql)
        return;
    const plat::Variant usable = db.QueryValue(
        "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?) THEN 0 "
        "WHEN pg_has_role(current_user, ?, 'MEMBER') THEN 2 ELSE 1 END",
        {plat::Variant(role), plat::Variant(role)});
    if (usable.AsInteger() != 2)
        throw plat::EDatabaseError(
            "PostgreSQL: " +
            std::string(usable.AsInteger() == 0 ? "no existe el rol de lectura " + role
                                                : "el usuario de la conexión no tiene el rol de lectura " + role) +
            "; las lecturas de los proveedores se hacen con él (README, sección «Roles de PostgreSQL»)");
    const std::string data = db.QueryValue("SELECT current_schema()").ToText();
    const std::string reader = quotedName(ReaderSchemaOf(data));
    const std::string grantee = quotedName(role);
    db.Execute("CREATE SCHEMA IF NOT EXISTS " + reader);
    const ScopeDialect dialect{quotedName(data), "current_setting('varuno.empresa')::integer",
                               "current_setting('varuno.usuario')"};
    // security_barrier: a condition of the caller's statement never runs on
    // rows the view filters out (an error could show their values).
    for (const ScopedView& view : ScopedViews(dialect))
        db.Execute("CREATE OR REPLACE VIEW " + reader + "." + view.table + " WITH (security_barrier) AS " +
                   view.select);
    db.Execute("REVOKE ALL ON ALL TABLES IN SCHEMA " + quotedName(data) + " FROM " + grantee);
    // The data schema for the helper functions (nvl, upper of a number); its
    // tables stay closed to the role.
    db.Execute("GRANT USAGE ON SCHEMA " + reader + ", " + quotedName(data) + " TO " + grantee);
    db.Execute("GRANT SELECT ON ALL TABLES IN SCHEMA " + reader + " TO " + grantee);
}

}  // namespace server
