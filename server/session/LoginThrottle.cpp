/*
 * Keeps one row of GN_FALLO per user code (kind "U") and one per address (kind "D"), and turns
 * their failure counts into waits and locks. RecordFailure passes both keys through Count, which
 * raises the count and then writes the end of the wait in FEC_ESPE, with IND_BLOQ "S" when it is a
 * lock. Refusal only reads those two columns, so it has to be asked before the attempt whose
 * outcome is then recorded. No count is held in memory: the table is the only shared state.
 */
#include "server/session/LoginThrottle.h"

#include "server/db/DbTransaction.h"

#include "platform/DateTime.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace server {

namespace {

using plat::Variant;

// Caps the doubled waits only; the length of a lock comes from the settings' lockTime.
constexpr std::chrono::seconds kLongestDelay{15 * 60};
// Compares greater than any finite wait, so an endless lock wins in Refusal without a case of its
// own.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Times are counted in days, so a span must be turned into a fraction of one before it is added to
// or taken from a TDateTime.
double Days(std::chrono::seconds span) { return static_cast<double>(span.count()) / plat::SecsPerDay; }

// The wait after `failures` failures when the first `freeFailures` cost
// nothing.
std::chrono::seconds Delay(const ServerSettings::LoginLimits& limits, int freeFailures, int failures)
{
    // Also keeps the subtraction below from going negative, and ends here for addresses, whose
    // freeFailures is INT_MAX.
    if (failures <= freeFailures || limits.firstDelay.count() <= 0)
        return std::chrono::seconds{0};
    // With 3 free failures and a first delay of 5 s, the 4th failure waits 5 s, the 5th 10 s and
    // the 6th 20 s. The limit of 20 doublings keeps the shift and the product in range however
    // high the count climbs.
    const int doublings = std::min(failures - freeFailures - 1, 20);
    return std::min(limits.firstDelay * (int64_t{1} << doublings), kLongestDelay);
}

std::string Plural(int64_t n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); }

// The refusal for a wait of `days` (kForever: until an administrator).
std::string RefusalFor(double days, bool locked)
{
    // Must come before the arithmetic below: infinity has no int64_t value to be cast to.
    if (days == kForever)
        return "Demasiados intentos fallidos: el acceso quedó bloqueado hasta que un administrador lo desbloquee";
    // Stored times keep milliseconds at most; a wait a hair past a whole
    // second reads as that second.
    const auto seconds = static_cast<int64_t>(std::ceil(days * plat::SecsPerDay - 0.01));
    // Waits are told in seconds and locks in minutes, both rounded up so that nobody is told to
    // return too early: 61 s of lock reads as 2 minutes.
    if (!locked)
        return "Demasiados intentos fallidos; intente de nuevo en " + Plural(std::max<int64_t>(seconds, 1), "segundo");
    return "Demasiados intentos fallidos: el acceso quedó bloqueado; intente de nuevo en " +
           Plural(std::max<int64_t>((seconds + 59) / 60, 1), "minuto");
}

// Keys are kept as typed, within the column's width.
Variant Key(const std::string& text) { return Variant(plat::Utf8Left(text, 64)); }

// A row starts over when its lock has run out, or, unlocked, when its last
// failure is older than the window. Takes the window's start.
const char* const kStartsOver = "((GN_FALLO.IND_BLOQ = 'S' AND GN_FALLO.FEC_ESPE IS NOT NULL AND GN_FALLO.FEC_ESPE <= "
                                "EXCLUDED.FEC_ULTI) OR (GN_FALLO.IND_BLOQ <> 'S' AND GN_FALLO.FEC_ULTI < ?))";

}  // namespace

// What Count needs to know about one kind of key; the limits common to both kinds it takes from
// the settings.
struct LoginThrottle::Rule {
    const char* kind;  // TIP_FALL
    int freeFailures;
    // The count that locks the row; it is tested before any wait is worked out.
    int lockAt;
};

LoginThrottle::LoginThrottle(ServerContext& context) : context_(context) {}

// Reads both rows at once and answers for the longer wait, since the caller has to outlast both.
std::string LoginThrottle::Refusal(const std::string& user, const std::string& address)
{
    auto st = context_.Db().Prepare("SELECT IND_BLOQ, FEC_ESPE FROM GN_FALLO WHERE (TIP_FALL = 'U' AND VAL_FALL = ?) "
                                    "OR (TIP_FALL = 'D' AND VAL_FALL = ?)",
                                    StatementMode::ReadOnly);
    st->Bind(1, Key(user));
    st->Bind(2, Key(address));
    const plat::TDateTime now = plat::Now();
    double longest = 0;
    bool locked = false;
    for (bool row = st->Execute(); row; row = st->Next()) {
        const bool rowLocked = !st->IsNull(0) && st->GetText(0) == "S";
        // A locked row without FEC_ESPE has no end; an unlocked one without it has no wait. A time
        // already past gives a negative wait, which never exceeds the initial 0, so an expired row
        // refuses nobody even while it is still stored.
        const double wait = st->IsNull(1) ? (rowLocked ? kForever : 0) : st->GetDateTime(1) - now;
        if (wait > longest) {
            longest = wait;
            locked = rowLocked;
        }
    }
    return longest > 0 ? RefusalFor(longest, locked) : "";
}

