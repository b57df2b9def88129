#pragma once
// A timer for hosts without a message loop (and the tests): it only keeps
// its settings; Disparar runs the tick the host would. Pauses are skipped,
// since nothing else can run on this thread meanwhile.

#include "lib/IEstProcTimer.h"

#include <utility>

class EstProcTimerManual : public IEstProcTimer {
public:
    void SetInterval(int milisegundos) override { intervalo_ = milisegundos; }
    int Interval() const { return intervalo_; }
    void SetEnabled(bool activo) override { activo_ = activo; }
    bool Enabled() const override { return activo_; }
    void SetOnTimer(std::function<void()> alVencer) override { alVencer_ = std::move(alVencer); }

    void ProcesarMensajes() override { ++mensajes_; }
    void Pausar(int milisegundos) override { pausado_ += milisegundos; }

    // The tick, when enabled.
    void Disparar()
    {
        if (activo_ && alVencer_)
            alVencer_();
    }
    int MilisegundosPausados() const { return pausado_; }
    int VecesMensajes() const { return mensajes_; }

private:
    int intervalo_ = 0;
    bool activo_ = false;
    std::function<void()> alVencer_;
    int pausado_ = 0;
    int mensajes_ = 0;
};
