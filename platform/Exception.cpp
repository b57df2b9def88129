/*
 * Rethrows the exception being handled to find its type, then throws a new one of that type with
 * the context before its message.
 */
#include "platform/Exception.h"

#include <exception>

namespace plat {

namespace {

template <class E>
[[noreturn]] void rethrowAs(const E& e, const std::string& context)
{
    throw E(context + ": " + e.what());
}

}  // namespace

void RethrowWithContext(const std::string& context)
{
    // Call this only from a catch handler; with no current exception the bare throw ends in
    // std::terminate.
    try {
        throw;
    } catch (const EConvertError& e) {
        rethrowAs(e, context);
    } catch (const EVariantError& e) {
        rethrowAs(e, context);
    } catch (const EDatabaseError& e) {
        rethrowAs(e, context);
    } catch (const EZeroDivide& e) {
        rethrowAs(e, context);
    } catch (const EInOutError& e) {
        rethrowAs(e, context);
    } catch (const std::exception& e) {
        throw Exception(context + ": " + e.what());
    }
}

}  // namespace plat
