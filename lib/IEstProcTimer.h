#pragma once
// The host's user-interface timer behind a state display, and the two
// ways a refresh yields to the host: processing its pending messages and
// pausing. Everything runs on the host's user-interface thread: the tick
// comes from the host's message loop, never from a thread of its own.
// The display owns its timer. Implementations do not raise, except what
// the tick handler itself raises, which the host's exception handling sees.

#include <functional>

class IEstProcTimer {
public:
    virtual ~IEstProcTimer() = default;
    virtual void SetInterval(int milisegundos) = 0;
    virtual void SetEnabled(bool activo) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetOnTimer(std::function<void()> alVencer) = 0;

    virtual void ProcesarMensajes() = 0;
    virtual void Pausar(int milisegundos) = 0;
};
