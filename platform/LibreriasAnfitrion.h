#pragma once
// The entries of the suite's four host libraries as this platform builds
// them (host/librerias/), for callers that load them through
// plat::THostLibrary by their original names ("VLuParams.dll" ...). Text
// arguments are length-prefixed UTF-16 strings (plat::SysAllocString), read
// up to their terminating zero; a null text is empty. Texts returned are
// new strings the caller frees with plat::SysFreeString.
//
// None of the entries raises: a failure inside a library is written to
// standard error and the entry returns as if it had nothing to do.

#include <cstdint>

extern "C" {

// What PGnMostrarError is told about the exception: its class name and
// its message.
struct VLuExcepcion {
    const char16_t* ClassName;
    const char16_t* Message;
};

}  // extern "C"

namespace host {

// VLuParams.dll: the launch parameters the suite's menu left for the
// program, kept per user (empty when none), and their replacement; an empty
// text removes them.
using TGetParams = char16_t* (*)();
using TSetParams = void (*)(const char16_t* parametros);
inline constexpr const char* kVLuParams = "VLuParams.dll";

// VLuError.dll: shows the error and returns. Kind is one of 'R', 'D', 'C',
// 'X', 'G'; `numero` is 0.
using TPGnMostrarError = void (*)(uintptr_t ventana, const char16_t* titulo, char16_t tipo, int32_t numero,
                                  const VLuExcepcion* excepcion);
inline constexpr const char* kVLuError = "VLuError.dll";

// VLuNota.dll: prints the notes of one record. `conexion` is the notes
// dataset's connection, opaque to the library.
using TPImprimirNota = void (*)(uintptr_t aplicacion, void* conexion, const char16_t* usuario,
                                const char16_t* forma, const char16_t* campo, const char16_t* tema,
                                const char16_t* alias, const char16_t* comando);
inline constexpr const char* kVLuNota = "VLuNota.dll";

// vlusrlocal.dll: brings a program up to date before it is started.
using TActProgServ = void (*)(const char16_t* programa, const char16_t* segundo, const char16_t* ruta);
inline constexpr const char* kVlusrlocal = "vlusrlocal.dll";

}  // namespace host
