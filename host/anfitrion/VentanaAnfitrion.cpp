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

void VentanaAnfitrion::Incrustar(uintptr_t id)
{
    QWindow* ventana = VentanaDelProceso(id);
    if (!ventana)
        ventana = QWindow::fromWinId(static_cast<WId>(id));
    if (!ventana)
        return;
    contenedor_ = QWidget::createWindowContainer(ventana, marco_);
    contenedor_->setObjectName("ContenedorModulo");
    marco_->layout()->addWidget(contenedor_);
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
    if (contenedor_)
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
