#pragma once
// libCNmQolba.so as a host of the suite meets it: opened with dlopen and
// reached only through its exports (host/CNmQolba.h), W forms for the
// texts. The library stays mapped after this object goes (Qt may still hold
// pointers into it until the process ends); the module is unloaded first.
//
// Opening a file that is not the module raises plat::Exception
// "No se pudo cargar el módulo <path>: <reason>"; Cargar lets through
// whatever the module's load raises.

#include "host/CNmQolba.h"
#include "host/anfitrion/SesionAnfitrion.h"

#include <string>

namespace host {

class ModuloDinamico {
public:
    explicit ModuloDinamico(const std::string& ruta);
    ~ModuloDinamico() { Descargar(); }
    ModuloDinamico(const ModuloDinamico&) = delete;
    ModuloDinamico& operator=(const ModuloDinamico&) = delete;

    // The main form's native window id.
    uintptr_t Cargar(const SesionAnfitrion& sesion);
    // Only once per load; later calls do nothing.
    void Descargar();
    void CambiarTamano(int32_t alto, int32_t ancho) const { cambiarTamano_(alto, ancho); }

private:
    TVLuLoadDll cargar_ = nullptr;
    TVLuUnLoadDll descargar_ = nullptr;
    TCambiarTamano cambiarTamano_ = nullptr;
    bool cargado_ = false;
};

}  // namespace host
