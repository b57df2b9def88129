#pragma once
// A remote call that failed in the transport or was refused before its
// method ran: no answer, a malformed request or reply, an unknown method,
// a wrong argument count, a refused session, a body too large. Errors that
// a method itself raises reach the caller as their own plat:: type instead
// (RpcFault). Status() is the HTTP status the failure has on the wire, the
// same for the in-process channel; 0 when no answer came at all. Cause()
// is the transport's own short reason, without the address ("conexión
// rechazada"), for callers that word their own message; "" when the
// message is all there is.

#include "platform/Exception.h"

#include <string>
#include <utility>

namespace data {

namespace RpcStatus {
constexpr int NoAnswer = 0;
constexpr int BadRequest = 400;
constexpr int Unauthorized = 401;
constexpr int NotFound = 404;
constexpr int TooLarge = 413;
constexpr int Failed = 500;
constexpr int BadGateway = 502;
constexpr int Unavailable = 503;
}  // namespace RpcStatus

class ERpcError : public plat::Exception {
public:
    ERpcError(int status, const std::string& message, std::string cause = {})
        : plat::Exception(message), status_(status), cause_(std::move(cause))
    {
    }
    int Status() const { return status_; }
    const std::string& Cause() const { return cause_; }

private:
    int status_;
    std::string cause_;
};

}  // namespace data
