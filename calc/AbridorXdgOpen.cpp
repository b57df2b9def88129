#include "calc/AbridorXdgOpen.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace {

// The program's full path from PATH; "" when none is executable. Looked up
// before forking: between fork and exec only async-signal-safe calls.
std::string BuscarPrograma(const std::string& programa)
{
    if (programa.find('/') != std::string::npos)
        return ::access(programa.c_str(), X_OK) == 0 ? programa : std::string();
    const char* ruta = std::getenv("PATH");
    for (const std::string& carpeta : plat::SplitString(ruta ? ruta : "/usr/local/bin:/usr/bin:/bin", ':')) {
        const std::string candidato = (carpeta.empty() ? "." : carpeta) + "/" + programa;
        if (::access(candidato.c_str(), X_OK) == 0)
            return candidato;
    }
    return {};
}

[[noreturn]] void Fallar(const std::string& archivo, int error)
{
    throw plat::EInOutError("No se puede abrir el archivo " + archivo + ": " + plat::SystemErrorText(error));
}

}  // namespace

AbridorXdgOpen::AbridorXdgOpen(std::string programa) : FPrograma(std::move(programa)) {}

void AbridorXdgOpen::Abrir(const std::string& archivo)
{
    const std::string ruta = BuscarPrograma(FPrograma);
    if (ruta.empty())
        Fallar(archivo, ENOENT);
    std::string arg0 = FPrograma, arg1 = archivo;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    // The grandchild writes errno here when exec fails; a successful exec
    // closes it (close-on-exec), so an empty read means it started.
    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0)
        Fallar(archivo, errno);
    const pid_t hijo = ::fork();
    if (hijo < 0) {
        const int error = errno;
        ::close(aviso[0]);
        ::close(aviso[1]);
        Fallar(archivo, error);
    }
    if (hijo == 0) {
        // Detached: a session of its own, reparented to init once we exit.
        ::close(aviso[0]);
        ::setsid();
        const pid_t nieto = ::fork();
        if (nieto == 0) {
            ::execv(ruta.c_str(), argv);
            const int error = errno;
            [[maybe_unused]] const ssize_t n = ::write(aviso[1], &error, sizeof error);
            ::_exit(127);
        }
        if (nieto < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t n = ::write(aviso[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(aviso[1]);
    int error = 0;
    ssize_t leidos;
    do
        leidos = ::read(aviso[0], &error, sizeof error);
    while (leidos < 0 && errno == EINTR);
    ::close(aviso[0]);
    int estado = 0;
    while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
    }
    if (leidos == static_cast<ssize_t>(sizeof error))
        Fallar(archivo, error);
}
