#pragma once
// Screen-centred windows: the progress windows and the about box open in
// the middle of the screen they are on, whatever their owner.

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

inline void CentrarVentana(QWidget& ventana)
{
    const QScreen* pantalla = ventana.screen() != nullptr ? ventana.screen() : QGuiApplication::primaryScreen();
    if (pantalla == nullptr)
        return;
    QRect marco = ventana.frameGeometry();
    marco.moveCenter(pantalla->availableGeometry().center());
    ventana.move(marco.topLeft());
}
