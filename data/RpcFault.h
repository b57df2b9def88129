#pragma once
// A failed call as it travels back to the caller: the HTTP status, the
// kind of exception and its Spanish message. Both channels turn the
// server-side exception into a fault and the fault back into an exception,
// so a caller sees the same type and text whether the server runs in its
// process or across the network.

#include <string>
#include <string_view>

namespace data {

struct RpcFault {
    int status = 500;
    std::string kind;  // "EDatabaseError", "EConvertError", ..., "ERpcError", "Exception"
    std::string message;

    // Only inside a catch block: classifies the exception being handled.
    static RpcFault FromCurrentException();

    // ERpcError for the transport's own statuses, otherwise the plat::
    // type named by `kind` (plat::Exception for a kind it does not know).
    [[noreturn]] void Raise() const;

    // Messages come from anywhere (a database driver, the system) and must
    // reach the caller even when their bytes are not UTF-8: malformed
    // sequences become U+FFFD.
    static std::string WellFormed(std::string_view text);
};

}  // namespace data
