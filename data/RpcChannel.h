#pragma once
// A connection to an application server: one remote call at a time, made
// by one thread at a time (each worker thread opens its own channel).
//
// Call sends every argument in order, by-reference ones with their input
// values, and on return leaves in `args` the value of every argument after
// the call. When a call opens a session (ProgramLogin) the server answers a
// token that the channel keeps and presents with every later call.
//
// Failures raise: ERpcError for the transport and for calls the server
// refused before running them (see ERpcError), the method's own plat::
// type and Spanish message when the method failed. On failure `args` keep
// their input values.

#include "platform/Variant.h"

#include <string>
#include <vector>

namespace data {

class RpcChannel {
public:
    virtual ~RpcChannel() = default;
    RpcChannel(const RpcChannel&) = delete;
    RpcChannel& operator=(const RpcChannel&) = delete;

    virtual plat::Variant Call(const std::string& method, std::vector<plat::Variant>& args) = 0;

    // The session token the server gave; empty before a login.
    const std::string& SessionToken() const { return token_; }
    bool HasSession() const { return !token_.empty(); }
    // From now on calls present another channel's session: a worker thread
    // works in its caller's session instead of logging in again. The server
    // checks the token on every call, so it grants no more than the caller has.
    virtual void JoinSession(const std::string& token) { token_ = token; }

protected:
    RpcChannel() = default;
    // A reply's token replaces the one kept; an empty one changes nothing.
    void KeepSessionToken(const std::string& token)
    {
        if (!token.empty())
            token_ = token;
    }

private:
    std::string token_;
};

}  // namespace data
