/*
 * Forwards the timeouts of one repeating QTimer to a replaceable handler, and can also run pending
 * events on request, so a tick may arrive inside ProcesarMensajes or Pausar.
 */
#include "forms/TEstProcTimerQt.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

TEstProcTimerQt::TEstProcTimerQt()
{
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        // Looked up at each tick, so the handler may be set or replaced while the timer runs.
        if (FAlVencer)
            FAlVencer();
    });
}

void TEstProcTimerQt::SetEnabled(bool activo)
{
    if (activo)
        FTimer.start();
    else
        FTimer.stop();
}

void TEstProcTimerQt::ProcesarMensajes() { QCoreApplication::processEvents(); }

void TEstProcTimerQt::Pausar(int milisegundos)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milisegundos));
    QCoreApplication::processEvents();
}
