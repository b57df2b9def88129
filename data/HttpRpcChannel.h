#pragma once
// The channel to a server on another computer: POST /rpc/<Method> over
// HTTP or HTTPS (RpcWire's messages), the session token sent as
// "Authorization: Bearer <token>".
//
// One libcurl handle per channel, kept between calls so that the TCP (and
// TLS) connection stays open. Certificates are always verified, against the
// system's authorities plus the target's CA file when it names one. The
// target's timeouts bound every call. No proxy is used: the server is
// reached directly.
//
// Nothing is sent on construction; a server that cannot be reached shows
// at the first call as ERpcError(NoAnswer) "No fue posible comunicarse con
// el servidor de aplicaciones <url>: <cause>", the cause in Spanish
// words and also in the error's Cause(). A channel serialises calls
// made on it from several threads; it is meant for one.

#include "data/ConnectionTarget.h"
#include "data/RpcChannel.h"

#include <memory>
#include <mutex>
#include <string>

namespace data {

class HttpRpcChannel : public RpcChannel {
public:
    // Raises plat::EConvertError for an invalid computer name.
    explicit HttpRpcChannel(ConnectionTarget target);
    ~HttpRpcChannel() override;

    plat::Variant Call(const std::string& method, std::vector<plat::Variant>& args) override;

    const std::string& BaseUrl() const { return baseUrl_; }

private:
    struct Curl;

    // The HTTP status, the body in reply_; raises ERpcError(NoAnswer) when no answer came.
    int post(const std::string& url, const std::string& body);

    ConnectionTarget target_;
    std::string baseUrl_;
    std::unique_ptr<Curl> curl_;
    std::mutex mutex_;
    // Kept between calls: replies of megabytes would otherwise cost fresh
    // memory from the system on every call.
    std::string reply_;
    std::string scratch_;
};

}  // namespace data
