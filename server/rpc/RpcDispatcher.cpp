/*
 * Keeps the table of remote methods and runs each call through the same gates: session, name,
 * argument count, then the handler. Register fills methods_ without a lock and Dispatch reads it
 * without one, which is why registration has to be over before calls begin.
 */
#include "server/rpc/RpcDispatcher.h"

#include "data/ERpcError.h"
#include "data/RpcWire.h"
#include "platform/Exception.h"

namespace server {

using data::ERpcError;
namespace RpcStatus = data::RpcStatus;

RpcDispatcher::RpcDispatcher(std::shared_ptr<RpcSessionAuthenticator> authenticator)
    : authenticator_(std::move(authenticator))
{
    if (!authenticator_)
        throw plat::Exception("El despachador de métodos remotos necesita un autenticador de sesiones");
}

void RpcDispatcher::Register(const std::string& method, int arity, RpcHandler handler)
{
    if (!data::RpcWire::IsMethodName(method) || arity < 0 || !handler)
        throw plat::Exception("Registro inválido del método remoto: " + method);
    // emplace leaves an existing entry untouched, so a refused duplicate does not replace the
    // first handler.
    if (!methods_.emplace(method, Method{arity, std::move(handler)}).second)
        throw plat::Exception("Método remoto registrado dos veces: " + method);
}

bool RpcDispatcher::Has(const std::string& method) const
{
    return methods_.find(method) != methods_.end();
}

plat::Variant RpcDispatcher::Dispatch(const std::string& method, std::vector<plat::Variant>& args,
                                      RpcCallContext& context) const
{
    // The session first: a caller without one learns nothing of the
    // methods, not even which exist.
    context.session = context.bearerToken.empty() ? nullptr : authenticator_->Authenticate(context.bearerToken);
    // A public method goes on even when its token was refused; its handler then finds a null
    // session and must allow for it.
    if (!context.session && !authenticator_->IsPublic(method))
        throw ERpcError(RpcStatus::Unauthorized, "Sesión inválida o vencida");
    const auto it = methods_.find(method);
    if (it == methods_.end())
        throw ERpcError(RpcStatus::NotFound, "Método remoto desconocido: " + method);
    const Method& m = it->second;
    // Register refuses a negative arity, so the cast cannot turn it into a huge count.
    if (args.size() != static_cast<std::size_t>(m.arity))
        throw ERpcError(RpcStatus::BadRequest, "Número de argumentos inválido para " + method + ": se esperaban " +
                                                   std::to_string(m.arity));
    // The handler works on the caller's vector and may replace values in place, which is how
    // results travel back through arguments.
    plat::Variant result = m.handler(context, args);
    // The reply carries one value per argument sent; a handler may not change that.
    if (args.size() != static_cast<std::size_t>(m.arity))
        throw plat::Exception("El método remoto " + method + " cambió el número de sus argumentos");
    return result;
}

}  // namespace server
