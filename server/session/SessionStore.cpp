/*
 * Opens sessions as rows of GN_SESIO and turns the token presented with a call back into its
 * session. Open hands out the token but stores only its hash; Authenticate hashes what it receives
 * and looks for that row. Nothing is cached here, so SetCompany and RecordExit just change the
 * row, and the next Authenticate sees it.
 */
#include "server/session/SessionStore.h"

#include "server/methods/RemoteMethodsArgs.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <sodium.h>

#include <array>

namespace server {

namespace {

// 32 bytes make 43 characters of unpadded base64, the length that Authenticate demands; the two
// must change together.
constexpr std::size_t kTokenBytes = 32;

void StartSodium()
{
    if (sodium_init() < 0)
        throw plat::Exception("No fue posible iniciar la biblioteca criptográfica");
}

std::string NewToken()
{
    StartSodium();
    std::array<unsigned char, kTokenBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Counts the terminating zero too: 44 here, 43 once it is cut.
    const std::size_t size = sodium_base64_ENCODED_LEN(kTokenBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    std::string text(size, '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes.data(), bytes.size());
    text.resize(size - 1);  // the terminator
    return text;
}

plat::TDateTime Expiry(const ServerSettings& settings)
{
    // Set once when the session opens; nothing here extends it. The lifetime is divided into days,
    // so 28800 seconds add a third of a day.
    return plat::Now() + static_cast<double>(settings.sessionLifetime.count()) / plat::SecsPerDay;
}

// The session with its user and the user's right to its company, each
// found by key: a blocked or inactive user, or a company taken away, ends
// the session on its next call without a query of its own.
const char* const kFindSession =
    "SELECT S.RMT_SESI, S.COD_USUA, S.COD_EMPR, S.COD_PROG, S.DIR_IPCL, S.FEC_VENC, E.TIP_USUA, S.FEC_SALI, "
    "U.IND_BLOQ, U.IND_ACTI, U.TIP_USUA "
    "FROM GN_SESIO S JOIN GN_USUAR U ON U.COD_USUA = S.COD_USUA "
    "JOIN GN_USEMP E ON E.COD_USUA = S.COD_USUA AND E.COD_EMPR = S.COD_EMPR "
    "WHERE S.HAS_TOKE = :HAS_TOKE";

// A null column is never flagged.
bool Flagged(DbStatement& st, int column, char value)
{
    return !st.IsNull(column) && Indicator(st.GetText(column)) == value;
}

// Closed by its program, past its expiry, or its user may no longer log in.
bool Ended(DbStatement& st)
{
    // The column numbers follow the order of kFindSession, so a change to its list must be
    // repeated here, in TypeOf and in Authenticate. A null expiry ends the session rather than
    // making it endless.
    return !st.IsNull(7) || st.IsNull(5) || st.GetDateTime(5) <= plat::Now() || Flagged(st, 8, 'S') ||
           Flagged(st, 9, 'I');
}

std::string TypeOf(DbStatement& st)
{
    // The type given for the company (column 6) wins over the user's general one (column 10),
    // which serves only when the first is null or blank.
    for (int column : {6, 10})
        if (!st.IsNull(column) && !plat::Trim(st.GetText(column)).empty())
            return plat::UpperCase(plat::Trim(st.GetText(column)));
    return "";
}

}  // namespace

SessionStore::SessionStore(ServerContext& context) : context_(context) {}

// Uses no key or salt, because the row is found by equality: the same token must always give the
// same 64 hexadecimal digits.
std::string SessionStore::TokenHash(const std::string& token)
{
    StartSodium();
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    // Two digits per byte plus the terminating zero that libsodium writes, removed below.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

bool SessionStore::IsPublic(const std::string& method) const
{
    // An exact match, case included; any other name is not public.
    return method == "ProgramLogin" || method == "Set_Appserver";
}

// Gives nullptr for a malformed, unknown or ended token alike, without saying which; a database
// failure is thrown instead, so it does not pass for an invalid session.
std::shared_ptr<const RpcSession> SessionStore::Authenticate(const std::string& token)
{
    // Tokens are base64url of 32 bytes; anything else needs no look-up.
    if (token.size() != 43)
        return nullptr;
    try {
        auto st = context_.Db().Prepare(kFindSession, StatementMode::ReadOnly);
        st->Bind(1, plat::Variant(TokenHash(token)));
        if (!st->Execute() || Ended(*st))
            return nullptr;
        auto data = std::make_shared<SessionData>();
        data->sessionId = st->GetInt64(0);
        // Normalized here, so that later comparisons with the session's user do not depend on how
        // the column was filled.
        data->userCode = plat::UpperCase(plat::Trim(st->GetText(1)));
        data->company = st->IsNull(2) ? 0 : static_cast<int32_t>(st->GetInt64(2));
        data->program = st->GetText(3);
        data->peer = st->GetText(4);
        data->userType = TypeOf(*st);
        auto session = std::make_shared<RpcSession>();
        session->userCode = data->userCode;
        session->sessionId = data->sessionId;
        session->token = token;
        // CurrentSession casts this back to SessionData without a check, so no other type may be
        // stored.
        session->state = data;
        return session;
    } catch (const plat::EDatabaseError&) {
        // With any database but SQLite the connection is dropped after an error, so that later
        // calls do not go on with one that may be broken.
        if (context_.Settings().dbUri.rfind("sqlite:", 0) != 0)
            context_.DropDb();
        throw;
    }
}

// `data` must already be checked by the caller: nothing here verifies the user or the company. An
// Authenticate with the new token succeeds only if the user has a row in GN_USEMP for that
// company.
SessionStore::Opened SessionStore::Open(const SessionData& data)
{
    Opened opened;
    opened.token = NewToken();
    const std::string hash = TokenHash(opened.token);
    DbConnection& db = context_.Db();
    // The program is cut to 8 and the peer to 45, and Authenticate returns them cut, so the
    // permission check compares the shortened program name. The company must fit in 16 bits.
    db.Execute("INSERT INTO GN_SESIO (HAS_TOKE, COD_USUA, COD_EMPR, COD_PROG, DIR_IPCL, FEC_INIC, FEC_VENC) "
               "VALUES (:HAS_TOKE, :COD_USUA, :COD_EMPR, :COD_PROG, :DIR_IPCL, :FEC_INIC, :FEC_VENC)",
               {plat::Variant(hash), plat::Variant(data.userCode), plat::Variant(static_cast<int16_t>(data.company)),
                plat::Variant(plat::Utf8Left(data.program, 8)), plat::Variant(plat::Utf8Left(data.peer, 45)),
                plat::Variant::FromDate(plat::Now()), plat::Variant::FromDate(Expiry(context_.Settings()))});
    // The database assigns the id, so it is read back by the hash, the one value that tells this
    // row from the user's other sessions.
    opened.sessionId = db.QueryValue("SELECT RMT_SESI FROM GN_SESIO WHERE HAS_TOKE = :HAS_TOKE",
                                     {plat::Variant(hash)})
                           .AsInt64();
    return opened;
}

// Does not check the user's right to the company: moving to one without a row in GN_USEMP makes
// the join in kFindSession find nothing, which ends the session.
void SessionStore::SetCompany(int64_t sessionId, int32_t company)
{
    context_.Db().Execute("UPDATE GN_SESIO SET COD_EMPR = :COD_EMPR WHERE RMT_SESI = :RMT_SESI",
                          {plat::Variant(static_cast<int16_t>(company)), plat::Variant(sessionId)});
}

// The row stays, with its exit time; Ended refuses it from then on. Other sessions of the user
// have rows of their own and are not touched.
void SessionStore::RecordExit(int64_t sessionId)
{
    context_.Db().Execute("UPDATE GN_SESIO SET FEC_SALI = :FEC_SALI WHERE RMT_SESI = :RMT_SESI",
                          {plat::Variant::FromDate(plat::Now()), plat::Variant(sessionId)});
}

}  // namespace server
