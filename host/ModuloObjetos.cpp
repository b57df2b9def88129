#include "host/ModuloObjetos.h"

#include "calc/TDtmNmQolba.h"
#include "forms/TEstProcTimerQt.h"
#include "forms/TFrmInfoP50.h"
#include "forms/TFrmNmQolba.h"
#include "forms/TFrmProgress.h"
#include "lib/TDtmGnLibre.h"
#include "lib/UEstProc.h"
#include "lib/VariablesSesion.h"
#include "notes/NotasForma.h"
#include "qbe/qt/ManejadorErrores.h"
#include "modulereports/qt/RptErroresQt.h"
#include "services/qt/TraductorServicio.h"

#include <QWidget>

namespace host {

std::unique_ptr<TFrmNmQolba> CrearFormaPrincipal(TDtmNmQolba& dtmNmQolba, TDtmGnLibre& dtmGnLibre,
                                                 IFormaTraductor& traductor)
{
    auto forma = std::make_unique<TFrmNmQolba>(dtmNmQolba, dtmGnLibre);
    forma->setObjectName("FrmNmQolba");
    forma->Traductor = &traductor;
    return forma;
}

std::unique_ptr<QWidget> CrearFormaProgreso(QWidget&)
{
    // Its own top-level window, hidden until a task initialises it.
    auto forma = std::make_unique<TFrmProgress>();
    forma->setObjectName("FrmProgress");
    return forma;
}

ModuloObjetos::ModuloObjetos()
    : traductor_(std::make_unique<TraductorServicio>()),
      dtmGnLibre_(std::make_unique<TDtmGnLibre>()),
      dtmNmQolba_(std::make_unique<TDtmNmQolba>(*dtmGnLibre_)),
      frmNmQolba_(CrearFormaPrincipal(*dtmNmQolba_, *dtmGnLibre_, *traductor_)),
      frmProgress_(CrearFormaProgreso(*frmNmQolba_)),
      rptErrores_(std::make_unique<rpt::RptErroresQt>(frmNmQolba_.get()))
{
    // The process-state display ticks on the event loop; a previous load's
    // display pointed at that load's controls.
    LiberarEstProc();
    SetFabricaTimerEstProc([]() -> std::unique_ptr<IEstProcTimer> { return std::make_unique<TEstProcTimerQt>(); });
    dtmGnLibre_->ReporteErrores = rptErrores_.get();
    // The controls' own errors end where the form's do.
    EstablecerManejadorErrores([forma = frmNmQolba_.get()](QWidget*, const std::exception* error) {
        forma->AppException(error);
    });
    notas_ = std::make_unique<NotasForma>(&frmNmQolba_->DCOMCnction, lib::VariablesSesion::Modulo().gStCodUsua,
                                          frmNmQolba_->objectName().toStdString(), frmNmQolba_->TituloNotas);
    frmNmQolba_->Notas = notas_.get();
    dtmNmQolba_->MakeInfoWindow = [forma = frmNmQolba_.get()]() -> std::unique_ptr<IProcessInfoWindow> {
        return std::make_unique<TFrmInfoP50>(forma);
    };
}

QWidget& ModuloObjetos::FrmNmQolba() { return *frmNmQolba_; }

ModuloObjetos::~ModuloObjetos()
{
    // Its timer goes before the application, its controls with the form.
    LiberarEstProc();
    SetFabricaTimerEstProc({});
    dtmNmQolba_->MakeInfoWindow = nullptr;
    EstablecerManejadorErrores({});
    frmNmQolba_->Notas = nullptr;
    notas_.reset();
    dtmGnLibre_->ReporteErrores = nullptr;
    rptErrores_.reset();
    frmProgress_.reset();
    frmNmQolba_->close();
    frmNmQolba_.reset();
    dtmGnLibre_.reset();
    dtmNmQolba_.reset();
    traductor_.reset();
}

}  // namespace host
