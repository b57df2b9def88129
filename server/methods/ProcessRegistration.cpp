#include "server/methods/ProcessRegistration.h"

#include "platform/DateTime.h"
#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <utility>

namespace server {

namespace {

using plat::Variant;

// NUM_RGPR stays 0: the total is the population the client sliced, which
// no worker knows; a sum of the slices begun so far would shrink the
// display's bar, and 0 tells the display to keep the count it prepared.
constexpr const char* kAdvance =
    "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, RES_RGPR, "
    "DES_RGPR, FEC_RGPR, NUM_RGPR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0) "
    "ON CONFLICT (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG, RES_RGPR) DO UPDATE SET "
    "NRO_REGI = GN_RGPRO.NRO_REGI + EXCLUDED.NRO_REGI, COD_EMPL = EXCLUDED.COD_EMPL, "
    "NOM_EMPL = EXCLUDED.NOM_EMPL, DES_RGPR = EXCLUDED.DES_RGPR, FEC_RGPR = EXCLUDED.FEC_RGPR";

constexpr std::size_t kUserWidth = 8;
constexpr std::size_t kProgramWidth = 8;
constexpr std::size_t kNameWidth = 128;

// Rows of the user's runs whose session is over: the client that would
// have removed them (LimpiarRegistroProc) is gone.
constexpr const char* kRemoveEnded =
    "DELETE FROM GN_RGPRO WHERE COD_EMPR = ? AND UPPER(COD_USUA) = UPPER(?) AND NOT EXISTS ("
    "SELECT 1 FROM GN_SESIO S WHERE S.RMT_SESI = GN_RGPRO.RMT_IPRO AND S.FEC_SALI IS NULL AND S.FEC_VENC > ?)";

bool IsSessionOf(DbConnection& db, int32_t process, const std::string& user)
{
    return !db.QueryValue("SELECT 1 FROM GN_SESIO WHERE RMT_SESI = ? AND UPPER(COD_USUA) = UPPER(?)",
                          {Variant(process), Variant(user)})
                .IsNull();
}

}  // namespace

ProcessRegistration::ProcessRegistration(DbConnection& db, Key key) : db_(db), key_(std::move(key))
{
    key_.user = plat::Utf8Left(plat::Trim(key_.user), kUserWidth);
    key_.program = plat::Utf8Left(plat::Trim(key_.program), kProgramWidth);
    active_ = key_.process > 0 && IsSessionOf(db_, key_.process, key_.user);
    if (active_)
        db_.Execute(kRemoveEnded, {Variant(static_cast<int16_t>(key_.company)), Variant(key_.user),
                                   Variant::FromDate(plat::Now())});
}

void ProcessRegistration::Advance(int32_t contracts, int64_t employee, const std::string& name)
{
    if (!active_)
        return;
    db_.Execute(kAdvance, {Variant(key_.process), Variant(static_cast<int16_t>(key_.company)), Variant(employee),
                           Variant(plat::Utf8Left(plat::Trim(name), kNameWidth)), Variant(contracts),
                           Variant(key_.user), Variant(key_.program), Variant(kRowCode), Variant(kStep),
                           Variant::FromDate(plat::Now())});
}

}  // namespace server
