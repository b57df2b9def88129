// libVLuParams.so: the launch parameters the suite's menu leaves for a
// program, in one per-user file readable by its owner only
// ($VARUNO_PARAMS_FILE or <user configuration folder>/VLuParams.txt).
// Failures go to standard error; GetParams then answers an empty text.

#include "platform/LibreriasAnfitrion.h"
#include "platform/StrUtils.h"
#include "platform/UserFolders.h"
#include "platform/WideString.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

#define VLU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string archivoParametros()
{
    if (const char* ruta = std::getenv("VARUNO_PARAMS_FILE"); ruta && *ruta)
        return ruta;
    return plat::UserConfigDir() + "/VLuParams.txt";
}

std::string carpetaDe(const std::string& ruta)
{
    const std::size_t barra = ruta.rfind('/');
    return barra == std::string::npos ? std::string(".") : ruta.substr(0, barra);
}

[[noreturn]] void fallo(const std::string& ruta)
{
    throw std::runtime_error("No se pudo escribir el archivo de parámetros '" + ruta + "': " + std::strerror(errno));
}

std::string leer(const std::string& ruta)
{
    std::ifstream archivo(ruta, std::ios::binary);
    std::ostringstream texto;
    texto << archivo.rdbuf();
    return texto.str();
}

// Through a temporary file renamed over the old one, so that a reader never
// sees half a text; created 0600 whatever the umask.
void escribir(const std::string& ruta, const std::string& texto)
{
    plat::ForceDirectories(carpetaDe(ruta), plat::FolderAccess::OwnerOnly);
    const std::string temporal = ruta + ".tmp";
    const int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fallo(ruta);
    const bool escrito = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
    if (::close(fd) != 0 || !escrito || std::rename(temporal.c_str(), ruta.c_str()) != 0) {
        const int error = errno;
        std::remove(temporal.c_str());
        errno = error;
        fallo(ruta);
    }
}

std::string utf8(const char16_t* texto)
{
    return texto ? plat::Utf16ToUtf8(std::u16string_view(texto)) : std::string();
}

}  // namespace

VLU_EXPORT char16_t* GetParams() noexcept
{
    try {
        return plat::BStrFromUtf8(leer(archivoParametros()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VLuParams: %s\n", e.what());
        return plat::BStrFromUtf8("");
    }
}

VLU_EXPORT void SetParams(const char16_t* parametros) noexcept
{
    try {
        const std::string ruta = archivoParametros();
        const std::string texto = utf8(parametros);
        if (texto.empty())
            std::remove(ruta.c_str());
        else
            escribir(ruta, texto);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VLuParams: %s\n", e.what());
    }
}

static_assert(std::is_convertible_v<decltype(&GetParams), host::TGetParams>);
static_assert(std::is_convertible_v<decltype(&SetParams), host::TSetParams>);
