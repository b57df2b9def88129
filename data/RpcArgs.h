#pragma once
// Reading the arguments of a remote call as the server receives them: each
// reader names the method and the argument in its Spanish error
// (plat::EConvertError), so a caller that sends the wrong kind learns which
// one. Here, beside the wire, because the contracts' own readers
// (LoginRequest, ReportFileRequest) use them on both sides.

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace data {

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

}  // namespace data
