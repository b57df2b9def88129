#pragma once
// The parameter values a provider call binds: the client's Params (an
// array whose elements are bare values or [name, value, type] triples,
// in order) matched to the statement's placeholders. Pure: no database.
//
// Raises plat::Exception with a Spanish message for Params that are not an
// array, a malformed triple, or more values than the provider declares.

#include "server/providers/ProviderTable.h"

#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct ProviderParam {
    std::string name;  // "" for a bare value
    plat::Variant value;
};

std::vector<ProviderParam> ReadProviderParams(const plat::Variant& params);

// Values for the statement's placeholders (`statementParams`, in order).
// A client statement's placeholders take the values by name when every
// value is named after one of them, else in order; a server statement's
// declared parameters likewise, and its ":SESION_EMPR" the session's
// company. A placeholder without a value binds Null.
std::vector<plat::Variant> ProviderBindValues(const ProviderDef& provider,
                                              const std::vector<std::string>& statementParams,
                                              const std::vector<ProviderParam>& params, int32_t sessionCompany);

}  // namespace server
