#include "host/ModuloObjetos.h"

#include "calc/TDtmNmQolba.h"
#include "forms/TFrmNmQolba.h"
#include "forms/TFrmProgress.h"
#include "lib/TDtmGnLibre.h"

#include <QWidget>

namespace host {

std::unique_ptr<QWidget> CrearFormaPrincipal(TDtmNmQolba& dtmNmQolba, TDtmGnLibre& dtmGnLibre)
{
    auto forma = std::make_unique<TFrmNmQolba>(dtmNmQolba, dtmGnLibre);
    forma->setObjectName("FrmNmQolba");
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
    : dtmGnLibre_(std::make_unique<TDtmGnLibre>()),
      dtmNmQolba_(std::make_unique<TDtmNmQolba>(*dtmGnLibre_)),
      frmNmQolba_(CrearFormaPrincipal(*dtmNmQolba_, *dtmGnLibre_)),
      frmProgress_(CrearFormaProgreso(*frmNmQolba_))
{
}

ModuloObjetos::~ModuloObjetos()
{
    frmProgress_.reset();
    frmNmQolba_->close();
    frmNmQolba_.reset();
    dtmGnLibre_.reset();
    dtmNmQolba_.reset();
}

}  // namespace host
