/*
 * Answers the four provider calls a client makes: fetch records, apply a delta, list parameters
 * and execute. Each call finds its provider by name, takes its arguments from the variant array by
 * position, and writes any output back into the same array. The two that run a statement follow
 * one path: choose the text, read the Params, get the session, check the statement, open the read
 * scope, then bind and run. The connection, session, decryption and limits come from the
 * ProviderServices given at registration, which all four calls share.
 */
#include "server/providers/ProviderService.h"

#include "server/providers/ProviderDelta.h"
#include "server/providers/ProviderParams.h"
#include "server/providers/ProviderRecords.h"
#include "server/providers/ProviderTable.h"
#include "server/db/ReadStatementCheck.h"
#include "server/rpc/RpcDispatcher.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <memory>

namespace server {

namespace {

const ProviderDef& providerOf(const plat::Variant& name)
{
    return FindProvider(name.ToText());
}

std::string statementOf(const ProviderDef& provider, const plat::Variant& commandText)
{
    // A server provider runs its own text, and whatever text the client sent is ignored.
    if (provider.kind == ProviderKind::ServerStatement)
        return provider.sql;
    std::string sql = commandText.ToText();
    // Trimming serves only this test; the statement goes on as it was received.
    if (plat::Trim(sql).empty())
        throw plat::Exception("El proveedor " + provider.name + " no recibió la sentencia a ejecutar");
    return sql;
}

class ProviderCalls {
public:
    explicit ProviderCalls(ProviderServices services) : services_(std::move(services)) {}

    plat::Variant GetRecords(RpcCallContext& context, std::vector<plat::Variant>& a)
    {
        const ProviderDef& provider = providerOf(a[0]);
        const std::string sql = statementOf(provider, a[4]);
        const std::vector<ProviderParam> params = ReadProviderParams(a[5]);
        const SessionData session = services_.session(context);
        // A missing count means every row.
        const int count = a[1].IsEmptyOrNull() ? -1 : a[1].AsInteger();
        DbConnection& db = services_.db();
        // Must stay alive until the rows have been fetched, as the scope it holds applies to the
        // reads made below.
        const std::unique_ptr<ScopedReads> scope = scopedReads(db, sql, session);
        const RecordsAnswer answer = FetchRecords(db, sql, bindChecked(provider, params, session), count,
                                                  {{"PAS_MBOX", mailboxGuard(session)}}, services_.answerLimits);
        // The row count goes back through the argument array, the packet as the result.
        a[2] = plat::Variant(answer.rows);
        return plat::Variant(answer.packet);
    }

    plat::Variant ApplyUpdates(RpcCallContext&, std::vector<plat::Variant>& a)
    {
        const ProviderDef& provider = providerOf(a[0]);
        // Without a limit from the client, every row is tried and failures are reported, not
        // undone.
        const int maxErrors = a[2].IsEmptyOrNull() ? -1 : a[2].AsInteger();
        const ApplyAnswer answer = ApplyDelta(services_.db(), provider, a[1].ToText(), maxErrors);
        a[3] = plat::Variant(answer.errorCount);
        return plat::Variant(answer.reconcile);
    }

    plat::Variant GetParams(RpcCallContext&, std::vector<plat::Variant>& a)
    {
        std::vector<plat::Variant> list;
        // Each parameter is a [name, Null] pair, a form ReadProviderParams accepts back once the
        // client has filled in the values.
        for (const std::string& name : providerOf(a[0]).parameters)
            list.emplace_back(std::vector<plat::Variant>{plat::Variant(name), plat::Variant::Null()});
        return plat::Variant(std::move(list));
    }

    plat::Variant Execute(RpcCallContext& context, std::vector<plat::Variant>& a)
    {
        const ProviderDef& provider = providerOf(a[0]);
        const std::string sql = statementOf(provider, a[1]);
        const std::vector<ProviderParam> params = ReadProviderParams(a[2]);
        const SessionData session = services_.session(context);
        DbConnection& db = services_.db();
        const std::unique_ptr<ScopedReads> scope = scopedReads(db, sql, session);
        RunReadOnly(db, sql, bindChecked(provider, params, session));
        return plat::Variant();
    }

private:
    // The check comes first, so a statement it refuses raises before any scope is opened.
    std::unique_ptr<ScopedReads> scopedReads(DbConnection& db, const std::string& sql, const SessionData& session)
    {
        CheckReadStatement(db.Engine(), sql, session.company);
        return db.ScopeReads({session.company, session.userCode, services_.readerRole});
    }

    static BindValues bindChecked(const ProviderDef& provider, const std::vector<ProviderParam>& params,
                                  const SessionData& session)
    {
        // Captures by reference, so it may only be called while the caller's provider, params and
        // session exist; both callers use it up within their own call.
        return [&provider, &params, &session](const std::vector<std::string>& names) {
            std::vector<plat::Variant> values = ProviderBindValues(provider, names, params, session.company);
            // Runs on the final values, after matching, so it sees exactly what would be bound.
            CheckCompanyParameters(names, values, session.company);
            return values;
        };
    }

    // The scoping views answer PAS_MBOX only on the session user's own row,
    // so a value in a column of that name is the user's own: decrypted for
    // them; one that does not decrypt for them answers null.
    ColumnGuard mailboxGuard(const SessionData& session)
    {
        // The session is captured by copy, so this function does not depend on the caller's
        // variable. With no decryption service configured, the column answers null and not the
        // stored text.
        return [this, session](const plat::Variant& stored) -> plat::Variant {
            if (stored.IsEmptyOrNull() || !services_.decryptMailbox)
                return plat::Variant::Null();
            const std::optional<std::string> clear = services_.decryptMailbox(session, stored.ToText());
            return clear ? plat::Variant(*clear) : plat::Variant::Null();
        };
    }

    ProviderServices services_;
};

}  // namespace

void RegisterProviderService(RpcDispatcher& dispatcher, ProviderServices services)
{
    // Shared by the four handlers, so the object lives as long as the dispatcher keeps one of
    // them.
    auto providers = std::make_shared<ProviderCalls>(std::move(services));
    dispatcher.Register("AS_GetRecords", 7, [providers](RpcCallContext& c, std::vector<plat::Variant>& a) {
        return providers->GetRecords(c, a);
    });
    dispatcher.Register("AS_ApplyUpdates", 5, [providers](RpcCallContext& c, std::vector<plat::Variant>& a) {
        return providers->ApplyUpdates(c, a);
    });
    dispatcher.Register("AS_GetParams", 2, [providers](RpcCallContext& c, std::vector<plat::Variant>& a) {
        return providers->GetParams(c, a);
    });
    dispatcher.Register("AS_Execute", 4, [providers](RpcCallContext& c, std::vector<plat::Variant>& a) {
        return providers->Execute(c, a);
    });
}

}  // namespace server
