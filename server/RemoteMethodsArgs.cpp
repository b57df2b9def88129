#include "server/RemoteMethodsArgs.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <cmath>

namespace server {

namespace {

[[noreturn]] void refuse(const std::string& method, const std::string& what, const char* expected)
{
    throw plat::EConvertError("Argumento inválido para " + method + ": " + what + " debe ser " + expected);
}

}  // namespace

const std::vector<plat::Variant>& ArrayArg(const std::vector<plat::Variant>& args, std::size_t index,
                                           const std::string& method)
{
    static const std::vector<plat::Variant> none;
    const plat::Variant& arg = args.at(index);
    if (arg.IsEmpty())
        return none;
    if (!arg.IsArray())
        refuse(method, "el argumento " + std::to_string(index + 1), "una matriz");
    return arg.Elements();
}

const plat::Variant& ElementOr(const std::vector<plat::Variant>& elements, std::size_t index)
{
    static const plat::Variant empty;
    return index < elements.size() ? elements[index] : empty;
}

std::string TextOf(const plat::Variant& value, const std::string& method, const std::string& what)
{
    if (value.IsArray())
        refuse(method, what, "un texto");
    return value.ToText();
}

int32_t IntegerOf(const plat::Variant& value, const std::string& method, const std::string& what)
{
    if (value.IsArray() || value.IsNull())
        refuse(method, what, "un número entero");
    try {
        return value.AsInteger();
    } catch (const plat::Exception&) {
        refuse(method, what, "un número entero");
    }
}

int64_t Int64Of(const plat::Variant& value, const std::string& method, const std::string& what)
{
    if (value.IsArray() || value.IsNull())
        refuse(method, what, "un número entero");
    try {
        // Employee codes arrive as floating point from the module.
        const long double number = value.AsExtended();
        if (!std::isfinite(number) || number != std::trunc(number))
            refuse(method, what, "un número entero");
        return static_cast<int64_t>(number);
    } catch (const plat::Exception&) {
        refuse(method, what, "un número entero");
    }
}

plat::TDateTime DateOf(const plat::Variant& value, const std::string& method, const std::string& what)
{
    if (value.IsArray() || value.IsEmptyOrNull() || value.IsString())
        refuse(method, what, "una fecha");
    try {
        const plat::TDateTime date = value.AsDateTime();
        if (!std::isfinite(date))
            refuse(method, what, "una fecha");
        return date;
    } catch (const plat::Exception&) {
        refuse(method, what, "una fecha");
    }
}

char Indicator(const std::string& text)
{
    const std::string trimmed = plat::UpperCase(plat::Trim(text));
    return trimmed.empty() ? 'N' : trimmed.front();
}

RpcHandler DbGuarded(ServerContext& context, RpcHandler handler)
{
    return [&context, handler = std::move(handler)](RpcCallContext& call, std::vector<plat::Variant>& args) {
        try {
            return handler(call, args);
        } catch (const plat::EDatabaseError&) {
            // SQLite has nothing to lose; a PostgreSQL connection may be gone.
            if (context.Settings().dbUri.rfind("sqlite:", 0) != 0)
                context.DropDb();
            throw;
        }
    };
}

}  // namespace server
