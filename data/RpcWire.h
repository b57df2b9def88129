#pragma once
// The messages of the server transport, written and read in one place for
// both ends:
//
//   request   POST /rpc/<Method>   {"args": [v, ...]}
//   reply     200                  {"result": v, "args": [v, ...], "token": "..."}
//   failure   4xx / 5xx            {"error": "mensaje", "kind": "EDatabaseError"}
//
// Values are VariantJson's. "args" holds every argument in order (a reply:
// their values after the call); "token" is present when the call opened a
// session; "kind" names the exception type so that the caller raises the
// same one (RpcFault). Readers ignore keys they do not know, so a message
// may grow by adding keys.
//
// Reading a malformed message raises ERpcError: BadRequest for a request,
// NoAnswer for a reply, with a Spanish message.

#include "data/RpcFault.h"
#include "platform/Variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace data {

class RpcWire {
public:
    struct Reply {
        plat::Variant result;
        std::vector<plat::Variant> args;
        std::string token;
    };

    // Method names are plain identifiers: they become part of a URL path.
    static bool IsMethodName(std::string_view name);

    static std::string EncodeRequest(const std::vector<plat::Variant>& args);
    static std::vector<plat::Variant> DecodeRequest(std::string_view body);

    static std::string EncodeReply(const plat::Variant& result, const std::vector<plat::Variant>& args,
                                   const std::string& token);
    // The same into `out` (emptied first), for a writer that reuses its buffer.
    static void EncodeReply(std::string& out, const plat::Variant& result, const std::vector<plat::Variant>& args,
                            const std::string& token);
    // `scratch` as for JsonReader.
    static Reply DecodeReply(std::string_view body, std::string* scratch = nullptr);

    static std::string EncodeFault(const RpcFault& fault);
    // Any body, even one that is not JSON, gives a fault with a message.
    static RpcFault DecodeFault(int status, std::string_view body);
};

}  // namespace data
