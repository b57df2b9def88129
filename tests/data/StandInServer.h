#pragma once
// A stand-in application server for the client classes' tests: a channel
// that answers AS_GetRecords with a fixed packet, records every call, and
// answers AS_ApplyUpdates as told.

#include "data/RpcChannel.h"
#include "data/ServerRegistry.h"
#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct ServerState {
    std::string packet;
    std::map<std::string, int> calls;
    std::vector<std::vector<plat::Variant>> argsOf;  // every call's arguments, in order
    int applyErrors = 0;
    plat::Variant applyReply;
    std::string applyFailure;  // raised by AS_ApplyUpdates when not empty
};

class Channel : public data::RpcChannel {
public:
    explicit Channel(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}

    plat::Variant Call(const std::string& method, std::vector<plat::Variant>& args) override
    {
        ++state_->calls[method];
        state_->argsOf.push_back(args);
        if (method == "AS_GetRecords")
            return state_->packet;
        if (method == "AS_ApplyUpdates") {
            if (!state_->applyFailure.empty())
                throw plat::EDatabaseError(state_->applyFailure);
            args[3] = static_cast<int32_t>(state_->applyErrors);
            return state_->applyReply;
        }
        return {};
    }

private:
    std::shared_ptr<ServerState> state_;
};

// Two contracts: COD_EMPL, NOM_EMPL.
inline std::string ContractsPacket()
{
    plat::TClientDataSet ds;
    ds.FieldDefs().Add("COD_EMPL", plat::ftInteger);
    ds.FieldDefs().Add("NOM_EMPL", plat::ftString, 40);
    ds.CreateDataSet();
    const std::pair<int, const char*> rows[] = {{1, "ANA"}, {2, "LUIS"}};
    for (const auto& [code, name] : rows) {
        ds.Append();
        ds.FieldByName("COD_EMPL").SetAsInteger(code);
        ds.FieldByName("NOM_EMPL").SetAsString(name);
        ds.Post();
    }
    return plat::SaveDataPacket(ds);
}

// A table whose classic server runs the stand-in in process.
inline std::unique_ptr<data::ServerRegistry> Registry(const std::shared_ptr<ServerState>& state)
{
    auto registry = std::make_unique<data::ServerRegistry>();
    registry->Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                       [state](const data::ConnectionTarget&) { return std::make_unique<Channel>(state); });
    registry->Register(data::ServerRegistry::kNetClassId, data::ServerRegistry::kNetProgId);
    return registry;
}

}  // namespace standin
