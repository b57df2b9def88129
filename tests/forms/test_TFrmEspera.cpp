/*
 * Checks the waiting window of the export: its fixed layout first, then its clock. Showing it
 * records the start and runs the timer, each tick writes the time elapsed since then, and closing
 * it stops the timer. The tests replace the clock and call the tick by hand, so no real time
 * passes.
 */
#include "forms/TFrmEspera.h"

#include "platform/DateTime.h"
#include "tests/reportqt/QtTestApp.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

class TFrmEsperaTest : public ::testing::Test {
protected:
    QApplication& app = QtTestApp();  // before any widget
    QString tiempo() const { return frm.findChild<QLabel*>("LblTimeEllapsed")->text(); }

    // The time the window is told it is; a test moves it forward instead of waiting.
    plat::TDateTime ahora = plat::EncodeDateTime(2024, 3, 1, 10, 0, 0, 0);
    TFrmEspera frm;
};

TEST_F(TFrmEsperaTest, LayoutAsTheExportShowsIt)
{
    EXPECT_EQ(frm.windowTitle(), QString("Procesando"));
    EXPECT_EQ(frm.findChild<QLabel*>("Label1")->text(), QString("Exportando a Excel, espere un momento por favor."));
    EXPECT_EQ(frm.size(), QSize(267, 75));
    EXPECT_FALSE(frm.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const QProgressBar* barra = frm.findChild<QProgressBar*>();
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->maximum(), 0) << "a marquee bar";
    EXPECT_FALSE(frm.Timer1().isActive());
    EXPECT_EQ(frm.Timer1().interval(), 1000);
}

TEST_F(TFrmEsperaTest, ShowingStartsTheClockAndEachTickWritesTheTimeSinceThen)
{
    // The clock must be replaced before Mostrar, which takes its start time from it.
    frm.Reloj = [this] { return ahora; };
    IVentanaEspera& ventana = frm;
    ventana.SetTexto("Exportando cdsQolbe");
    ventana.Mostrar();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.Timer1().isActive());
    EXPECT_DOUBLE_EQ(frm.gDtHorInic, ahora);
    EXPECT_EQ(frm.findChild<QLabel*>("Label1")->text(), QString("Exportando cdsQolbe"));

    ahora += plat::EncodeTime(0, 1, 5, 0);
    frm.Timer1Timer();
    EXPECT_EQ(tiempo(), QString("0h:01m:05s"));
    // The time adds up from the start and not from the last tick: 1m 5s plus 2h reads 2h:01m:05s.
    ahora += plat::EncodeTime(2, 0, 0, 0);
    frm.Timer1Timer();
    EXPECT_EQ(tiempo(), QString("2h:01m:05s"));

    ventana.Cerrar();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_FALSE(frm.Timer1().isActive());
}

}  // namespace
