#include "server/rpc/InProcessRpcChannel.h"

#include "data/ERpcError.h"
#include "data/RpcFault.h"
#include "data/RpcWire.h"
#include "data/VariantJson.h"
#include "platform/Exception.h"

#include <chrono>

#include <malloc.h>

namespace server {

using data::VariantJson;

namespace {

constexpr std::chrono::milliseconds kLongCall{250};

void checkAll(const std::vector<plat::Variant>& values)
{
    for (const plat::Variant& v : values)
        VariantJson::Check(v);
}

}  // namespace

InProcessRpcChannel::InProcessRpcChannel(std::shared_ptr<const RpcDispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher))
{
    if (!dispatcher_)
        throw plat::Exception("Canal en proceso sin despachador de métodos remotos");
}

InProcessRpcChannel::InProcessRpcChannel(const RpcDispatcher& dispatcher)
    : dispatcher_(std::shared_ptr<const RpcDispatcher>(), &dispatcher)
{
}

plat::Variant InProcessRpcChannel::Call(const std::string& method, std::vector<plat::Variant>& args)
{
    // The HTTP channel refuses these before sending anything.
    if (!data::RpcWire::IsMethodName(method))
        throw data::ERpcError(data::RpcStatus::NotFound, "Método remoto desconocido: " + method);
    checkAll(args);

    const auto start = std::chrono::steady_clock::now();
    std::vector<plat::Variant> serverArgs = args;
    RpcCallContext context;
    context.peer = "en-proceso";
    context.bearerToken = SessionToken();
    plat::Variant result;
    try {
        result = dispatcher_->Dispatch(method, serverArgs, context);
        // What the server could not have written into its reply.
        VariantJson::Check(result);
        checkAll(serverArgs);
    } catch (...) {
        data::RpcFault::FromCurrentException().Raise();
    }
    KeepSessionToken(context.issuedToken);
    args = std::move(serverArgs);
    // As the HTTP server does after a long call: what the call freed (a
    // slice's datasets) goes back to the system instead of staying with
    // the worker thread's arena.
    if (std::chrono::steady_clock::now() - start > kLongCall)
        malloc_trim(0);
    return result;
}

}  // namespace server
