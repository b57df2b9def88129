#pragma once
// The provider methods (AS_GetRecords, AS_ApplyUpdates, AS_GetParams,
// AS_Execute) over the provider table, given what they need from the
// server: the calling thread's connection, the call's session and the
// mailbox cipher. RegisterProviderMethods binds these to a ServerContext;
// tests bind them to stand-ins.
//
// Every failure raises to the dispatcher (a Spanish message) and changes
// nothing: reads run as one read-only statement, deltas in one transaction.
//
// What a read may see is the server's decision, not the statement's: it
// runs scoped to the session's company and user (ReadScope.h), after the
// refusals of ReadStatementCheck.h on its text and its company parameters.

#include "server/db/DbConnection.h"
#include "server/providers/RecordsBound.h"
#include "server/db/ReadScope.h"
#include "server/rpc/RpcCallContext.h"
#include "server/session/SessionData.h"

#include <functional>
#include <optional>
#include <string>

namespace server {

class RpcDispatcher;

struct ProviderServices {
    std::function<DbConnection&()> db;
    std::function<SessionData(const RpcCallContext&)> session;
    // The clear mailbox password of the session user's stored (encrypted)
    // one; nullopt when it cannot be read. Unset: PAS_MBOX is never answered.
    std::function<std::optional<std::string>(const SessionData& session, const std::string& stored)> decryptMailbox;
    RecordsLimits answerLimits;  // of every AS_GetRecords answer
    // The PostgreSQL role the reads run as (ReadScope.h).
    std::string readerRole = kDefaultReaderRole;
};

// Arguments, in the framework's order:
//   AS_GetRecords(ProviderName, Count, out RecsOut, Options, CommandText,
//                 var Params, var OwnerData) → data packet
//   AS_ApplyUpdates(ProviderName, Delta, MaxErrors, out ErrorCount,
//                   var OwnerData) → reconcile packet (ProviderDelta.h)
//   AS_GetParams(ProviderName, var OwnerData) → [[name, Null], ...] of a
//                   server statement's parameters, [] for a client one
//   AS_Execute(ProviderName, CommandText, var Params, var OwnerData): runs
//                   the statement read-only (providers never write but
//                   through deltas); answers Empty
// Options and OwnerData are passed back unchanged.
void RegisterProviderService(RpcDispatcher& dispatcher, ProviderServices services);

}  // namespace server
