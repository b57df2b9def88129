#pragma once
// Reading the arguments of the remote methods (data/RpcArgs.h: each reader
// names the method and the argument in its Spanish error), the suite's
// indicator reading, and the wrappers that make a lost PostgreSQL
// connection reconnect at the next call.

#include "data/RpcArgs.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/ServerContext.h"

#include "platform/Variant.h"

#include <cstdint>
#include <functional>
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

// The answer of the report's own methods: 1 with `results` in args[1] and
// an empty args[2], or 0 with an empty args[1] and the error's text in
// args[2]; a database error also drops the connection as DbGuarded does.
plat::Variant AnswerWithResults(ServerContext& context, std::vector<plat::Variant>& args,
                                const std::function<std::vector<plat::Variant>()>& results);

// Drops the thread's connection after a database error on PostgreSQL; SQLite
// has nothing to lose.
void DropLostConnection(ServerContext& context);

}  // namespace server
