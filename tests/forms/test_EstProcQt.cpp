// The Qt side of a process-state display: the gauge, the labels and the
// timer that TEstTimer drives.

#include "forms/TEstProcBarraQt.h"
#include "forms/TEstProcEtiquetaQt.h"
#include "forms/TEstProcTimerQt.h"
#include "lib/TEstTimer.h"
#include "platform/DateTime.h"
#include "tests/reportqt/QtTestApp.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(EstProcQt, GaugeWithMaximumZeroIsEmptyNotBusyAndOverflowFillsIt)
{
    QtTestApp();
    QProgressBar qt;
    TEstProcBarraQt barra(qt);
    // A maximum of 0 must still leave the Qt bar a range wider than zero, with its value at the
    // empty end.
    barra.SetMaximo(0);
    EXPECT_GT(qt.maximum(), qt.minimum()) << "a Qt bar of range 0..0 would run as a busy indicator";
    EXPECT_EQ(qt.value(), 0);
    barra.SetMaximo(10);
    // The position past the maximum is kept as given, 12, and only the Qt bar is capped at 10.
    barra.SetPosicion(12);
    EXPECT_EQ(barra.Posicion(), 12);
    EXPECT_EQ(qt.value(), 10);
    // Red is the low byte and green the next: 255 + 256 * 128 means red 255, green 128, blue 0,
    // hence #ff8000.
    barra.SetColor(255 + 256 * 128);
    EXPECT_NE(qt.styleSheet().indexOf("#ff8000"), -1) << qt.styleSheet().toStdString();
}

TEST(EstProcQt, LocalDisplayFillsTheFormsGaugeAndLabels)
{
    QtTestApp();
    QProgressBar gauge;
    QLabel nomEmpl, ellapsed, itemActual;
    TEstProcBarraQt barra(gauge);
    TEstProcEtiquetaQt info(nomEmpl), tiempo(ellapsed), item(itemActual);

    auto timer = std::make_unique<TEstProcTimerQt>();
    // Taken before the pointer is moved into est, which owns the timer from then on.
    TEstProcTimerQt& qtTimer = *timer;
    TEstTimer est(std::move(timer));
    EXPECT_EQ(qtTimer.Interval(), TEstTimer::kIntervalo);
    EXPECT_FALSE(qtTimer.Enabled());

    const plat::TDateTime inicio = plat::EncodeDateTime(2024, 3, 1, 8, 0, 0, 0);
    // A fixed clock, so the test does not depend on real time.
    est.Reloj = [&] { return inicio + plat::EncodeTime(0, 2, 5, 0); };
    est.Inicializar(&barra, 4, &info, &tiempo, &item, nullptr, true);
    EXPECT_EQ(itemActual.text().toStdString(), "0 de 4");
    EXPECT_EQ(ellapsed.text().toStdString(), "0D:0H:0M:0S");

    // The name arrives with blanks around it and the label shows it trimmed, after the employee's
    // code.
    est.RegistrarProceso("DEMO", "NMQOLBA", 77, 1, 1015, " ANA PEREZ ", 3, "A", "", inicio, 0);
    EXPECT_EQ(itemActual.text().toStdString(), "3 de 4");
    EXPECT_EQ(nomEmpl.text().toStdString(), "1015 ANA PEREZ");
    EXPECT_EQ(gauge.value(), 3);
    EXPECT_EQ(gauge.maximum(), 4);
    EXPECT_FALSE(qtTimer.Enabled()) << "local mode never ticks";
}

TEST(EstProcQt, TimerTicksThroughTheEventLoop)
{
    QtTestApp();
    TEstProcTimerQt timer;
    int ticks = 0;
    timer.SetOnTimer([&] { ++ticks; });
    timer.SetInterval(1);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    // Pausar lets the event loop run. The loop ends at the first tick or after 50 turns, so a dead
    // timer fails the test instead of hanging it.
    for (int i = 0; i < 50 && ticks == 0; ++i)
        timer.Pausar(2);
    EXPECT_GT(ticks, 0);
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
}

}  // namespace
