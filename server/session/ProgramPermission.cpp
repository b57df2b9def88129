/*
 * Decides whether a session may run its program, joining the user's type with the grant in
 * GN_USPRO. The grant is queried at each call, so a withdrawn one counts at once.
 */
#include "server/session/ProgramPermission.h"

#include "server/methods/RemoteMethodsArgs.h"
#include "server/session/SessionData.h"

#include "data/PermissionString.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"

namespace server {

// `user` and `program` must come trimmed and in upper case: the query raises only the columns.
bool ProgramGranted(DbConnection& db, const std::string& user, int32_t company, const std::string& program)
{
    const plat::Variant access =
        db.QueryValue("SELECT IND_ACCE FROM GN_USPRO WHERE UPPER(COD_USUA) = :COD_USUA AND COD_EMPR = :COD_EMPR "
                      "AND UPPER(COD_PROG) = :COD_PROG",
                      {plat::Variant(user), plat::Variant(static_cast<int16_t>(company)), plat::Variant(program)});
    // A null answer counts as no grant.
    return !access.IsNull() && Indicator(access.ToText()) == 'S';
}

void RequireProgramPermission(DbConnection& db, const SessionData& session)
{
    const char type = Indicator(session.userType);
    // Only a consultant's grant is read: the others need none.
    const bool granted = type == 'C' && ProgramGranted(db, plat::UpperCase(plat::Trim(session.userCode)),
                                                       session.company, plat::UpperCase(plat::Trim(session.program)));
    // The rule itself lives in PermissionString; here it only gets the type and the grant.
    if (!data::PermissionString::TypeOpensProgram(type, granted))
        throw plat::Exception("El usuario No Tiene Permisos Para Acceder Al programa");
}

}  // namespace server
