#pragma once
// The connection to the application server. It names its server by class
// identifier (ServerGUID) or ProgID (ServerName), looked up in a
// ServerRegistry, and keeps a second identity (the alternative "Net"
// server) that it does not use to connect: the forms and worker threads
// set and copy it.
//
// An empty computer name runs the server in this process (the registry's
// factory: the embedded server, or the relay of the alternative server
// that Set_Appserver points elsewhere); otherwise the calls go over HTTP(S)
// to host[:port]. Opening a remote connection makes one call to prove the
// server answers.
//
// Any failure to connect raises EConnectionFailed with the fixed message
// "SDCOM <Name>. Non successful connection Server!\r\rComputerName: ..."
// (see Open) and the short Spanish cause beside it. The connection owns its channel and belongs to one thread.

#include "data/RpcChannel.h"
#include "data/ServerRegistry.h"

#include <memory>
#include <string>
#include <vector>

namespace data {

class SDCOMConnection {
public:
    // Late-bound calls on the server object; connects first when closed.
    class Server {
    public:
        explicit Server(SDCOMConnection& connection) : connection_(connection) {}
        plat::Variant Call(const std::string& method, std::vector<plat::Variant>& args);

    private:
        SDCOMConnection& connection_;
    };

    // `registry` must outlive the connection.
    explicit SDCOMConnection(std::string name = {}, const ServerRegistry& registry = ServerRegistry::Default());
    ~SDCOMConnection();
    SDCOMConnection(const SDCOMConnection&) = delete;
    SDCOMConnection& operator=(const SDCOMConnection&) = delete;

    std::string Name;
    // Trusted certificates besides the system's, and the time limits.
    ConnectionTarget TargetOptions;

    const std::string& ComputerName() const { return computerName_; }
    void SetComputerName(std::string name);

    // GUID text in braces ("" when zero); writing closes the connection
    // (unless loading), zeroes on "", raises plat::EConvertError for text
    // that is no GUID and takes the ProgID the registry maps it to.
    const std::string& ServerGUID() const { return classic_.guid; }
    void SetServerGUID(const std::string& guid) { writeGuid(classic_, guid); }
    const std::string& ServerName() const { return classic_.name; }
    // A new name closes (unless loading) and takes the registry's GUID, zero when unknown.
    void SetServerName(const std::string& name) { writeName(classic_, name); }

    const std::string& ServerGUIDNet() const { return net_.guid; }
    void SetServerGUIDNet(const std::string& guid) { writeGuid(net_, guid); }
    const std::string& ServerNameNet() const { return net_.name; }
    void SetServerNameNet(const std::string& name) { writeName(net_, name); }
    std::string PublicKeyToken;  // stored only

    // While a form resource is read: identity setters do not close.
    void SetLoading(bool loading) { loading_ = loading; }

    bool Connected() const { return channel_ != nullptr; }
    void SetConnected(bool connected) { connected ? Open() : Close(); }
    void Open();
    void Close();  // drops the channel and the server session with it

    Server& AppServer() { return server_; }
    // The open channel; raises when closed.
    RpcChannel& Channel();
    // The session the open channel presents; empty when closed or not logged in.
    std::string SessionToken() const { return channel_ ? channel_->SessionToken() : std::string(); }

private:
    struct Identity {
        std::string guid;  // canonical text, "" when zero
        std::string name;
    };

    void writeGuid(Identity& identity, const std::string& guid);
    void writeName(Identity& identity, const std::string& name);
    std::string serverKey() const;
    std::string failureMessage(const std::string& reason) const;

    const ServerRegistry& registry_;
    std::string computerName_;
    Identity classic_;
    Identity net_;
    bool loading_ = false;
    std::unique_ptr<RpcChannel> channel_;
    Server server_{*this};
};

}  // namespace data
