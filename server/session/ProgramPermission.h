#pragma once
// Whether a user may run a program in a company, by the rule the login
// answer's permission string carries: D and A always, C when GN_USPRO
// grants it (IND_ACCE "S"). The module refuses itself on that answer, but
// the token is issued either way, so the methods that compute the report
// (its workers' slices, the file report, the capacity certificate) ask
// again at each call: the session's company may have changed since the
// login, and an administrator may have withdrawn the grant.

#include "server/db/DbConnection.h"

#include <cstdint>
#include <string>

namespace server {

struct SessionData;

// The GN_USPRO grant alone, whatever the user's type.
bool ProgramGranted(DbConnection& db, const std::string& user, int32_t company, const std::string& program);

// Raises plat::Exception "El usuario No Tiene Permisos Para Acceder Al
// programa" when the session's user may not run the session's program in
// the session's company.
void RequireProgramPermission(DbConnection& db, const SessionData& session);

}  // namespace server
