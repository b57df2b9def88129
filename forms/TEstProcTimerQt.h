#pragma once
// A process-state display's timer on the Qt event loop of the user-interface
// thread. It owns its QTimer. Pausar blocks the thread (the display's pause
// is meant to), then lets pending events run. Never raises by itself; an
// exception of the tick handler reaches the event loop's caller.

#include "lib/IEstProcTimer.h"

#include <QTimer>

#include <functional>

class TEstProcTimerQt : public IEstProcTimer {
public:
    TEstProcTimerQt();

    void SetInterval(int milisegundos) override { FTimer.setInterval(milisegundos); }
    void SetEnabled(bool activo) override;
    bool Enabled() const override { return FTimer.isActive(); }
    void SetOnTimer(std::function<void()> alVencer) override { FAlVencer = std::move(alVencer); }

    void ProcesarMensajes() override;
    void Pausar(int milisegundos) override;

    int Interval() const { return FTimer.interval(); }

private:
    QTimer FTimer;
    std::function<void()> FAlVencer;
};
