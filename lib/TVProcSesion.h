#pragma once
// The caller's session as the thread list hands it to every thread. No
// password among them: a worker presents the caller's session token and
// never logs in again.

#include <cstdint>
#include <string>

namespace lib {

struct TVProcSesion {
    int32_t SessionId = 0;
    int16_t CodigoEmpresa = 0;
    std::string ClientDirIP;
    std::string CodProg;
    std::string AliasConn;
    std::string UserName;
    std::string TipoUsuario;
    std::string ParSrv;
    std::string Protocolo;
};

}  // namespace lib
