/*
 * Converts the login answer between a Variant array, indexed by Slot, and the fields of
 * LoginAnswer. Read goes through element(), so short arrays and Null slots come out as blanks,
 * while Write fills an array of SlotCount elements. Company codes and names are kept as two
 * comma-joined texts matched by position; SetCompanies builds them and Codes and Names split them
 * again.
 */
#include "data/LoginAnswer.h"

#include "platform/StrUtils.h"

#include <algorithm>

namespace data {

namespace {

using plat::Variant;

// Gives a reference either into out or to one shared empty Variant, so the result must not outlive
// out. A value that is not an array reads as if each slot were missing.
const Variant& element(const Variant& out, std::size_t slot)
{
    static const Variant empty;
    if (!out.IsArray() || slot >= out.Elements().size() || out[slot].IsNull())
        return empty;
    return out[slot];
}

// An empty list is an empty text, not one blank item.
std::vector<std::string> splitCommas(const std::string& text)
{
    return text.empty() ? std::vector<std::string>{} : plat::SplitString(text, ',');
}

std::string joinCommas(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out;
}

}  // namespace

LoginAnswer LoginAnswer::Read(const Variant& out)
{
    const auto text = [&out](Slot s) { return element(out, s).ToText(); };
    const auto flag = [&out](Slot s) { return element(out, s).AsBoolean(); };
    LoginAnswer a;
    a.engine = text(Engine);
    a.database = text(Database);
    a.server = text(Server);
    // Only a failed conversion brings in the default text; a missing or Null message stays blank.
    // The other text fields let the exception through.
    try {
        a.blockMessage = text(BlockMessage);
    } catch (const std::exception&) {
        a.blockMessage = kDefaultBlockMessage;
    }
    a.blocked = flag(Blocked);
    // Nobody reads it: whatever it holds must not stop a login.
    a.reserved = element(out, Reserved).Type() == plat::VarType::Boolean && element(out, Reserved).AsBoolean();
    a.hasCompanies = flag(HasCompanies);
    a.companyCodes = text(CompanyCodes);
    a.companyNames = text(CompanyNames);
    a.serverVersion = text(ServerVersion);
    a.serverDate = text(ServerDate);
    a.permissions = text(Permissions);
    // Emptiness is tested before converting, so an absent session gives 0.
    const Variant& session = element(out, SessionId);
    a.sessionId = session.IsEmpty() ? 0 : session.AsInteger();
    a.dateFormat = text(DateFormat);
    // The 0 for an absent element is what WorkerThreads() turns into 1.
    const Variant& threads = element(out, Threads);
    a.threads = threads.IsEmpty() ? int16_t{0} : threads.AsSmallInt();
    a.trace = flag(Trace);
    return a;
}

Variant LoginAnswer::Write() const
{
    std::vector<Variant> out(SlotCount);
    out[Engine] = Variant(engine);
    out[Database] = Variant(database);
    out[Server] = Variant(server);
    out[BlockMessage] = Variant(blockMessage);
    out[Blocked] = Variant(blocked);
    out[Reserved] = Variant(reserved);
    out[HasCompanies] = Variant(hasCompanies);
    out[CompanyCodes] = Variant(companyCodes);
    out[CompanyNames] = Variant(companyNames);
    out[ServerVersion] = Variant(serverVersion);
    out[ServerDate] = Variant(serverDate);
    out[Permissions] = Variant(permissions);
    out[SessionId] = Variant(sessionId);
    out[DateFormat] = Variant(dateFormat);
    out[Threads] = Variant(threads);
    out[Trace] = Variant(trace);
    return Variant(std::move(out));
}

// Replacing commas keeps positions aligned: names "A,B" and "C" are stored as "A B,C", still two
// items for two codes.
void LoginAnswer::SetCompanies(const std::vector<std::string>& codes, const std::vector<std::string>& names)
{
    companyCodes = joinCommas(codes);
    std::vector<std::string> safe;
    safe.reserve(names.size());
    for (const std::string& n : names)
        safe.push_back(plat::StringReplaceAll(n, ",", " "));
    companyNames = joinCommas(safe);
}

std::vector<std::string> LoginAnswer::Codes() const
{
    return splitCommas(companyCodes);
}

std::vector<std::string> LoginAnswer::Names() const
{
    const std::vector<std::string> codes = Codes();
    std::vector<std::string> names = splitCommas(companyNames);
    // Surplus names are dropped here, then the loop fills the gaps: codes "1,2,3" with names "X"
    // give X, 2, 3.
    names.resize(std::min(names.size(), codes.size()));
    for (std::size_t i = names.size(); i < codes.size(); ++i)
        names.push_back(codes[i]);
    return names;
}

}  // namespace data
