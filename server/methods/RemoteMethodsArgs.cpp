/*
 * Lets the remote methods share one way of reacting to a database error: both the handler wrapper
 * and the result wrapper pass through the same routine, which decides from the database URI
 * whether the thread's connection is given up. The handler wrapper then rethrows, while the result
 * wrapper turns the error into an answer of 0.
 */
#include "server/methods/RemoteMethodsArgs.h"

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
    return [&context, handler = std::move(handler)](RpcCallContext& call, std::vector<plat::Variant>& args) {
        try {
            return handler(call, args);
        } catch (const plat::EDatabaseError&) {
            DropLostConnection(context);
            throw;
        }
    };
}

plat::Variant AnswerWithResults(ServerContext& context, std::vector<plat::Variant>& args,
                                const std::function<std::vector<plat::Variant>()>& results)
{
    // Cleared before the work starts, so a throw out of results() leaves an empty array here.
    args[1] = plat::Variant(std::vector<plat::Variant>{});
    try {
        args[1] = plat::Variant(results());
        args[2] = plat::Variant("");
        return plat::Variant(int32_t{1});
    } catch (const plat::EDatabaseError& e) {
        DropLostConnection(context);
        args[2] = plat::Variant(std::string(e.what()));
        return plat::Variant(int32_t{0});
    } catch (const plat::Exception& e) {
        args[2] = plat::Variant(std::string(e.what()));
        return plat::Variant(int32_t{0});
    }
}

void DropLostConnection(ServerContext& context)
{
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (context.Settings().dbUri.rfind("sqlite:", 0) != 0)
        context.DropDb();
}

}  // namespace server
