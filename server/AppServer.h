#pragma once
// One application server: its context, session store and the dispatcher
// with every remote method and provider registered. The HTTP daemon and
// the in-process factory both serve through one of these.

#include "server/rpc/RpcDispatcher.h"
#include "server/ServerContext.h"

#include <memory>

namespace server {

class AppServer {
public:
    // Opens (and checks) the database; raises EDatabaseError when it cannot.
    explicit AppServer(ServerSettings settings);
    ~AppServer();

    ServerContext& Context() { return *context_; }
    const RpcDispatcher& Dispatcher() const { return *dispatcher_; }

private:
    std::unique_ptr<ServerContext> context_;
    std::unique_ptr<RpcDispatcher> dispatcher_;
};

}  // namespace server
