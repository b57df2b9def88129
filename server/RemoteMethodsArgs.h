#pragma once
// Reading the arguments of the remote methods: each reader names the
// method and the argument in its Spanish error (plat::EConvertError), so a
// caller that sends the wrong kind learns which one. Also the wrapper that
// makes a lost PostgreSQL connection reconnect at the next call.

#include "server/RpcDispatcher.h"
#include "server/ServerContext.h"

#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server {

// The elements of argument `index` (from 0), which must be an array; an
// Empty argument reads as no elements.
const std::vector<plat::Variant>& ArrayArg(const std::vector<plat::Variant>& args, std::size_t index,
                                           const std::string& method);

// Element `index` of an array argument, or Empty when the array is shorter.
const plat::Variant& ElementOr(const std::vector<plat::Variant>& elements, std::size_t index);

// Conversions of one value; `what` names it in the error.
std::string TextOf(const plat::Variant& value, const std::string& method, const std::string& what);
int32_t IntegerOf(const plat::Variant& value, const std::string& method, const std::string& what);
int64_t Int64Of(const plat::Variant& value, const std::string& method, const std::string& what);
plat::TDateTime DateOf(const plat::Variant& value, const std::string& method, const std::string& what);

// The indicator reading of the suite: first letter of the trimmed,
// upper-cased text, "N" when blank.
char Indicator(const std::string& text);

// Runs `handler`; a database error on PostgreSQL drops the thread's
// connection (it may be the one that was lost) before it passes on.
RpcHandler DbGuarded(ServerContext& context, RpcHandler handler);

}  // namespace server
