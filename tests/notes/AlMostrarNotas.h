#pragma once
// Runs `paso` on the notes window once it is shown modally, then closes it;
// gives up after about two seconds so a missing window cannot hang a test.

#include "notes/TFrmNotas.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void AlMostrar(std::function<void(TFrmNotas&)> paso)
{
    auto* reloj = new QTimer;
    auto intentos = std::make_shared<int>(0);
    QObject::connect(reloj, &QTimer::timeout, [reloj, paso, intentos] {
        auto* ventana = dynamic_cast<TFrmNotas*>(QApplication::activeModalWidget());
        if (!ventana && ++*intentos < 200)
            return;
        reloj->stop();
        reloj->deleteLater();
        if (!ventana) {
            ADD_FAILURE() << "the notes window was not shown";
            return;
        }
        paso(*ventana);
        ventana->reject();
    });
    reloj->start(10);
}
