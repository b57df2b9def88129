#pragma once
// The gauge colour of a progress window: green, through yellow at the half,
// to red at the end. Pure; never raises.

#include <cstdint>

class ColorAvance {
public:
    // Back to green, with a step that reaches full red at half the items.
    // With no items there is nothing to weigh progress against: the step is
    // 0 and the colour stays green (instead of dividing by zero).
    void Preparar(int32_t items);
    // One step for the gauge at `posicion` of `maximo`: red rises while at
    // most half is done, then green falls. A maximum of 0 changes nothing.
    void Avanzar(int32_t posicion, int32_t maximo);
    // red + 256 * green, each truncated; blue 0.
    int32_t Valor() const;

    double Rojo() const { return FColorRojo; }
    double Verde() const { return FColorVerde; }
    double Paso() const { return FPasosDeColor; }

private:
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
};
