/*
 * Forwards calls through one inner channel, created by the first ordinary call or replaced by
 * Set_Appserver, which is handled here and never forwarded. Every new inner channel passes through
 * joined, so it receives the joined session before its first call.
 */
#include "data/RelayRpcChannel.h"

#include "data/HttpRpcChannel.h"
#include "data/ServerRegistry.h"
#include "platform/StrUtils.h"

namespace data {

RelayRpcChannel::RelayRpcChannel(const ConnectionTarget& target, const ServerRegistry& registry)
    : target_(target), registry_(registry)
{
    target_.computerName.clear();
}

plat::Variant RelayRpcChannel::Call(const std::string& method, std::vector<plat::Variant>& args)
{
    if (method == "Set_Appserver" && args.size() == 2) {
        pointAt(args);
        return {};
    }
    if (!forward_)
        forward_ = joined(registry_.Connect(ServerRegistry::kClassicClassId, target_));
    plat::Variant result = forward_->Call(method, args);
    // Copies the inner channel's token so that SessionToken and HasSession answer for the relay
    // too.
    KeepSessionToken(forward_->SessionToken());
    return result;
}

void RelayRpcChannel::pointAt(const std::vector<plat::Variant>& args)
{
    // Works on a copy: target_ keeps its empty host, and each Set_Appserver starts from the same
    // settings.
    ConnectionTarget next = target_;
    next.computerName = plat::Trim(args[1].ToText());
    next.tls = plat::SameText(plat::Trim(args[0].ToText()), "HTTPS");
    // The new channel is built before the old one goes, so that a bad name
    // changes nothing.
    if (next.InProcess())
        forward_ = joined(registry_.Connect(ServerRegistry::kClassicClassId, next));
    else
        forward_ = joined(std::make_unique<HttpRpcChannel>(next));
}

void RelayRpcChannel::JoinSession(const std::string& token)
{
    RpcChannel::JoinSession(token);
    // Kept apart from the base's token, which a later login's token can replace; only the joined
    // one is handed to new channels.
    joinedToken_ = token;
    if (forward_)
        forward_->JoinSession(token);
}

std::unique_ptr<RpcChannel> RelayRpcChannel::joined(std::unique_ptr<RpcChannel> channel) const
{
    if (!joinedToken_.empty())
        channel->JoinSession(joinedToken_);
    return channel;
}

}  // namespace data
