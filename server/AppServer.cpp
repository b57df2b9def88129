/*
 * Assembles a working server: it opens the context, checks the database, then builds the
 * dispatcher on a session store and registers the remote methods and providers on it. An exception
 * at any step leaves no server behind.
 */
#include "server/AppServer.h"

#include "server/methods/GenericFunctions.h"
#include "server/session/LoginMethods.h"
#include "server/providers/ProviderMethods.h"
#include "server/methods/RemoteMethods.h"
#include "server/session/SessionStore.h"
#include "server/methods/ValidaIngLey.h"

#include "platform/Exception.h"

namespace server {

AppServer::AppServer(ServerSettings settings) : context_(std::make_unique<ServerContext>(std::move(settings)))
{
    // A database without the sessions table is not one this server serves.
    if (!context_->Db().TableExists("GN_SESIO"))
        throw plat::EDatabaseError("La base de datos no tiene las tablas del servidor de aplicaciones (GN_SESIO)");
    auto sessions = std::make_shared<SessionStore>(*context_);
    dispatcher_ = std::make_unique<RpcDispatcher>(sessions);
    RegisterLoginMethods(*dispatcher_, *context_, *sessions);
    RegisterRemoteMethods(*dispatcher_, *context_);
    RegisterValidaIngLey(*dispatcher_, *context_);
    RegisterGenericMethod(*dispatcher_, *context_, DefaultGenericFunctions(*context_));
    RegisterProviderMethods(*dispatcher_, *context_);
}

// Members are destroyed in reverse order, so the dispatcher goes before the context its methods
// were registered with.
AppServer::~AppServer() = default;

}  // namespace server
