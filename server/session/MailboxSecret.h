#pragma once
// The mailbox password of a user (GN_USUAR.PAS_MBOX) is stored encrypted
// (XSalsa20-Poly1305, libsodium's secretbox) with a key of its own per
// user, derived from the server's key file (ServerSettings::mailboxKeyFile,
// 32 raw bytes, made with mode 0600 on first use when missing). A value
// copied to another user's row does not decrypt.
//
// Failures raise plat::Exception with a Spanish message that never holds
// the password nor the key: a key file that cannot be read or made, a
// value that is not ours or was altered, a session of another user.

#include "server/ServerSettings.h"
#include "server/session/SessionData.h"

#include <string>

namespace server {

// "" stays "" (no password). The result is printable text.
std::string EncryptMailboxPassword(const ServerSettings& settings, const std::string& userCode,
                                   const std::string& password);

// The password of `ownerUser`, for a session of that same user only.
std::string DecryptMailboxPassword(const ServerSettings& settings, const SessionData& session,
                                   const std::string& ownerUser, const std::string& stored);

}  // namespace server
