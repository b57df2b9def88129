/*
 * Checks and converts the arguments of a remote call. Each value reader first turns away the kinds
 * it does not accept, then lets the variant convert itself, and sends failures through refuse so
 * that they share one wording. The two array helpers return references instead of copies.
 */
#include "data/RpcArgs.h"

#include "platform/Exception.h"

#include <cmath>

namespace data {

namespace {

// Being noreturn, it lets the readers end in a call to it without a return value.
[[noreturn]] void refuse(const std::string& method, const std::string& what, const char* expected)
{
    throw plat::EConvertError("Argumento inválido para " + method + ": " + what + " debe ser " + expected);
}

}  // namespace

const std::vector<plat::Variant>& ArrayArg(const std::vector<plat::Variant>& args, std::size_t index,
                                           const std::string& method)
{
    // Static because a reference to it is returned; a local would be gone by then.
    static const std::vector<plat::Variant> none;
    // An index past the last argument raises std::out_of_range here, not a conversion error.
    const plat::Variant& arg = args.at(index);
    if (arg.IsEmpty())
        return none;
    if (!arg.IsArray())
        refuse(method, "el argumento " + std::to_string(index + 1), "una matriz");
    // Refers into `args`, so it is valid only while that argument lives unchanged.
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
    // Empty is not stopped here; it goes on to AsInteger, whose result decides.
    if (value.IsArray() || value.IsNull())
        refuse(method, what, "un número entero");
    try {
        return value.AsInteger();
    } catch (const plat::Exception&) {
        // Replaces the variant's own message with one naming the method and the argument.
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
        // Beyond 64 bits the conversion itself would be undefined.
        constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
        // The bounds are uneven because -2^63 fits in an int64_t and 2^63 does not. A fraction
        // such as 1234.5 differs from its truncation and is refused, not rounded.
        if (!std::isfinite(number) || number != std::trunc(number) || number < -kLimit || number >= kLimit)
            refuse(method, what, "un número entero");
        return static_cast<int64_t>(number);
    } catch (const plat::Exception&) {
        refuse(method, what, "un número entero");
    }
}

plat::TDateTime DateOf(const plat::Variant& value, const std::string& method, const std::string& what)
{
    // Text is refused outright, so no date is ever parsed from a string here.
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

}  // namespace data
