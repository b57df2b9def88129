#pragma once
// What a remote method knows about the call besides its arguments. The
// transport fills peer and bearerToken; the dispatcher fills session
// (null for a public method called without a valid session). A method that
// opens a session (ProgramLogin) puts its token in issuedToken: the
// transport hands it to the caller's channel, which presents it from then on.

#include "server/rpc/RpcSession.h"

#include <memory>
#include <string>

namespace server {

struct RpcCallContext {
    std::string peer;         // "address:port", or "en-proceso"
    std::string bearerToken;  // as presented; never logged
    std::shared_ptr<const RpcSession> session;
    std::string issuedToken;
};

}  // namespace server
