/*
 * Reads one-letter indicators from text, and wraps remote handlers so that a database error
 * discards the thread's connection before the caller sees it.
 */
#include "server/RemoteMethodsArgs.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace server {

char Indicator(const std::string& text)
{
    const std::string trimmed = plat::UpperCase(plat::Trim(text));
    return trimmed.empty() ? 'N' : trimmed.front();
}

RpcHandler DbGuarded(ServerContext& context, RpcHandler handler)
{
    // The context is held by reference, so it must outlive the returned handler.
    return [&context, handler = std::move(handler)](RpcCallContext& call, std::vector<plat::Variant>& args) {
        try {
            return handler(call, args);
        } catch (const plat::EDatabaseError&) {
            // SQLite has nothing to lose; a PostgreSQL connection may be gone.
            if (context.Settings().dbUri.rfind("sqlite:", 0) != 0)
                context.DropDb();
            throw;
        }
    };
}

}  // namespace server
