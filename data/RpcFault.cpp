#include "data/RpcFault.h"

#include "data/ERpcError.h"

#include <exception>

namespace data {

namespace {

// Derived types before their bases: the first match names the kind.
struct Kind {
    const char* name;
    bool (*matches)(const std::exception&);
    void (*raise)(const std::string&);
};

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
        throw;
    } catch (const ERpcError& e) {
        // A transport failure inside a method (a relay that lost its own
        // server) is no status of this call: it answers as a bad gateway.
        const int status = e.Status() >= 400 && e.Status() <= 599 ? e.Status() : RpcStatus::BadGateway;
        return {status, "ERpcError", e.what()};
    } catch (const std::exception& e) {
        for (const Kind& k : kKinds)
            if (k.matches(e))
                return {RpcStatus::Failed, k.name, e.what()};
        return {RpcStatus::Failed, "Exception", e.what()};
    } catch (...) {
        return {RpcStatus::Failed, "Exception", "Error desconocido en el servidor de aplicaciones"};
    }
}

void RpcFault::Raise() const
{
    if (kind == "ERpcError" || status != RpcStatus::Failed)
        throw ERpcError(status, message);
    for (const Kind& k : kKinds)
        if (kind == k.name)
            k.raise(message);
    throw plat::Exception(message);
}

}  // namespace data
