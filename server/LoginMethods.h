#pragma once
// The session methods of the application server: ProgramLogin (public:
// checks the Argon2id hash, answers the 16-element login array and issues
// the token), Set_Appserver (answers 0: forwarding is the relay's job),
// AsignaEmpresa (refuses a company the user may not use, changing nothing)
// and ActualizarSalidas (records the program's exit and ends the session
// that calls it, only that one: other windows of the same user go on; the
// worker threads present their caller's session and end with it).
//
// A wrong user or password answers 1 with "Usuario o contraseña inválidos",
// whichever of the two it was; too many of them answer 1 with the wait
// that LoginThrottle imposes, before any password is checked. A blocked user, or one without companies,
// gets the answer array (element 4 or element 6 says so) but no session.

#include "server/ServerContext.h"
#include "server/SessionStore.h"

#include "platform/Variant.h"

#include <string>
#include <vector>

namespace server {

class RpcDispatcher;

void RegisterLoginMethods(RpcDispatcher& dispatcher, ServerContext& context, SessionStore& sessions);

// The permission string the login answers for one company: the company
// code, the user type (C, D or A), four reserved digits and, fifth after
// the type, "S" or "N": whether the user may run the program there.
std::string PermissionString(int32_t company, char userType, bool programAllowed);

}  // namespace server
