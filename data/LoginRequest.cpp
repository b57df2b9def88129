/*
 * Converts a login request to and from the positional array that ProgramLogin takes. Both
 * directions index through the Slot enum, so its order is the wire format: inserting or moving an
 * enumerator changes what the other side reads.
 */
#include "data/LoginRequest.h"

#include "data/RpcArgs.h"

#include "platform/Exception.h"

namespace data {

namespace {

const char* const kMethod = "ProgramLogin";

}  // namespace

plat::Variant LoginRequest::ToArray() const
{
    // Sized up front because the slots are assigned by index, not appended.
    std::vector<plat::Variant> out(SlotCount);
    out[Alias] = plat::Variant(alias);
    out[User] = plat::Variant(user);
    out[Password] = plat::Variant(password);
    out[UserType] = plat::Variant(userType);
    out[Company] = plat::Variant(company);
    out[Program] = plat::Variant(program);
    out[Address] = plat::Variant(address);
    out[Protocol] = plat::Variant(protocol);
    return plat::Variant(std::move(out));
}

LoginRequest LoginRequest::FromArray(const std::vector<plat::Variant>& in)
{
    // Has to come before the reads, whose subscripts are unchecked. Seven elements raise, ten
    // pass.
    if (in.size() < SlotCount)
        throw plat::EConvertError("Argumento inválido para ProgramLogin: se esperaban 8 elementos en el arreglo de "
                                  "entrada");
    LoginRequest r;
    r.alias = TextOf(in[Alias], kMethod, "el alias");
    r.user = TextOf(in[User], kMethod, "el usuario");
    r.password = TextOf(in[Password], kMethod, "la contraseña");
    r.userType = TextOf(in[UserType], kMethod, "el tipo de usuario");
    // IntegerOf refuses Null, so the blank case is settled before calling it.
    r.company = in[Company].IsEmptyOrNull() ? 0 : IntegerOf(in[Company], kMethod, "la empresa");
    r.program = TextOf(in[Program], kMethod, "el programa");
    r.address = TextOf(in[Address], kMethod, "la dirección IP");
    r.protocol = TextOf(in[Protocol], kMethod, "el protocolo");
    return r;
}

}  // namespace data
