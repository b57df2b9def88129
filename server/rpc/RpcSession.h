#pragma once
// A logged-in caller as the remote methods see it. The session store
// (behind RpcSessionAuthenticator) owns the sessions; calls hold them by
// shared pointer only while they run. `state` is the store's own data.

#include <cstdint>
#include <memory>
#include <string>

namespace server {

struct RpcSession {
    std::string userCode;
    int64_t sessionId = 0;
    std::string token;
    std::shared_ptr<void> state;
};

}  // namespace server
