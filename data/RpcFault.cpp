/*
 * Translates exceptions to faults and back through one table, kKinds, which pairs each type with
 * its wire name. FromCurrentException searches it by type and Raise by name, so a new entry serves
 * both directions.
 */
#include "data/RpcFault.h"

#include "data/ERpcError.h"
#include "platform/Utf8.h"

#include <exception>

namespace data {

namespace {

// Derived types before their bases: the first match names the kind.
struct Kind {
    const char* name;
    bool (*matches)(const std::exception&);
    void (*raise)(const std::string&);
};

// Builds a table entry for type E. The lambdas capture nothing, which lets them convert to the
// plain function pointers Kind holds.
template <class E>
constexpr Kind kindOf(const char* name)
{
    return {name, [](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; },
            [](const std::string& message) { throw E(message); }};
}

const Kind kKinds[] = {
    kindOf<plat::EConvertError>("EConvertError"), kindOf<plat::EVariantError>("EVariantError"),
    kindOf<plat::EDatabaseError>("EDatabaseError"), kindOf<plat::EZeroDivide>("EZeroDivide"),
    kindOf<plat::EInOutError>("EInOutError"),     kindOf<plat::Exception>("Exception"),
};

}  // namespace

RpcFault RpcFault::FromCurrentException()
{
    try {
        // Rethrowing is what makes the type available to the handlers below. With no exception
        // being handled, it would end the program through std::terminate.
        throw;
    } catch (const ERpcError& e) {
        // A transport failure inside a method (a relay that lost its own
        // server) is no status of this call: it answers as a bad gateway.
        const int status = e.Status() >= 400 && e.Status() <= 599 ? e.Status() : RpcStatus::BadGateway;
        return {status, "ERpcError", WellFormed(e.what())};
    } catch (const std::exception& e) {
        for (const Kind& k : kKinds)
            if (k.matches(e))
                return {RpcStatus::Failed, k.name, WellFormed(e.what())};
        // A standard exception outside the table, such as std::out_of_range, loses its type and is
        // raised again as plat::Exception.
        return {RpcStatus::Failed, "Exception", WellFormed(e.what())};
    } catch (...) {
        return {RpcStatus::Failed, "Exception", "Error desconocido en el servidor de aplicaciones"};
    }
}

void RpcFault::Raise() const
{
    // Any status other than Failed counts as the transport's, whatever the kind says.
    if (kind == "ERpcError" || status != RpcStatus::Failed)
        throw ERpcError(status, message);
    for (const Kind& k : kKinds)
        if (kind == k.name)
            k.raise(message);
    throw plat::Exception(message);
}

std::string RpcFault::WellFormed(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Decode advances i, hence the loop header without an increment.
        const char32_t cp = plat::utf8::Decode(text, i);
        plat::utf8::Append(out, cp == plat::utf8::kInvalid ? plat::utf8::kReplacement : cp);
    }
    return out;
}

}  // namespace data
