/*
 * Turns the Params value a client sends into the list of values to bind to a statement, in
 * placeholder order. ReadProviderParams flattens the array into name and value pairs, and
 * ProviderBindValues matches those pairs to names through valuesOfDeclared, by name or by
 * position. A server statement needs a second step, from declared parameters to placeholders, and
 * that is where the session's company comes in. Nothing is kept between calls.
 */
#include "server/providers/ProviderParams.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace server {

namespace {

int indexOfName(const std::vector<std::string>& names, const std::string& name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (plat::SameText(names[i], name))
            return static_cast<int>(i);
    return -1;
}

// All or nothing: one unnamed or unknown value sends the whole list to positional matching, so the
// two ways are not mixed within a call.
bool allNamedAfter(const std::vector<ProviderParam>& params, const std::vector<std::string>& names)
{
    if (params.empty())
        return false;
    for (const ProviderParam& p : params)
        if (p.name.empty() || indexOfName(names, p.name) < 0)
            return false;
    return true;
}

// One value per declared name, by name or in order.
std::vector<plat::Variant> valuesOfDeclared(const ProviderDef& provider, const std::vector<std::string>& declared,
                                            const std::vector<ProviderParam>& params)
{
    std::vector<plat::Variant> values(declared.size(), plat::Variant::Null());
    if (allNamedAfter(params, declared)) {
        // Order does not matter here: with A and B declared, B=2 then A=1 gives {1, 2}. A name
        // sent twice keeps its last value.
        for (const ProviderParam& p : params)
            values[static_cast<std::size_t>(indexOfName(declared, p.name))] = p.value;
        return values;
    }
    // Too few values are accepted, the rest staying Null; too many would write past the end of
    // `values`.
    if (params.size() > declared.size())
        throw plat::Exception("Demasiados parámetros para el proveedor " + provider.name + ": se esperaban " +
                              std::to_string(declared.size()) + " y llegaron " + std::to_string(params.size()));
    for (std::size_t i = 0; i < params.size(); ++i)
        values[i] = params[i].value;
    return values;
}

}  // namespace

std::vector<ProviderParam> ReadProviderParams(const plat::Variant& params)
{
    std::vector<ProviderParam> out;
    if (params.IsEmptyOrNull())
        return out;
    if (!params.IsArray())
        throw plat::Exception("Los parámetros del proveedor deben ser una matriz");
    for (const plat::Variant& element : params.Elements()) {
        if (!element.IsArray()) {
            out.push_back({"", element});
            continue;
        }
        const std::vector<plat::Variant>& triple = element.Elements();
        if (triple.size() < 2 || triple.size() > 3 || !triple[0].IsString())
            throw plat::Exception("Parámetro de proveedor inválido: se esperaba [nombre, valor, tipo]");
        // The third element, the type, is accepted but dropped.
        out.push_back({triple[0].AsString(), triple[1]});
    }
    return out;
}

std::vector<plat::Variant> ProviderBindValues(const ProviderDef& provider,
                                              const std::vector<std::string>& statementParams,
                                              const std::vector<ProviderParam>& params, int32_t sessionCompany)
{
    if (provider.kind == ProviderKind::ClientStatement)
        return valuesOfDeclared(provider, statementParams, params);

    const std::vector<plat::Variant> declared = valuesOfDeclared(provider, provider.parameters, params);
    std::vector<plat::Variant> values;
    values.reserve(statementParams.size());
    // Walks the placeholders, not the declared names, so a repeated placeholder gets its value
    // each time. With A and B declared, values 1 and 2, company 7 and placeholders B,
    // :SESION_EMPR, A, the result is {2, 7, 1}.
    for (const std::string& name : statementParams) {
        // Tested before the declared names, so a client value cannot replace the session's
        // company.
        if (plat::SameText(name, kSessionCompanyParameter)) {
            values.emplace_back(static_cast<int16_t>(sessionCompany));
            continue;
        }
        const int i = indexOfName(provider.parameters, name);
        values.push_back(i < 0 ? plat::Variant::Null() : declared[static_cast<std::size_t>(i)]);
    }
    return values;
}

}  // namespace server
