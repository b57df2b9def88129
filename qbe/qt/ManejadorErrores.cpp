#include "qbe/qt/ManejadorErrores.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>

namespace {

ManejadorErrores& handler()
{
    static ManejadorErrores h;
    return h;
}

void mostrar(QWidget* origen, const QString& mensaje)
{
    if (handler())
        handler()(origen, mensaje);
    else
        QMessageBox::critical(origen ? origen->window() : nullptr, QApplication::applicationName(), mensaje);
}

}  // namespace

void EstablecerManejadorErrores(ManejadorErrores h)
{
    handler() = std::move(h);
}

void AtraparErrores(QWidget* origen, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        mostrar(origen, QString::fromUtf8(e.what()));
    } catch (...) {
        mostrar(origen, QStringLiteral("Error desconocido"));
    }
}