void LoginThrottle::RecordFailure(const std::string& user, const std::string& address)
{
    const ServerSettings::LoginLimits& limits = context_.Settings().login;
    // Both counts and the clean-up are committed together.
    DbTransaction transaction(context_.Db());
    Count({"U", limits.freeFailures, limits.userFailures}, user);
    // INT_MAX free failures mean that an address is never delayed, only locked.
    Count({"D", INT_MAX, limits.addressFailures}, address);
    // Counts of the past go, active locks stay.
    const plat::TDateTime now = plat::Now();
    // A lock whose FEC_ESPE is null has no end, so the clean-up never removes it.
    context_.Db().Execute("DELETE FROM GN_FALLO WHERE FEC_ULTI < ? AND (IND_BLOQ <> 'S' OR (FEC_ESPE IS NOT NULL AND "
                          "FEC_ESPE <= ?))",
                          {Variant::FromDate(now - Days(limits.window)), Variant::FromDate(now)});
    transaction.Commit();
}

void LoginThrottle::RecordSuccess(const std::string& user)
{
    // Removes the whole row, so the count, any wait and any lock go together.
    context_.Db().Execute("DELETE FROM GN_FALLO WHERE TIP_FALL = 'U' AND VAL_FALL = ?", {Key(user)});
}

std::string LoginThrottle::AddressOf(const std::string& peer)
{
    // The last colon is the one before the port: "[::1]:5000" is cut to "[::1]" and then loses its
    // brackets, giving "::1".
    const std::size_t colon = peer.rfind(':');
    if (colon == std::string::npos)
        return peer;
    std::string host = peer.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

// Raises the count, reads it back and then writes the lock or the wait that it has earned.
void LoginThrottle::Count(const Rule& rule, const std::string& key)
{
    const ServerSettings::LoginLimits& limits = context_.Settings().login;
    DbConnection& db = context_.Db();
    const plat::TDateTime now = plat::Now();
    // Bound three times below, once for each use of kStartsOver. The three CASE expressions all
    // see the row as it was before the update, so they agree on whether it starts over.
    const Variant windowStart = Variant::FromDate(now - Days(limits.window));
    // One statement, so that failures arriving together on several
    // servers all count.
    db.Execute(std::string("INSERT INTO GN_FALLO (TIP_FALL, VAL_FALL, CAN_FALL, FEC_ULTI, IND_BLOQ) "
                           "VALUES (?, ?, 1, ?, 'N') ON CONFLICT (TIP_FALL, VAL_FALL) DO UPDATE SET "
                           "CAN_FALL = CASE WHEN ") +
                   kStartsOver + " THEN 1 ELSE GN_FALLO.CAN_FALL + 1 END, IND_BLOQ = CASE WHEN " + kStartsOver +
                   " THEN 'N' ELSE GN_FALLO.IND_BLOQ END, FEC_ESPE = CASE WHEN " + kStartsOver +
                   " THEN NULL ELSE GN_FALLO.FEC_ESPE END, FEC_ULTI = EXCLUDED.FEC_ULTI",
               {Variant(rule.kind), Key(key), Variant::FromDate(now), windowStart, windowStart, windowStart});

    auto st = db.Prepare("SELECT CAN_FALL, IND_BLOQ FROM GN_FALLO WHERE TIP_FALL = ? AND VAL_FALL = ?");
    st->Bind(1, Variant(rule.kind));
    st->Bind(2, Key(key));
    // A row already locked keeps its end: further failures raise the count but do not prolong the
    // lock.
    if (!st->Execute() || (!st->IsNull(1) && st->GetText(1) == "S"))
        return;
    const int failures = static_cast<int>(st->GetInt64(0));
    st.reset();
    const std::vector<Variant> where = {Variant(rule.kind), Key(key)};
    if (failures >= rule.lockAt) {
        // A lockTime of zero stores null, which Refusal reads as a lock without end and
        // kStartsOver never lets run out.
        const Variant until = limits.lockTime.count() > 0 ? Variant::FromDate(now + Days(limits.lockTime)) : Variant::Null();
        db.Execute("UPDATE GN_FALLO SET IND_BLOQ = 'S', FEC_ESPE = ? WHERE TIP_FALL = ? AND VAL_FALL = ?",
                   {until, where[0], where[1]});
        return;
    }
    // Counted from this failure, so each new one replaces the earlier wait instead of adding to
    // it.
    const std::chrono::seconds delay = Delay(limits, rule.freeFailures, failures);
    if (delay.count() > 0)
        db.Execute("UPDATE GN_FALLO SET FEC_ESPE = ? WHERE TIP_FALL = ? AND VAL_FALL = ?",
                   {Variant::FromDate(now + Days(delay)), where[0], where[1]});
}

}  // namespace server
