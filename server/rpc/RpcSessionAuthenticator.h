#pragma once
// The dispatcher's hook into the session store: which methods need no
// session (the login) and which session a token stands for. Called from
// several server threads at once; implementations must be thread-safe.

#include "server/rpc/RpcSession.h"

#include <memory>
#include <string>

namespace server {

class RpcSessionAuthenticator {
public:
    virtual ~RpcSessionAuthenticator() = default;

    // Null when the token names no open session (unknown, expired, empty).
    virtual std::shared_ptr<const RpcSession> Authenticate(const std::string& token) = 0;
    virtual bool IsPublic(const std::string& method) const = 0;
};

}  // namespace server
