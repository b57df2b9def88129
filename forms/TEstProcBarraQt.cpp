/*
 * Keeps the gauge's own maximum and position and redraws the Qt bar from both after each change,
 * so the two setters may come in any order.
 */
#include "forms/TEstProcBarraQt.h"

#include <QColor>
#include <QProgressBar>
#include <QString>

#include <algorithm>

TEstProcBarraQt::TEstProcBarraQt(QProgressBar& barra) : FBarra(barra) { mostrar(); }

void TEstProcBarraQt::SetMaximo(int32_t maximo)
{
    FMaximo = std::max(maximo, 0);
    mostrar();
}

void TEstProcBarraQt::SetPosicion(int32_t posicion)
{
    FPosicion = posicion;
    mostrar();
}

void TEstProcBarraQt::SetColor(int32_t color)
{
    FColor = color;
    PintarColor(FBarra, color);
}

void TEstProcBarraQt::Repintar() { FBarra.repaint(); }

void TEstProcBarraQt::PintarColor(QProgressBar& barra, int32_t color)
{
    // Red is the low byte: 0x0000FF gives 255, 0, 0 and the name "#ff0000".
    const QColor c(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    // A style sheet, since most styles ignore the palette's highlight for the chunk.
    barra.setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(c.name()));
}

void TEstProcBarraQt::mostrar()
{
    const int maximo = std::max(FMaximo, 1);
    FBarra.setRange(0, maximo);
    // With maximum 50 and position 80 the bar gets 50; FPosicion keeps the 80 for a later, larger
    // maximum.
    FBarra.setValue(std::clamp(FPosicion, 0, maximo));
}
