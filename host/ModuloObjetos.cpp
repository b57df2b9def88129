/*
 * Builds one load's object graph, wires its parts together and takes it down again. Members come
 * to life in their declaration order, so each one receives references to objects that already
 * exist. The constructor body then lends out raw pointers and sets process-wide hooks, the timer
 * factory and the error handler. The destructor clears those hooks and pointers before freeing
 * what they refer to.
 */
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

std::unique_ptr<TFrmNmQolba> MakeMainForm(TDtmNmQolba& dtmNmQolba, TDtmGnLibre& dtmGnLibre,
                                          IFormaTraductor& translator)
{
    auto form = std::make_unique<TFrmNmQolba>(dtmNmQolba, dtmGnLibre);
    form->setObjectName("FrmNmQolba");
    // A borrowed pointer: the translator must outlive the form, which is why the destructor frees
    // translator_ last.
    form->Traductor = &translator;
    return form;
}

std::unique_ptr<QWidget> MakeProgressForm()
{
    // Its own top-level window, hidden until a task initialises it.
    auto form = std::make_unique<TFrmProgress>();
    form->setObjectName("FrmProgress");
    return form;
}

ModuloObjetos::ModuloObjetos()
    : translator_(std::make_unique<TraductorServicio>()),
      dtmGnLibre_(std::make_unique<TDtmGnLibre>()),
      dtmNmQolba_(std::make_unique<TDtmNmQolba>(*dtmGnLibre_)),
      frmNmQolba_(MakeMainForm(*dtmNmQolba_, *dtmGnLibre_, *translator_)),
      frmProgress_(MakeProgressForm()),
      errorReport_(std::make_unique<rpt::RptErroresQt>(frmNmQolba_.get()))
{
    // The process-state display ticks on the event loop; a previous load's
    // display pointed at that load's controls.
    LiberarEstProc();
    SetFabricaTimerEstProc([]() -> std::unique_ptr<IEstProcTimer> { return std::make_unique<TEstProcTimerQt>(); });
    dtmGnLibre_->ReporteErrores = errorReport_.get();
    // The controls' own errors end where the form's do.
    EstablecerManejadorErrores([form = frmNmQolba_.get()](QWidget*, const std::exception* error) {
        // The handler keeps the form as a raw pointer, so it has to be emptied before the form is
        // freed.
        form->AppException(error);
    });
    // Keeps the address of the form's own connection, so the notes window must be freed before the
    // form.
    notes_ = std::make_unique<NotasForma>(&frmNmQolba_->DCOMCnction, lib::VariablesSesion::Modulo().gStCodUsua,
                                          frmNmQolba_->objectName().toStdString(), frmNmQolba_->TituloNotas);
    frmNmQolba_->Notas = notes_.get();
    dtmNmQolba_->MakeInfoWindow = [form = frmNmQolba_.get()]() -> std::unique_ptr<IProcessInfoWindow> {
        return std::make_unique<TFrmInfoP50>(form);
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
    notes_.reset();
    dtmGnLibre_->ReporteErrores = nullptr;
    errorReport_.reset();
    frmProgress_.reset();
    // Closed while both data modules and the translator still exist, since the form holds
    // references to them during its close handling.
    frmNmQolba_->close();
    frmNmQolba_.reset();
    dtmGnLibre_.reset();
    dtmNmQolba_.reset();
    translator_.reset();
}

}  // namespace host
