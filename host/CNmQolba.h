#pragma once
// The exports of libCNmQolba.so, with C linkage, for hosts that load the
// module with dlopen. Two string conventions:
//   plain form: length-prefixed UTF-16 strings (the COM wide string) made
//     and freed with VLuAllocString / VLuFreeString; null is the empty text;
//   W form: zero-terminated UTF-16; null is the empty text.
// The module copies every text argument before returning and keeps no
// pointer to the host's memory.
//
// The host calls VLuLoadDll (or VLuLoadDllW) once and VLuUnLoadDll last;
// the resize exports may come in between and do nothing while no main form
// exists. The getServer... exports do not depend on loading. A failure
// while creating the module's objects reaches the host as the C++
// exception the module raised (plat::Exception and kin), with the module
// left unloaded.

#include <cstdint>

#define CNMQOLBA_EXPORT __attribute__((visibility("default")))

extern "C" {

// The main form's native window id (QWidget::winId()). When the process
// has no QApplication yet the module creates its own and frees it at unload.
// Argument 1 is not used. A second load without an unload reloads.
CNMQOLBA_EXPORT uintptr_t VLuLoadDll(int32_t reservado, const char16_t* protocolo, const char16_t* alias,
                     const char16_t* servidor, const char16_t* usuario, const char16_t* clave,
                     const char16_t* empresa, const char16_t* criterios, const char16_t* versionFecha);
CNMQOLBA_EXPORT uintptr_t VLuLoadDllW(int32_t reservado, const char16_t* protocolo, const char16_t* alias,
                      const char16_t* servidor, const char16_t* usuario, const char16_t* clave,
                      const char16_t* empresa, const char16_t* criterios, const char16_t* versionFecha);

// Frees the progress window, closes and frees the main form, then the data
// modules. Without a load it does nothing.
CNMQOLBA_EXPORT void VLuUnLoadDll();

// New strings of the plain form; the caller frees them with VLuFreeString.
CNMQOLBA_EXPORT char16_t* getServerGuidNet();
CNMQOLBA_EXPORT char16_t* getServerNameNet();
CNMQOLBA_EXPORT char16_t* getServerPublicT();
// The module's own zero-terminated constant, valid while it is loaded.
CNMQOLBA_EXPORT void getServerGuidNetW(const char16_t** valor);
CNMQOLBA_EXPORT void getServerNameNetW(const char16_t** valor);
CNMQOLBA_EXPORT void getServerPublicTW(const char16_t** valor);

// Maximum height Alto - 18 and width Ancho - 2 of the main form.
CNMQOLBA_EXPORT void CambiarAltura(int32_t Alto);
CNMQOLBA_EXPORT void CambiarTamano(int32_t Alto, int32_t Ancho);
// Decimal integers as text; a text that is no integer changes nothing.
CNMQOLBA_EXPORT void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho);

// The allocation pair of the plain form's strings: `longitud` characters
// copied from `texto` (zeros when it is null) and a zero after them;
// nullptr when memory runs out. VLuFreeString(nullptr) does nothing.
CNMQOLBA_EXPORT char16_t* VLuAllocString(const char16_t* texto, uint32_t longitud);
CNMQOLBA_EXPORT void VLuFreeString(char16_t* texto);

// Not one of the suite's exports: what the module holds, for hosts' and
// tests' diagnostics. A session value by its name ("gStCodUsua",
// "gSmCodEmpr", ...; "gLstParametros" as its entries each followed by a
// line break) or "FrmNmQolba.maximumHeight" / ".maximumWidth", as a new
// plain-form string; nullptr for an unknown name or an absent value.
CNMQOLBA_EXPORT char16_t* VLuConsultarModulo(const char16_t* nombre);

}  // extern "C"

// What a host's dlsym answers, for each export.
using TVLuLoadDll = decltype(&VLuLoadDll);
using TVLuUnLoadDll = decltype(&VLuUnLoadDll);
using TGetServerText = decltype(&getServerGuidNet);
using TGetServerTextW = decltype(&getServerGuidNetW);
using TCambiarAltura = decltype(&CambiarAltura);
using TCambiarTamano = decltype(&CambiarTamano);
using TCambiarTamanoW = decltype(&CambiarTamanoW);
using TVLuAllocString = decltype(&VLuAllocString);
using TVLuFreeString = decltype(&VLuFreeString);
using TVLuConsultarModulo = decltype(&VLuConsultarModulo);
