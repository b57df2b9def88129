#pragma once
// The functions behind the remote method Generic(var dataIn, var dataOut):
// element 0 of dataIn names the function, the rest are its arguments. The
// answer is an integer, 0 on success; element 0 of dataOut is the error
// text ("" on success) and the results follow it.
//
// A function that this server does not have answers 1 with "Función remota
// desconocida: X". "ExecUThProcFunc" is the report process (ReportProcess.h).

#include "server/rpc/RpcCallContext.h"
#include "server/ServerContext.h"

#include "platform/Variant.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace server {

class RpcDispatcher;

class GenericFunctions {
public:
    // Fills `results` (after the error text) and answers 0, or raises with
    // the message that becomes the error text.
    using Function =
        std::function<void(RpcCallContext&, const std::vector<plat::Variant>& in, std::vector<plat::Variant>& results)>;

    void Add(const std::string& name, Function function);
    bool Has(const std::string& name) const;

    // The answer of Generic for dataIn, with dataOut filled.
    int32_t Run(RpcCallContext& call, const plat::Variant& dataIn, plat::Variant& dataOut) const;

private:
    std::map<std::string, Function, std::less<>> functions_;
};

// The functions of this server.
GenericFunctions DefaultGenericFunctions(ServerContext& context);

void RegisterGenericMethod(RpcDispatcher& dispatcher, ServerContext& context, GenericFunctions functions);

}  // namespace server
