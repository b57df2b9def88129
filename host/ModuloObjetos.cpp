#include "host/ModuloObjetos.h"

#include "calc/TDtmNmQolba.h"
#include "forms/TFrmProgress.h"
#include "lib/TDtmGnLibre.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace host {

std::unique_ptr<QWidget> CrearFormaPrincipal(TDtmNmQolba&, TDtmGnLibre&)
{
    // Stand-in until the report form is written: swap this body for
    // std::make_unique<TFrmNmQolba>(dtmNmQolba, dtmGnLibre).
    auto forma = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    forma->setObjectName("FrmNmQolba");
    forma->setWindowTitle("Reporte Nivel de Endeudamiento");
    auto* titulo = new QLabel("Reporte Nivel de Endeudamiento", forma.get());
    titulo->setAlignment(Qt::AlignCenter);
    auto* disposicion = new QVBoxLayout(forma.get());
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(titulo);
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
