// Remote calls as the HTTP server runs them, on the real application server
// over a small seeded SQLite database of its own, logged in once: the body
// is decoded, dispatched and the reply written; every failure must be one
// of our own errors (which become the fault reply), never a crash or a
// foreign exception.
//
// Input: the method name, a line end, the body. ProgramLogin (a deliberate
// Argon2 hash per call), ActualizarSalidas (ends the one session) and
// GenerarReporte (reaches the attachment service over the network) are
// left out.

#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include "data/RpcFault.h"
#include "data/RpcWire.h"
#include "platform/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kPassword = "clave-fuzz";

class FuzzServer {
public:
    FuzzServer()
    {
        char folder[] = "/dev/shm/varuno-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        folder_ = folder;
        server::SeedOptions options;
        options.contracts = 4;
        options.months = 1;
        options.passwordHash = server::HashPassword(kPassword);
        server::ServerSettings settings;
        settings.dbUri = "sqlite:" + folder_ + "/fuzz.db";
        settings.mailboxKeyFile = folder_ + "/buzon.key";
        settings.statementTimeout = std::chrono::milliseconds(2000);
        server::SeedDatabase(*server::OpenDatabase(settings.dbUri), options);
        app_ = std::make_unique<server::AppServer>(settings);
        Login();
    }
    ~FuzzServer()
    {
        app_.reset();
        std::filesystem::remove_all(folder_);
    }

    const server::RpcDispatcher& Dispatcher() const { return app_->Dispatcher(); }
    const std::string& Token() const { return token_; }

    void Login()
    {
        std::vector<plat::Variant> args = {
            plat::Variant(std::vector<plat::Variant>{plat::Variant("ALIAS"), plat::Variant("DEMO"),
                                                     plat::Variant(kPassword), plat::Variant("D"),
                                                     plat::Variant(int32_t{1}), plat::Variant("NMQOLBA"),
                                                     plat::Variant("127.0.0.1"), plat::Variant("DCOM")}),
            plat::Variant(std::vector<plat::Variant>{}), plat::Variant("")};
        server::RpcCallContext context;
        context.peer = "127.0.0.1:1";
        app_->Dispatcher().Dispatch("ProgramLogin", args, context);
        if (context.issuedToken.empty())
            std::abort();
        token_ = context.issuedToken;
    }

private:
    std::string folder_;
    std::unique_ptr<server::AppServer> app_;
    std::string token_;
};

bool leftOut(std::string_view method)
{
    return method == "ProgramLogin" || method == "ActualizarSalidas" || method == "GenerarReporte";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzServer server;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t eol = input.find('\n');
    if (eol == std::string::npos)
        return 0;
    const std::string method = input.substr(0, eol);
    if (leftOut(method))
        return 0;
    server::RpcCallContext context;
    context.peer = "127.0.0.1:2";
    context.bearerToken = server.Token();
    try {
        std::vector<plat::Variant> args = data::RpcWire::DecodeRequest(std::string_view(input).substr(eol + 1));
        const plat::Variant result = server.Dispatcher().Dispatch(method, args, context);
        data::RpcWire::EncodeReply(result, args, context.issuedToken);
    } catch (const plat::Exception&) {
        data::RpcWire::EncodeFault(data::RpcFault::FromCurrentException());
    }
    return 0;
}
