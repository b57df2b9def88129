#pragma once
// Reading the arguments of the remote methods (data/RpcArgs.h: each reader
// names the method and the argument in its Spanish error), the suite's
// indicator reading, and the wrapper that makes a lost PostgreSQL
// connection reconnect at the next call.

#include "data/RpcArgs.h"
#include "server/RpcDispatcher.h"
#include "server/ServerContext.h"

#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server {

// The argument readers live beside the wire, where the contracts' own
// readers use them too.
using data::ArrayArg;
using data::DateOf;
using data::ElementOr;
using data::Int64Of;
using data::IntegerOf;
using data::TextOf;

// The indicator reading of the suite: first letter of the trimmed,
// upper-cased text, "N" when blank.
char Indicator(const std::string& text);

// Runs `handler`; a database error on PostgreSQL drops the thread's
// connection (it may be the one that was lost) before it passes on.
RpcHandler DbGuarded(ServerContext& context, RpcHandler handler);

}  // namespace server
