#pragma once
// The session methods of the application server: ProgramLogin (public:
// checks the Argon2id hash, answers the 16-element login array of
// data::LoginAnswer and issues the token), Set_Appserver (answers 0:
// forwarding is the relay's job), AsignaEmpresa (refuses a company the user
// may not use, changing nothing) and ActualizarSalidas (records the
// program's exit and ends the session that calls it, only that one: other
// windows of the same user go on; the worker threads present their
// caller's session and end with it).
//
// A wrong user or password answers 1 with "Usuario o contraseña inválidos",
// whichever of the two it was; too many of them answer 1 with the wait
// that LoginThrottle imposes, before any password is checked. A blocked
// user, or one without companies, gets the answer array (blocked, or no
// companies) but no session.

#include "server/ServerContext.h"
#include "server/session/SessionStore.h"

namespace server {

class RpcDispatcher;

void RegisterLoginMethods(RpcDispatcher& dispatcher, ServerContext& context, SessionStore& sessions);

}  // namespace server
