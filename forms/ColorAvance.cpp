/*
 * Keeps a red and a green level within 0..255, which Preparar resets and Avanzar moves one step
 * per call.
 */
#include "forms/ColorAvance.h"

#include <algorithm>

void ColorAvance::Preparar(int32_t items)
{
    FColorRojo = 0;
    FColorVerde = 255;
    // With 10 items the step is 51: five calls fill red, five more empty green.
    FPasosDeColor = items > 0 ? 255.0 / (items / 2.0) : 0.0;
}

void ColorAvance::Avanzar(int32_t posicion, int32_t maximo)
{
    if (maximo <= 0)
        return;
    if (static_cast<double>(posicion) / maximo <= 0.5)
        FColorRojo = std::min(FColorRojo + FPasosDeColor, 255.0);
    else
        FColorVerde = std::max(FColorVerde - FPasosDeColor, 0.0);
}

int32_t ColorAvance::Valor() const
{
    return static_cast<int32_t>(FColorRojo) + 256 * static_cast<int32_t>(FColorVerde);
}
