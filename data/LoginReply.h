#pragma once
// ProgramLogin over a connection: the request goes out, the answer comes
// back by name. A result of 1 raises plat::Exception "Error al iniciar
// sesión: " with the server's message; any other result is the caller's to
// judge (2: the session's time is over, unless the program was launched
// from the suite's menu).

#include "data/LoginAnswer.h"
#include "data/LoginRequest.h"

#include <cstdint>

namespace data {

class SDCOMConnection;

struct LoginReply {
    int32_t result = 0;
    LoginAnswer answer;

    static LoginReply Send(SDCOMConnection& connection, const LoginRequest& request);
};

}  // namespace data
