#pragma once
// Who a worker thread logs in as: the session values the thread list hands
// to every thread, and the callers hand to the list. Each thread opens its
// own server session with them.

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
    std::string UserPass;
    std::string TipoUsuario;
    std::string ParSrv;
    std::string Protocolo;
};

}  // namespace lib
