#pragma once
// "Información del Proceso": follows a long loop of the user-interface
// thread item by item (the data module's own report generation, which the
// module's objects give this window): counter, item and run times, the last
// error, a gauge going from green to red and a stop button that the loop
// polls through ContinuarProceso. It processes pending events itself, so
// the loop keeps it painted and stoppable.
//
// Created, initialised, fed and finished by its caller, who frees it.
// As the calculation's progress it shows the concept being computed.
// Nothing in it raises.

#include "calc/IProcessInfoWindow.h"
#include "forms/ColorAvance.h"
#include "forms/TEstProcBarraQt.h"
#include "platform/DateTime.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;

namespace Ui {
class TFrmInfoP50;
}

class TFrmInfoP50 : public QDialog, public IProcessInfoWindow {
    Q_OBJECT

public:
    explicit TFrmInfoP50(QWidget* parent = nullptr);
    ~TFrmInfoP50() override;

    // Shows the window (not modal) for a run of pCantidadDeRegistros items;
    // pResetAll also clears errors and times and re-enables stopping.
    void Inicializar(int32_t pCantidadDeRegistros, bool pResetAll) override;
    void MensajeDelProceso(const std::string& Value) override;  // ignored once stopping
    // Names the next item (or item pInRegActu) and starts its clock.
    void NombreItemActual(const std::string& Value);
    void NombreItemActual(const std::string& Value, int32_t pInRegActu) override;
    void EmpleadoActual(long double pIdentificacion, const std::string& pNombre);
    void EmpleadoActual(long double pIdentificacion, const std::string& pNombre, int32_t pInRegActu);
    // The item's and the run's times; the gauge one step on (or to pInRegActu).
    void ItemActualTerminado() override;
    void EmpleadoActualTerminado();
    void EmpleadoActualTerminado(int32_t pInRegActu);
    // Empty clears the line; otherwise "<item>: <text>" and one more error.
    void UltimoError(const std::string& Value) override;
    void Finalizar() override;
    bool ContinuarProceso() const override { return FContinuarProceso; }

    // The concept being computed; the counter follows the contract.
    void Informar(const std::string& texto, int recNo) override;

    void FormCreate();
    void BDetenerProcesoClick();
    void BSalirClick();
    void SBVerDetallesClick();

    // The clock of the item and run times; tests replace it.
    std::function<plat::TDateTime()> Reloj = &plat::Now;

    int32_t ItemActual() const { return FItemActual; }
    int32_t ItemsAProcesar() const { return FItemsAProcesar; }
    int32_t NumeroDeErroresProducidos() const { return FNumeroDeErroresProducidos; }
    bool VerDetalles() const { return FVerDetalles; }
    const TEstProcBarraQt& Barra() const { return *FBarra; }

private:
    void setItemActual(int32_t valor);
    void tiempos();
    void avanzarBarra(int32_t posicion);
    static void setTexto(QLabel& etiqueta, const std::string& texto);

    std::unique_ptr<Ui::TFrmInfoP50> ui;
    std::unique_ptr<TEstProcBarraQt> FBarra;
    ColorAvance FColor;
    bool FContinuarProceso = true;
    int32_t FItemActual = 0;
    int32_t FItemsAProcesar = 0;
    bool FHoraDeInicioTransAsignada = false;
    plat::TDateTime FHoraDeInicioTrans = 0;
    plat::TDateTime FHoraDeInicioItem = 0;
    int32_t FNumeroDeErroresProducidos = 0;
    bool FVerDetalles = true;
};
