/*
 * Returns the call's SessionData through an unchecked cast, so whatever fills RpcSession::state
 * must store that type.
 */
#include "server/session/SessionData.h"

#include "platform/Exception.h"

namespace server {

const SessionData& CurrentSession(const RpcCallContext& context)
{
    if (!context.session || !context.session->state)
        throw plat::Exception("Sesión inválida o vencida");
    return *static_cast<const SessionData*>(context.session->state.get());
}

}  // namespace server
