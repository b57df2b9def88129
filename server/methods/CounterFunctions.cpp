/*
 * Hands out the next number for a table's counter, kept per company in GN_CORMT, and offers this
 * as a remote function. The registered callback checks the arguments and the session's company
 * before calling GenerarRMT. That function accepts only listed columns, then reads the counter and
 * the highest number in use and stores the new one in a single transaction.
 */
#include "server/methods/CounterFunctions.h"

#include "server/db/DbTransaction.h"
#include "server/session/SessionData.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <array>
#include <utility>

namespace server {

namespace {

using plat::Variant;

// Table and column names cannot be bound as parameters and are concatenated into the MAX query, so
// only pairs listed here get that far. Entries must be in upper case, because the request is
// upper-cased before it is compared.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kCountedColumns{{
    {"GN_DLOGF", "RMT_FLAG"},
}};

int32_t Number(const Variant& v)
{
    return v.IsEmptyOrNull() ? 0 : v.AsInteger();
}

}  // namespace

int32_t GenerarRMT(DbConnection& db, int32_t company, const std::string& table, const std::string& column)
{
    const std::string t = plat::UpperCase(plat::Trim(table));
    const std::string c = plat::UpperCase(plat::Trim(column));
    const bool allowed = std::any_of(kCountedColumns.begin(), kCountedColumns.end(),
                                     [&](const auto& entry) { return entry.first == t && entry.second == c; });
    if (!allowed)
        throw plat::Exception("Tabla no permitida para GenerarRMT: " + t + "." + c);

    DbTransaction transaction(db);
    // SQLite's transactions take the write lock at BEGIN; PostgreSQL needs
    // the counter table locked against a second first-time insert.
    if (db.Engine() == DbEngine::PostgreSql)
        db.Execute("LOCK TABLE GN_CORMT IN SHARE ROW EXCLUSIVE MODE");
    const Variant counter = db.QueryValue(
        "SELECT RMT_MAXI FROM GN_CORMT WHERE (COD_EMPR = :P_COD_EMPR) AND (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL))",
        {Variant(company), Variant(t)});
    // The highest number in the table is read as well, so a counter that lags behind the data does
    // not repeat a number. An empty table gives NULL, which Number turns into 0.
    const int32_t maximum = Number(db.QueryValue(
        "SELECT MAX (" + c + ") AS SECUENCIAL FROM " + t + " WHERE (COD_EMPR = :P_COD_EMPR)", {Variant(company)}));
    int32_t next = 0;
    if (counter.IsNull()) {
        next = maximum + 1;
        // A row may exist with a NULL RMT_MAXI; it is removed so that the insert leaves one row
        // for the table.
        db.Execute("DELETE FROM GN_CORMT WHERE (COD_EMPR = :P_COD_EMPR) AND (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL))",
                   {Variant(company), Variant(t)});
        db.Execute("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), "
                   ":P_RMT_MAXI)",
                   {Variant(company), Variant(t), Variant(next)});
    } else {
        // With a counter of 7 and a maximum of 9 the next number is 10; with 12 and 9 it is 13.
        next = std::max(Number(counter), maximum) + 1;
        db.Execute("UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI WHERE (COD_EMPR = :P_COD_EMPR) AND (UPPER (NOM_TABL) = "
                   "UPPER (:P_NOM_TABL))",
                   {Variant(next), Variant(company), Variant(t)});
    }
    // The number is returned only after the commit, so a caller does not receive one whose counter
    // was not saved.
    transaction.Commit();
    return next;
}

void AddCounterFunctions(GenericFunctions& functions, ServerContext& context)
{
    // The context is captured by reference and must outlive the registered function.
    functions.Add("GenerarRMT", [&context](RpcCallContext& call, const std::vector<Variant>& in,
                                           std::vector<Variant>& results) {
        if (in.size() < 3)
            throw plat::Exception("Argumento inválido para GenerarRMT: se esperaban la empresa, la tabla y la columna");
        // The module always numbers for the company it works in; any other
        // code is a caller reaching into another company's counters.
        const int32_t company = CurrentSession(call).company;
        if (in[0].AsInteger() != company)
            throw plat::Exception("GenerarRMT no permitido para la empresa " + std::to_string(in[0].AsInteger()) +
                                  ": la sesión trabaja en la empresa " + std::to_string(company));
        results.push_back(Variant(GenerarRMT(context.Db(), company, in[1].ToText(), in[2].ToText())));
    });
}

}  // namespace server
