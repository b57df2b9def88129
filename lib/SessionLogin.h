#pragma once
// The login of a report form without its screen: the session's values to
// the connection, the company and user type of the host's permission
// string, ProgramLogin, the launch marker, and the decisions on access and
// on the program's permission. The form shows what these decide and asks
// for the application's end; nothing here shows anything.
//
// Not owned: the session values, which must outlive the object. Failures
// raise plat::Exception with the module's Spanish messages.

#include "data/LoginReply.h"
#include "lib/VariablesSesion.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace data {
class SDCOMConnection;
}

namespace lib {

class SessionLogin {
public:
    explicit SessionLogin(VariablesSesion& session) : S(session) {}

    // The workstation's user name, no company yet, and the server the
    // connection names: the classic one on gStParSrv, or for any protocol
    // but DCOM the alternative one on this machine, which Connect then
    // points at the real host.
    void PrepareConnection(data::SDCOMConnection& connection) const;
    // The company code and user type of the host's permission string, when
    // it gave one; raises "Tipo de Usuario Invalido" before any server call.
    void ReadHostPermissions();

    // Opens the connection; for a protocol other than DCOM tells the server
    // the protocol and host (Set_Appserver).
    void Connect(data::SDCOMConnection& connection) const;
    // ProgramLogin with the session's values, Request().
    data::LoginReply Login(data::SDCOMConnection& connection) const;
    data::LoginRequest Request() const;
    // The launch parameters and the registry mark are consumed; with
    // neither, a login result of 2 raises: the program was not started
    // from the suite's menu or its session is over.
    static void CheckLaunchMarker(int32_t loginResult);

    // The text that refuses access (no user, or a blocked one), empty when
    // access is granted.
    std::string AccessRefusal(const data::LoginAnswer& answer) const;
    // The engine and the answer's permission string to the session, read
    // at the letter's position in the host's string; an auditor also gets
    // gBoAuditor. Whether the user may run the program.
    bool GrantProgram(const data::LoginAnswer& answer);

private:
    VariablesSesion& S;
    std::size_t typePosition_ = std::string::npos;
};

}  // namespace lib
