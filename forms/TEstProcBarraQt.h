#pragma once
// A process-state display's bar over a Qt progress bar (the gauge of a
// form). It does not own the bar, which must outlive it. Never raises.
//
// A gauge with maximum 0 is empty, while a Qt bar with maximum 0 runs as a
// busy indicator: the Qt bar then gets maximum 1, and positions beyond the
// maximum fill it, where Qt would ignore them. Maximo and Posicion answer
// the gauge's own values.

#include "lib/IEstProcBarra.h"

#include <cstdint>

class QProgressBar;

class TEstProcBarraQt : public IEstProcBarra {
public:
    explicit TEstProcBarraQt(QProgressBar& barra);

    void SetMaximo(int32_t maximo) override;
    void SetPosicion(int32_t posicion) override;
    void SetColor(int32_t color) override;
    void Repintar() override;

    int32_t Maximo() const { return FMaximo; }
    int32_t Posicion() const { return FPosicion; }
    int32_t Color() const { return FColor; }

    // The chunk of `barra` in red + 256 * green + 65536 * blue.
    static void PintarColor(QProgressBar& barra, int32_t color);

private:
    void mostrar();

    QProgressBar& FBarra;
    int32_t FMaximo = 0;
    int32_t FPosicion = 0;
    int32_t FColor = 0;
};
