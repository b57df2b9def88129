#pragma once
// The provider interface of the multi-tier framework as remote methods:
// AS_GetRecords, AS_ApplyUpdates, AS_GetParams, AS_Execute, over the table
// of providers the module uses.

namespace server {

class RpcDispatcher;
class ServerContext;

void RegisterProviderMethods(RpcDispatcher& dispatcher, ServerContext& context);

}  // namespace server
