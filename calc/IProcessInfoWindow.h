#pragma once
// The process information window of the data module's own report
// generation ("Información del Proceso"): the Qt form on screen, none in the
// server and the batch command. The generation asks for one, owns it and
// frees it at its end. Nothing here raises except Informar, whose exception
// stops the calculation (IProgresoCalculo).

#include "calc/IProgresoCalculo.h"

#include <cstdint>
#include <string>

class IProcessInfoWindow : public IProgresoCalculo {
public:
    // Shows the window for a run of pCantidadDeRegistros items.
    virtual void Inicializar(int32_t pCantidadDeRegistros, bool pResetAll) = 0;
    virtual void MensajeDelProceso(const std::string& Value) = 0;
    // Names item pInRegActu and starts its clock.
    virtual void NombreItemActual(const std::string& Value, int32_t pInRegActu) = 0;
    virtual void ItemActualTerminado() = 0;
    virtual void UltimoError(const std::string& Value) = 0;
    virtual void Finalizar() = 0;
    // False once the user asked to stop.
    virtual bool ContinuarProceso() const = 0;
};
