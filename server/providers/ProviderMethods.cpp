#include "server/providers/ProviderMethods.h"

#include "server/session/MailboxSecret.h"
#include "server/providers/ProviderService.h"
#include "server/ServerContext.h"
#include "server/session/SessionData.h"

namespace server {

void RegisterProviderMethods(RpcDispatcher& dispatcher, ServerContext& context)
{
    ProviderServices services;
    services.db = [&context]() -> DbConnection& { return context.Db(); };
    services.session = [](const RpcCallContext& call) { return CurrentSession(call); };
    services.decryptMailbox = [&context](const SessionData& session,
                                         const std::string& stored) -> std::optional<std::string> {
        // A value that does not decrypt (altered, not ours, no key) is
        // answered as no password rather than failing the whole read.
        try {
            return DecryptMailboxPassword(context.Settings(), session, session.userCode, stored);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    services.answerLimits = {context.Settings().maxAnswerRows, context.Settings().maxAnswerBytes};
    services.readerRole = context.Settings().readerRole;
    RegisterProviderService(dispatcher, std::move(services));
}

}  // namespace server
