/*
 * Opens and holds the one channel through which calls reach the application server. A call through
 * the server object opens the connection if needed, picks the registry key from the classic
 * identity, connects, probes a remote server and only then keeps the channel. Changing the
 * computer name or, outside loading, an identity drops that channel, so the next call connects
 * afresh with the new values.
 */
#include "data/SDCOMConnection.h"

#include "data/EConnectionFailed.h"
#include "data/ERpcError.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace data {

namespace {

constexpr char CR = '\r';

// A method every server has; without a session it is refused, which is
// answer enough to know the server is there.
constexpr const char* kProbeMethod = "BuscarFechaServidor";

// Zero in the 32-bit and both 16-bit parts reads as no GUID at all.
bool isZeroGuid(const std::string& canonical)
{
    // Positions 1 to 18 of "{XXXXXXXX-XXXX-XXXX-..." hold the first three groups and two dashes;
    // the last sixteen digits are not looked at.
    for (std::size_t i = 1; i < 19; ++i) {
        if (canonical[i] != '0' && canonical[i] != '-')
            return false;
    }
    return true;
}

void probe(RpcChannel& channel)
{
    std::vector<plat::Variant> none;
    try {
        channel.Call(kProbeMethod, none);
    } catch (const ERpcError& e) {
        // Any other status, such as a refusal for lack of a session, came from a server that
        // answered, so it passes.
        if (e.Status() == RpcStatus::NoAnswer)
            throw;
    } catch (const plat::Exception&) {
        // The server ran the method and it failed: the server is there.
    }
}

}  // namespace

plat::Variant SDCOMConnection::Server::Call(const std::string& method, std::vector<plat::Variant>& args)
{
    connection_.Open();
    return connection_.Channel().Call(method, args);
}

SDCOMConnection::SDCOMConnection(std::string name, const ServerRegistry& registry)
    : Name(std::move(name)), registry_(registry)
{
}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::SetComputerName(std::string name)
{
    if (name == computerName_)
        return;
    Close();
    computerName_ = std::move(name);
}

void SDCOMConnection::Open()
{
    // Makes a repeated Open free, which lets Server::Call open before every call.
    if (channel_)
        return;
    ConnectionTarget target = TargetOptions;
    target.computerName = plat::Trim(computerName_);
    try {
        std::unique_ptr<RpcChannel> channel = registry_.Connect(serverKey(), target);
        if (!target.InProcess())
            probe(*channel);
        // Stored only after the probe: if that throws, the local channel is destroyed, the
        // connection stays closed and the next Open tries again.
        channel_ = std::move(channel);
    } catch (const ERpcError& e) {
        throw EConnectionFailed(failureMessage(e.what()), target.computerName, e.Cause().empty() ? e.what() : e.Cause());
    } catch (const std::exception& e) {
        throw EConnectionFailed(failureMessage(e.what()), target.computerName, e.what());
    }
}

void SDCOMConnection::Close() { channel_.reset(); }

RpcChannel& SDCOMConnection::Channel()
{
    if (!channel_)
        throw plat::Exception("SDCOM " + Name + ": la conexión con el servidor de aplicaciones está cerrada");
    return *channel_;
}

void SDCOMConnection::writeGuid(Identity& identity, const std::string& guid)
{
    // Closing comes before the text is checked, so invalid text raises with the connection closed
    // but the identity unchanged.
    if (!loading_)
        Close();
    if (plat::Trim(guid).empty()) {
        identity.guid.clear();
        return;
    }
    const auto canonical = ServerRegistry::CanonicalClassId(guid);
    if (!canonical)
        throw plat::EConvertError("'" + guid + "' no es un valor GUID válido");
    identity.guid = isZeroGuid(*canonical) ? std::string() : *canonical;
    if (const std::string progId = registry_.ProgIdOf(*canonical); !progId.empty())
        identity.name = progId;
}

void SDCOMConnection::writeName(Identity& identity, const std::string& name)
{
    if (name == identity.name)
        return;
    if (!loading_) {
        Close();
        // An unregistered name clears the GUID, so serverKey cannot pick the previous server's.
        // While loading, the GUID already read is kept.
        identity.guid = registry_.ClassIdOf(name);
    }
    identity.name = name;
}

// The class identifier when the registry knows it, else the ProgID: the
// session's constants need not be the ones the registry lists.
std::string SDCOMConnection::serverKey() const
{
    // A GUID the registry does not list yields to a non-blank name; with a blank name it is
    // returned anyway, and Connect raises for it.
    if (!classic_.guid.empty() && !registry_.ProgIdOf(classic_.guid).empty())
        return classic_.guid;
    if (!plat::Trim(classic_.name).empty())
        return classic_.name;
    return classic_.guid;
}

std::string SDCOMConnection::failureMessage(const std::string& reason) const
{
    const std::string computer = plat::Trim(computerName_);
    std::string text = "SDCOM " + Name + ". Non successful connection Server!";
    text += CR;
    text += CR;
    // The trimmed copy only decides whether a name is present; a name that is present is shown as
    // it was typed.
    text += "ComputerName: " + (computer.empty() ? std::string("LocalMachine") : computerName_);
    text += CR;
    text += "Server Name: " + classic_.name;
    text += CR;
    text += CR;
    text += "Error message:";
    text += CR;
    text += reason;
    return text;
}

}  // namespace data
