/*
 * Keeps one process-wide error handler and sends it the exceptions of user-triggered work; while
 * it is empty, a critical message box takes its place.
 */
#include "qbe/qt/ManejadorErrores.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>

namespace {

ManejadorErrores& handler()
{
    // Built on first use, so a handler can be installed even during static initialisation.
    static ManejadorErrores h;
    return h;
}

void mostrar(QWidget* origen, const std::exception* error)
{
    if (handler())
        handler()(origen, error);
    else
        QMessageBox::critical(origen ? origen->window() : nullptr, QApplication::applicationName(), ErrorText(error));
}

}  // namespace

void EstablecerManejadorErrores(ManejadorErrores h)
{
    handler() = std::move(h);
}

QString ErrorText(const std::exception* error)
{
    return error ? QString::fromUtf8(error->what()) : QStringLiteral("Error desconocido");
}

void AtraparErrores(QWidget* origen, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        // The pointer is valid only during this call.
        mostrar(origen, &e);
    } catch (...) {
        mostrar(origen, nullptr);
    }
}
