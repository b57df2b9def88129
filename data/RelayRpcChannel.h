#pragma once
// The alternative ("Net") server as the module sees it: a relay in the
// module's process that forwards every call to the server that
// Set_Appserver(protocol, host) names. "HTTPS" (any letter case) reaches
// the host over TLS, any other protocol over plain HTTP; an empty host,
// or no Set_Appserver yet, forwards to the classic server in this process
// (looked up in the registry at the first call).
//
// Set_Appserver itself answers Empty and leaves its arguments as they
// were; it raises plat::EConvertError for a host name that is not one.
// Pointing the relay elsewhere drops the session of the previous server.
// Everything else is the forwarded channel's: results, errors, token.

#include "data/ConnectionTarget.h"
#include "data/RpcChannel.h"

#include <memory>

namespace data {

class ServerRegistry;

class RelayRpcChannel : public RpcChannel {
public:
    // `target` gives the CA file and timeouts of the forwarded calls;
    // `registry` (which must outlive the relay) the classic server.
    RelayRpcChannel(const ConnectionTarget& target, const ServerRegistry& registry);

    plat::Variant Call(const std::string& method, std::vector<plat::Variant>& args) override;
    // Presented by the forwarded channel, also one Set_Appserver points at later.
    void JoinSession(const std::string& token) override;

private:
    void pointAt(const std::vector<plat::Variant>& args);
    std::unique_ptr<RpcChannel> joined(std::unique_ptr<RpcChannel> channel) const;

    ConnectionTarget target_;
    const ServerRegistry& registry_;
    std::unique_ptr<RpcChannel> forward_;
    std::string joinedToken_;
};

}  // namespace data
