// libvlusrlocal.so: programs are not updated from a server on this
// platform; the request is only written to standard error.

#include "platform/LibreriasAnfitrion.h"
#include "platform/StrUtils.h"

#include <cstdio>
#include <string>
#include <type_traits>

#define VLU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string utf8(const char16_t* texto)
{
    return texto ? plat::Utf16ToUtf8(std::u16string_view(texto)) : std::string();
}

}  // namespace

VLU_EXPORT void actprogserv(const char16_t* programa, const char16_t* segundo, const char16_t* ruta) noexcept
{
    try {
        std::fprintf(stderr, "vlusrlocal: sin actualización de programas: %s, %s, %s\n", utf8(programa).c_str(),
                     utf8(segundo).c_str(), utf8(ruta).c_str());
    } catch (...) {
        // Nothing to update and nothing to tell: the caller goes on.
    }
}

static_assert(std::is_convertible_v<decltype(&actprogserv), host::TActProgServ>);
