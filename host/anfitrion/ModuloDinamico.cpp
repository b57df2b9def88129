/*
 * Opens the module library, resolves its three entry points into typed function pointers, and
 * pairs one load with at most one unload. The cargado_ flag carries that state between Cargar,
 * Descargar and the destructor.
 */
#include "host/anfitrion/ModuloDinamico.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <dlfcn.h>

namespace host {

namespace {

template <class F>
F entrada(void* biblioteca, const std::string& ruta, const char* nombre)
{
    void* simbolo = ::dlsym(biblioteca, nombre);
    if (!simbolo)
        throw plat::Exception("No se pudo cargar el módulo " + ruta + ": falta la entrada " + nombre);
    return reinterpret_cast<F>(simbolo);
}

}  // namespace

ModuloDinamico::ModuloDinamico(const std::string& ruta)
{
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the module's symbols from resolving those of libraries opened later.
    void* biblioteca = ::dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!biblioteca)
        throw plat::Exception("No se pudo cargar el módulo " + ruta + ": " + ::dlerror());
    cargar_ = entrada<TVLuLoadDll>(biblioteca, ruta, "VLuLoadDllW");
    descargar_ = entrada<TVLuUnLoadDll>(biblioteca, ruta, "VLuUnLoadDll");
    cambiarTamano_ = entrada<TCambiarTamano>(biblioteca, ruta, "CambiarTamano");
}

uintptr_t ModuloDinamico::Cargar(const SesionAnfitrion& s)
{
    // Named locals, because the pointers from c_str() must stay valid for the whole call.
    const std::u16string protocolo = plat::Utf8ToUtf16(s.protocolo), alias = plat::Utf8ToUtf16(s.alias),
                         servidor = plat::Utf8ToUtf16(s.servidor), usuario = plat::Utf8ToUtf16(s.usuario),
                         clave = plat::Utf8ToUtf16(s.clave), empresa = plat::Utf8ToUtf16(s.empresa),
                         criterios = plat::Utf8ToUtf16(s.criterios), version = plat::Utf8ToUtf16(s.versionFecha);
    const uintptr_t ventana = cargar_(0, protocolo.c_str(), alias.c_str(), servidor.c_str(), usuario.c_str(),
                                      clave.c_str(), empresa.c_str(), criterios.c_str(), version.c_str());
    // Reached only when the load returns: after an exception, Descargar does nothing.
    cargado_ = true;
    return ventana;
}

void ModuloDinamico::Descargar()
{
    if (!cargado_)
        return;
    cargado_ = false;
    descargar_();
}

}  // namespace host
