#pragma once
// The progress bar of a process's state display, as TEstTimer drives it.
// The forms layer implements it over its gauge; the display does not own
// it, and it must outlive its use. Implementations do not raise.

#include <cstdint>

class IEstProcBarra {
public:
    virtual ~IEstProcBarra() = default;
    virtual void SetMaximo(int32_t maximo) = 0;
    virtual void SetPosicion(int32_t posicion) = 0;
    // red + 256 * green, blue 0.
    virtual void SetColor(int32_t color) = 0;
    virtual void Repintar() = 0;
};
