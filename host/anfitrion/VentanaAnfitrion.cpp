#include "host/anfitrion/VentanaAnfitrion.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWindow>

namespace host {

VentanaAnfitrion::VentanaAnfitrion(ModuloDinamico& modulo) : modulo_(modulo)
{
    setObjectName("VentanaAnfitrion");
    setWindowTitle("Varuno - Reporte Nivel de Endeudamiento");
    marco_ = new QFrame(this);
    marco_->setObjectName("Marco");
    auto* disposicion = new QVBoxLayout(marco_);
    disposicion->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(marco_);
    marco_->installEventFilter(this);
    resize(1024, 700);
}

VentanaAnfitrion::~VentanaAnfitrion()
{
    // The module owns its form: never let the frame delete it.
    if (formaPropia_)
        formaPropia_->setParent(nullptr);
}

void VentanaAnfitrion::Incrustar(uintptr_t id)
{
    // The module's own form joins the layout as a child widget: a window
    // container would keep keyboard focus, tab order and shortcuts out.
    if (QWidget* forma = QWidget::find(static_cast<WId>(id)); forma && forma->isWindow()) {
        formaPropia_ = forma;
        // Its window id was asked for, which made it native: as a plain
        // child it paints and takes input with the host's window.
        forma->setAttribute(Qt::WA_NativeWindow, false);
        forma->setParent(marco_);
        incrustado_ = forma;
    } else {
        QWindow* ventana = VentanaDelProceso(id);
        if (!ventana)
            ventana = QWindow::fromWinId(static_cast<WId>(id));
        if (!ventana)
            return;
        incrustado_ = QWidget::createWindowContainer(ventana, marco_);
        incrustado_->setObjectName("ContenedorModulo");
    }
    marco_->layout()->addWidget(incrustado_);
    incrustado_->show();
    incrustado_->setFocus();
    avisarTamano();
}

bool VentanaAnfitrion::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == marco_ && evento->type() == QEvent::Resize)
        avisarTamano();
    return QMainWindow::eventFilter(objeto, evento);
}

void VentanaAnfitrion::closeEvent(QCloseEvent* evento)
{
    modulo_.Descargar();
    QMainWindow::closeEvent(evento);
}

void VentanaAnfitrion::avisarTamano() const
{
    if (incrustado_)
        modulo_.CambiarTamano(marco_->height(), marco_->width());
}

QWindow* VentanaDelProceso(uintptr_t id)
{
    for (QWindow* ventana : QGuiApplication::allWindows())
        if (ventana->handle() && static_cast<uintptr_t>(ventana->winId()) == id)
            return ventana;
    return nullptr;
}

}  // namespace host
