/*
 * Runs the ProgramLogin call: the request travels as the first argument, and the other two bring
 * back the answer array and the error text.
 */
#include "data/LoginReply.h"

#include "data/SDCOMConnection.h"

#include "platform/Exception.h"

#include <vector>

namespace data {

LoginReply LoginReply::Send(SDCOMConnection& connection, const LoginRequest& request)
{
    std::vector<plat::Variant> args{request.ToArray(), plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
    LoginReply reply;
    reply.result = connection.AppServer().Call("ProgramLogin", args).AsInteger();
    // The throw precedes the decoding, so a refused login never has its answer array parsed.
    if (reply.result == 1)
        throw plat::Exception("Error al iniciar sesión: " + args[2].ToText());
    reply.answer = LoginAnswer::Read(args[1]);
    return reply;
}

}  // namespace data
