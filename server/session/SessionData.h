#pragma once
// The server's side of a logged-in session, kept in RpcSession::state by
// the session store (the rows of GN_SESIO are the truth; this is the copy a
// call sees). Company changes (AsignaEmpresa) are written through to the
// database, so every server instance sees them.

#include "server/rpc/RpcCallContext.h"

#include <cstdint>
#include <string>

namespace server {

struct SessionData {
    int64_t sessionId = 0;
    std::string userCode;
    std::string userType;   // "C", "D" or "A"
    std::string program;    // program name given at login
    int32_t company = 0;    // current company (login, then AsignaEmpresa)
    std::string peer;
};

// The session of the call; raises plat::Exception "Sesión inválida o
// vencida" when the call has none.
const SessionData& CurrentSession(const RpcCallContext& context);

}  // namespace server
