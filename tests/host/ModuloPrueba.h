#pragma once
// libCNmQolba.so opened with dlopen, as a host does, once for the whole
// test program and never closed (Qt keeps pointers into it). The module
// makes its own QApplication, on the offscreen platform.

#include "host/CNmQolba.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

inline const std::string& CarpetaBin()
{
    static const std::string carpeta = VARUNO_BIN_DIR;
    return carpeta;
}

inline void* ModuloPrueba()
{
    static void* modulo = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return ::dlopen((CarpetaBin() + "/libCNmQolba.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }();
    return modulo;
}

// The export `nombre` typed as F; fails the test when it is missing.
template <class F>
F Exportada(const char* nombre)
{
    void* modulo = ModuloPrueba();
    if (!modulo) {
        ADD_FAILURE() << "dlopen: " << ::dlerror();
        return nullptr;
    }
    void* simbolo = ::dlsym(modulo, nombre);
    if (!simbolo)
        ADD_FAILURE() << "falta la exportación " << nombre;
    return reinterpret_cast<F>(simbolo);
}

// Tests of the exports: none runs when the module does not open.
class ModuloTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(ModuloPrueba(), nullptr) << ::dlerror(); }
};

// A plain-form string of the module read back by its length prefix, and freed.
inline std::u16string TomarBStr(char16_t* texto)
{
    if (!texto)
        return {};
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(texto) - sizeof bytes, sizeof bytes);
    std::u16string copia(texto, bytes / sizeof(char16_t));
    Exportada<TVLuFreeString>("VLuFreeString")(texto);
    return copia;
}

// A value the module holds (VLuConsultarModulo); "<nulo>" for nullptr.
inline std::u16string ValorModulo(const char16_t* nombre)
{
    char16_t* valor = Exportada<TVLuConsultarModulo>("VLuConsultarModulo")(nombre);
    return valor ? TomarBStr(valor) : u"<nulo>";
}
