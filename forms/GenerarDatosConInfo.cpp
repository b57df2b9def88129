/*
 * Runs the data module's report generation while a window follows it through three temporary
 * hooks. The stop hook also drives the window's item tracking, since it is the one place called
 * between contracts. Each opened item is closed before the next one opens, before an error is
 * shown and before the window is finished.
 */
#include "forms/GenerarDatosConInfo.h"

#include "calc/TDtmNmQolba.h"
#include "forms/TFrmInfoP50.h"

#include <exception>
#include <utility>

namespace {

// Puts the module's reporting hooks back on every path.
class GanchosPrevios {
public:
    // Copies the hooks as they are now, so this must be built before new ones are installed.
    explicit GanchosPrevios(TDtmNmQolba& dtm)
        : FDtm(dtm), FProgreso(dtm.Progreso), FOnEstado(dtm.OnEstado), FOnDetener(dtm.OnDetener)
    {
    }
    ~GanchosPrevios()
    {
        FDtm.Progreso = FProgreso;
        FDtm.OnEstado = std::move(FOnEstado);
        FDtm.OnDetener = std::move(FOnDetener);
    }
    GanchosPrevios(const GanchosPrevios&) = delete;
    GanchosPrevios& operator=(const GanchosPrevios&) = delete;

private:
    TDtmNmQolba& FDtm;
    IProgresoCalculo* FProgreso;
    std::function<void(const std::string&)> FOnEstado;
    std::function<bool()> FOnDetener;
};

}  // namespace

void GenerarDatosConInfo(TDtmNmQolba& dtm, TFrmInfoP50& ventana)
{
    // The hooks installed below refer to this call's locals and to the window, so they must not
    // stay in the module after the return.
    const GanchosPrevios previos(dtm);
    bool itemAbierto = false;
    const auto terminarItem = [&] {
        if (itemAbierto)
            ventana.ItemActualTerminado();
        itemAbierto = false;
    };
    ventana.Inicializar(dtm.QryNmContr.Active() ? dtm.QryNmContr.RecordCount() : 0, true);
    dtm.Progreso = &ventana;
    dtm.OnEstado = [&](const std::string& texto) { ventana.MensajeDelProceso(texto); };
    // Asked before each contract: the one before is done, the next one starts.
    dtm.OnDetener = [&] {
        // Closing comes before the stop test, so a stopped run leaves no contract open.
        terminarItem();
        if (!ventana.ContinuarProceso())
            return true;
        ventana.NombreItemActual(dtm.QryNmContr.FieldByName("COD_EMPL").AsString(), dtm.QryNmContr.RecNo());
        itemAbierto = true;
        return false;
    };
    try {
        dtm.GenerarDatosReporte();
    } catch (const std::exception& error) {
        terminarItem();
        ventana.UltimoError(error.what());
        ventana.Finalizar();
        throw;
    }
    // No further stop check follows the last contract, so it is closed here.
    terminarItem();
    ventana.Finalizar();
}

void GenerarDatosConInfo(TDtmNmQolba& dtm, QWidget* padre)
{
    TFrmInfoP50 ventana(padre);
    GenerarDatosConInfo(dtm, ventana);
}
