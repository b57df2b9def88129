#pragma once
// The table of remote methods: name → handler with its argument count.
// Every transport (HTTP, in-process) runs calls through Dispatch, so that
// refusals are the same whatever the channel.
//
// Dispatch raises data::ERpcError, in this order of checks:
//   Unauthorized "Sesión inválida o vencida"  a method that is not public,
//                                             without a valid session;
//   NotFound "Método remoto desconocido: X";
//   BadRequest "Número de argumentos inválido para X: se esperaban N".
// A handler's own exception passes through unchanged: the transport turns
// it into the error reply (RpcFault), it never ends the server.
//
// Register every method before serving; Dispatch may then run on many
// threads at once.

#include "server/rpc/RpcCallContext.h"
#include "server/rpc/RpcSessionAuthenticator.h"
#include "platform/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace server {

using RpcHandler = std::function<plat::Variant(RpcCallContext&, std::vector<plat::Variant>& args)>;

class RpcDispatcher {
public:
    // Raises plat::Exception when there is no authenticator: a server
    // without sessions would answer everyone.
    explicit RpcDispatcher(std::shared_ptr<RpcSessionAuthenticator> authenticator);

    // Names are case-sensitive identifiers; registering a name twice, or a
    // name that cannot be a URL segment, raises plat::Exception.
    void Register(const std::string& method, int arity, RpcHandler handler);
    bool Has(const std::string& method) const;

    plat::Variant Dispatch(const std::string& method, std::vector<plat::Variant>& args,
                           RpcCallContext& context) const;

private:
    struct Method {
        int arity;
        RpcHandler handler;
    };

    std::shared_ptr<RpcSessionAuthenticator> authenticator_;
    std::map<std::string, Method, std::less<>> methods_;
};

}  // namespace server
