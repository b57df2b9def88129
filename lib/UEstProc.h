#pragma once
// The module's one progress display, shared by the report forms around a
// threaded run: InicializarEstProc (count 0 at the start, then the number
// of contracts), ActualizarEstProc once the worker threads run,
// FinalizarEstProc when they are done, then LimpiarRegistroProc.
//
// The shared TEstTimer is created by the first InicializarEstProc, with a
// timer from the factory the host installed (EstProcTimerManual when none),
// and kept until LiberarEstProc (module unload). Before it exists,
// ActualizarEstProc and FinalizarEstProc do nothing. Failures are those
// of TEstTimer. User-interface thread only.

#include "data/SDCOMConnection.h"
#include "lib/IEstProcBarra.h"
#include "lib/IEstProcEtiqueta.h"
#include "lib/IEstProcTimer.h"
#include "lib/TEstTimer.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using FabricaTimerEstProc = std::function<std::unique_ptr<IEstProcTimer>()>;

// Used by the next creation of the shared display.
void SetFabricaTimerEstProc(FabricaTimerEstProc fabrica);

void InicializarEstProc(IEstProcBarra* pBarra, int32_t pInCantReg, IEstProcEtiqueta* pLblInformacion,
                        IEstProcEtiqueta* pLblTiempo, IEstProcEtiqueta* pLblItemActual,
                        IEstProcEtiqueta* pLblDesProc, bool pBoLocal);
void ActualizarEstProc(data::SDCOMConnection* pDcomClient, int16_t pSmCodEmpr, uint32_t pInSessionID,
                       IEstProcBarra* pBarra, IEstProcEtiqueta* pLblInformacion, IEstProcEtiqueta* pLblTiempo,
                       IEstProcEtiqueta* pLblItemActual, plat::TDateTime pDtHorInic, IEstProcEtiqueta* pLblDesProc,
                       const std::string& pStResRgpr);
void FinalizarEstProc();

// The shared display; nullptr before the first InicializarEstProc.
TEstTimer* EstProcActual();
// Frees the shared display (module unload).
void LiberarEstProc();

// Deletes the registration rows of a process through the server's
// EjecutarSQL. A refusal raises plat::Exception "Error al Borrar el
// Registro del Proceso: <server's text>"; a failed call raises what the
// connection raises.
void LimpiarRegistroProc(data::SDCOMConnection& pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                         const std::string& pStCodUsua, const std::string& pStCodProg);
