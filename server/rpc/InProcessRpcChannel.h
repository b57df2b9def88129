#pragma once
// The channel to a server running in this process: calls go straight to
// its dispatcher, without JSON, but along the wire's path: the server
// works on its own copies of the arguments, which replace the caller's only
// when the call succeeds; values that could not travel over HTTP (NaN,
// text that is not UTF-8, too deep arrays) are refused alike; failures come
// back as the same exception types and messages; the session token is kept
// and presented the same way. So a caller cannot tell the two apart.
//
// One thread at a time per channel, as for every channel.

#include "data/RpcChannel.h"
#include "server/rpc/RpcDispatcher.h"

#include <memory>
#include <string>

namespace server {

class InProcessRpcChannel : public data::RpcChannel {
public:
    explicit InProcessRpcChannel(std::shared_ptr<const RpcDispatcher> dispatcher);
    // Not owning: the dispatcher must outlive the channel.
    explicit InProcessRpcChannel(const RpcDispatcher& dispatcher);

    plat::Variant Call(const std::string& method, std::vector<plat::Variant>& args) override;

private:
    std::shared_ptr<const RpcDispatcher> dispatcher_;
};

}  // namespace server
