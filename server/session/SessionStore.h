#pragma once
// The sessions of the application server, kept in GN_SESIO so that every
// server instance sharing the database knows them. The token goes to the
// caller only: the row keeps its hash (BLAKE2b of 32 bytes, hex) and its
// expiry. A token authenticates nothing once its row is gone, expired or
// closed by the program's exit, or once its user is blocked, inactive or
// without the session's company: every call checks all of it in the one
// look-up that finds the session. Thread-safe: every call works on the calling thread's
// connection of the context.
//
// Database failures raise plat::EDatabaseError (the token never appears in
// a message).

#include "server/rpc/RpcSessionAuthenticator.h"
#include "server/ServerContext.h"
#include "server/session/SessionData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace server {

class SessionStore : public RpcSessionAuthenticator {
public:
    // The context must outlive the store.
    explicit SessionStore(ServerContext& context);

    std::shared_ptr<const RpcSession> Authenticate(const std::string& token) override;
    // ProgramLogin and Set_Appserver (which, on this server, does nothing).
    bool IsPublic(const std::string& method) const override;

    struct Opened {
        int64_t sessionId = 0;
        std::string token;
    };
    // A new session that expires after the settings' lifetime.
    Opened Open(const SessionData& data);
    void SetCompany(int64_t sessionId, int32_t company);
    // The program's exit: ends this session, no other of the same user.
    void RecordExit(int64_t sessionId);

    // The hash that GN_SESIO keeps for a token.
    static std::string TokenHash(const std::string& token);

private:
    ServerContext& context_;
};

}  // namespace server
