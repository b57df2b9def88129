#pragma once
// The sessions of the application server, kept in GN_SESIO so that every
// server instance sharing the database knows them. The token goes to the
// caller only: the row keeps its hash (BLAKE2b of 32 bytes, hex) and its
// expiry. A token that names no row, or an expired one, authenticates
// nothing. Thread-safe: every call works on the calling thread's
// connection of the context.
//
// Database failures raise plat::EDatabaseError (the token never appears in
// a message).

#include "server/RpcSessionAuthenticator.h"
#include "server/ServerContext.h"
#include "server/SessionData.h"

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
    void RecordExit(int64_t sessionId);

    // The hash that GN_SESIO keeps for a token.
    static std::string TokenHash(const std::string& token);

private:
    ServerContext& context_;
};

}  // namespace server
