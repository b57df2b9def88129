/*
 * Checks the progress window of a calculation, alone and then as the module's own generation uses
 * it. A run goes through Inicializar, then a start and an end call for each item, then Finalizar;
 * the labels, the gauge and the stop flag follow those calls. The first tests drive the window by
 * hand with a replaced clock, so their times are exact. The last ones let the data module create
 * the window on a test server and watch it from a timer while the generation runs.
 */
#include "forms/TFrmInfoP50.h"

#include "calc/TDtmNmQolba.h"
#include "host/ModuloObjetos.h"
#include "platform/DateTime.h"
#include "tests/calc/NmQolbaServerFixture.h"
#include "tests/reportqt/QtTestApp.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Colours carry red in the lowest byte, green in the second and blue in the third, so green is 255
// * 256 = 0x00FF00 and kRojo + kVerde is yellow.
constexpr int32_t kVerde = 255 * 256;
constexpr int32_t kRojo = 255;
constexpr int32_t kAzul = 0xFF0000;

class TFrmInfoP50Test : public ::testing::Test {
protected:
    QApplication& app = QtTestApp();  // before any widget
    void SetUp() override
    {
        // The window reads ahora through this function, so avanzar moves its time without waiting.
        frm.Reloj = [this] { return ahora; };
    }

    std::string texto(const char* nombre) const { return frm.findChild<QLabel*>(nombre)->text().toStdString(); }
    QPushButton& boton(const char* nombre) const { return *frm.findChild<QPushButton*>(nombre); }
    void avanzar(int minutos, int segundos, int ms) { ahora += plat::EncodeTime(0, minutos, segundos, ms); }

    plat::TDateTime ahora = plat::EncodeDateTime(2024, 3, 1, 8, 0, 0, 0);
    TFrmInfoP50 frm;
};

TEST_F(TFrmInfoP50Test, InitialisedRunShowsZeroOfTotalAndZeroTimes)
{
    frm.Inicializar(10, true);
    EXPECT_TRUE(frm.isVisible());
    EXPECT_FALSE(frm.isModal());
    EXPECT_EQ(frm.windowTitle().toStdString(), "Información del Proceso");
    EXPECT_EQ(texto("LItemActual"), "0 de 10");
    EXPECT_EQ(texto("LUltimoTiempo"), "00m:00s:00ms");
    EXPECT_EQ(texto("LTiempoTranscurrido"), "0h:00m:00s");
    EXPECT_EQ(texto("LNumeroDeErroresProducidos"), "0");
    EXPECT_FALSE(boton("BSalir").isEnabled());
    EXPECT_TRUE(boton("BDetenerProceso").isEnabled());
    // A new run has not been stopped, so the caller's loop may go on.
    EXPECT_TRUE(frm.ContinuarProceso());
    EXPECT_EQ(frm.Barra().Maximo(), 10);
    EXPECT_EQ(frm.Barra().Color(), kVerde);
}

TEST_F(TFrmInfoP50Test, TenFinishedItemsFillTheGaugeFromGreenThroughYellowToRed)
{
    frm.Inicializar(10, true);
    for (int i = 1; i <= 10; ++i) {
        frm.NombreItemActual("item");
        frm.ItemActualTerminado();
        if (i == 5) {
            // At 5 of 10 both red and green are full; the first half adds red to the green and the
            // second takes the green away.
            EXPECT_EQ(frm.Barra().Color(), kRojo + kVerde) << "yellow at the half";
        }
    }
    EXPECT_EQ(frm.Barra().Posicion(), 10);
    EXPECT_EQ(frm.Barra().Color(), kRojo);
    EXPECT_EQ(texto("LItemActual"), "10 de 10");
    frm.Finalizar();
    // Finalizar replaces the red of a full gauge with blue and swaps the buttons: leaving is now
    // possible, stopping is not.
    EXPECT_EQ(frm.Barra().Color(), kAzul);
    EXPECT_EQ(texto("LMensajeDelProceso"), "PROCESO TERMINADO");
    EXPECT_TRUE(boton("BSalir").isEnabled());
    EXPECT_FALSE(boton("BDetenerProceso").isEnabled());
}

TEST_F(TFrmInfoP50Test, ItemTimeCountsFromTheItemAndElapsedTimeFromTheFirstItemAfterReset)
{
    avanzar(30, 0, 0);  // the window's creation is not the run's start
    frm.Inicializar(3, true);
    frm.EmpleadoActual(80012345.0L, "PEREZ JUAN");
    EXPECT_EQ(texto("LNombreItemActual"), "80012345   PEREZ JUAN");
    // Called without a number, the item moves the counter on by one, from 0 to 1.
    EXPECT_EQ(texto("LItemActual"), "1 de 3");
    avanzar(1, 5, 20);
    frm.EmpleadoActualTerminado();
    // The last time is written without leading zeros, unlike the 00m:00s:00ms of a fresh run.
    EXPECT_EQ(texto("LUltimoTiempo"), "1m:5s:20ms");
    EXPECT_EQ(texto("LTiempoTranscurrido"), "0h:01m:05s");

    // An explicit number sets the counter directly, here from 1 to 3.
    frm.EmpleadoActual(7, "GOMEZ ANA", 3);
    EXPECT_EQ(texto("LItemActual"), "3 de 3");
    avanzar(0, 2, 0);
    frm.EmpleadoActualTerminado(3);
    EXPECT_EQ(texto("LUltimoTiempo"), "0m:2s:0ms");
    // The item time began again at 0, while the elapsed time adds up: 1m 5s 20ms plus 2s shows as
    // 1m 07s, without the milliseconds.
    EXPECT_EQ(texto("LTiempoTranscurrido"), "0h:01m:07s");
    EXPECT_EQ(frm.Barra().Posicion(), 3);
}

TEST_F(TFrmInfoP50Test, StopRequestHidesFurtherProcessMessages)
{
    frm.Inicializar(5, true);
    frm.MensajeDelProceso("Calculando Ingresos/Egresos...");
    EXPECT_EQ(texto("LMensajeDelProceso"), "Calculando Ingresos/Egresos...");
    // The click only records the request. The code doing the work has to ask ContinuarProceso and
    // end its own loop.
    boton("BDetenerProceso").click();
    EXPECT_FALSE(frm.ContinuarProceso());
    EXPECT_EQ(texto("LMensajeDelProceso"), "DETENIENDO EL PROCESO...");
    frm.MensajeDelProceso("Generación de datos finalizada.");
    EXPECT_EQ(texto("LMensajeDelProceso"), "DETENIENDO EL PROCESO...");

    frm.Inicializar(5, true);
    EXPECT_TRUE(frm.ContinuarProceso()) << "a reset run can be stopped again";
}

TEST_F(TFrmInfoP50Test, ErrorsNameTheItemAndOnlyNonEmptyTextsCount)
{
    frm.Inicializar(5, true);
    frm.NombreItemActual("1015");
    frm.UltimoError("Contrato sin prototipo");
    EXPECT_EQ(texto("LUltimoError"), "1015: Contrato sin prototipo");
    // An empty text clears the label but is not an error, so the count stays at 1.
    frm.UltimoError("");
    EXPECT_EQ(texto("LUltimoError"), "");
    EXPECT_EQ(frm.NumeroDeErroresProducidos(), 1);
    EXPECT_EQ(texto("LNumeroDeErroresProducidos"), "1");

    frm.Inicializar(5, false);
    EXPECT_EQ(frm.NumeroDeErroresProducidos(), 1) << "kept without reset";
    frm.Inicializar(5, true);
    EXPECT_EQ(frm.NumeroDeErroresProducidos(), 0);
}

TEST_F(TFrmInfoP50Test, ZeroItemsKeepTheGaugeGreenInsteadOfDividingByZero)
{
    // A total of 0 is allowed; finishing an item must then not compute a share of the total.
    frm.Inicializar(0, true);
    EXPECT_EQ(texto("LItemActual"), "0 de 0");
    frm.NombreItemActual("sin población");
    frm.ItemActualTerminado();
    EXPECT_EQ(frm.Barra().Color(), kVerde);
}

TEST_F(TFrmInfoP50Test, CalculationProgressShowsTheConceptAtTheContractsCounter)
{
    frm.Inicializar(24, true);
    // The calculation sees only this interface. Informar takes the counter from its caller, so 7
    // is shown although no item was started here.
    IProgresoCalculo& progreso = frm;
    progreso.Informar("1015 - 120", 7);
    EXPECT_EQ(texto("LNombreItemActual"), "1015 - 120");
    EXPECT_EQ(texto("LItemActual"), "7 de 24");
}

TEST_F(TFrmInfoP50Test, HidingAndShowingDetailsMovesBothPanelsAndRestoresTheHeight)
{
    frm.Inicializar(5, true);
    // The sizes are read before anything is hidden, because the later checks are differences from
    // them.
    const int alto = frm.height();
    const int grupo = frm.findChild<QGroupBox*>("GroupBox1")->height();
    const int superior = frm.findChild<QWidget*>("PSuperior")->maximumHeight();
    const int superior1 = frm.findChild<QWidget*>("PSuperior1")->maximumHeight();
    EXPECT_EQ(alto, 181);
    EXPECT_TRUE(frm.VerDetalles());

    frm.SBVerDetallesClick();
    EXPECT_FALSE(frm.VerDetalles());
    EXPECT_TRUE(frm.findChild<QWidget*>("PSuperior")->isHidden());
    EXPECT_TRUE(frm.findChild<QWidget*>("PSuperior1")->isHidden());
    // The window loses the height of both panels, but the group box only that of PSuperior1. The
    // second click must give back exactly the same sizes.
    EXPECT_EQ(frm.height(), alto - superior - superior1);
    EXPECT_EQ(frm.findChild<QGroupBox*>("GroupBox1")->maximumHeight(), grupo - superior1);

    frm.SBVerDetallesClick();
    EXPECT_FALSE(frm.findChild<QWidget*>("PSuperior")->isHidden());
    EXPECT_EQ(frm.height(), alto);
    EXPECT_EQ(frm.findChild<QGroupBox*>("GroupBox1")->maximumHeight(), grupo);
}

TEST_F(TFrmInfoP50Test, ExitButtonClosesTheWindow)
{
    frm.Inicializar(1, true);
    frm.Finalizar();
    boton("BSalir").click();
    EXPECT_FALSE(frm.isVisible());
}

}  // namespace

// ---- The module's own generation shows the window --------------------------------------

namespace {

// The data module of one load of the module, on the test server.
class ModuleGeneration : public qolbatest::NmQolbaServerTest {
protected:
    void SetUp() override
    {
        NmQolbaServerTest::SetUp();
        // The base set-up may have skipped or failed, and then the connection used below cannot be
        // relied on.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm.SetConnection(*conexion);
        dm.gSmCodEmpr = 1;
        dm.gDtFecInic = plat::EncodeDate(2026, 5, 1);
        dm.gDtFecFina = plat::EncodeDate(2026, 6, 30);
        // The added text begins with AND, so the query's own text must end inside its WHERE
        // clause. The order must be in place before Open.
        dm.QryNmContr.SetCommandText(dm.QryNmContr.CommandText() +
                                     "  AND B.COD_EMPR = 1\nORDER BY A.COD_EMPL, B.NRO_CONT\n");
        dm.QryNmContr.Open();
    }

    // Looks at the window each time the generation lets events through;
    // pressing its stop button once it names contract `stopAt`.
    void Watch(int stopAt = 0)
    {
        // With an interval of 0 the timer fires whenever the generation processes events. A stopAt
        // of 0 means that the window is only watched.
        QObject::connect(&watcher, &QTimer::timeout, [this, stopAt] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<TFrmInfoP50*>(w);
                if (window == nullptr || !window->isVisible())
                    continue;
                seen = true;
                // The parent is noted here because the window is gone when the test makes its
                // checks.
                overMainForm = window->parentWidget() == &module.FrmNmQolba();
                highestItem = std::max(highestItem, window->ItemActual());
                // After the click ContinuarProceso is false, so the button is pressed once even if
                // the timer fires again on the same contract.
                if (stopAt > 0 && window->ItemActual() == stopAt && window->ContinuarProceso())
                    window->findChild<QPushButton*>("BDetenerProceso")->click();
            }
        });
        watcher.start(0);
    }

    static int OpenWindows()
    {
        // Hidden windows are counted too, so 0 means that the window was destroyed and not just
        // closed.
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TFrmInfoP50*>(w) != nullptr;
        return n;
    }

    QApplication& app = QtTestApp();  // before any widget
    // The order of these members matters: the application comes before the module and its forms,
    // and dm refers to an object the module owns.
    host::ModuloObjetos module;
    TDtmNmQolba& dm = module.DtmNmQolba();
    QTimer watcher;
    bool seen = false;
    bool overMainForm = false;
    int highestItem = 0;
};

TEST_P(ModuleGeneration, EveryContractIsFollowedInAWindowOverTheMainFormThatGoesAtTheEnd)
{
    const int contracts = dm.QryNmContr.RecordCount();
    // Guards against a population so small that following it would prove little.
    ASSERT_GT(contracts, 10);
    Watch();
    dm.GenerarDatosReporte();
    EXPECT_EQ(dm.cdsQolbe.RecordCount(), contracts);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(overMainForm);
    EXPECT_EQ(highestItem, contracts);
    EXPECT_EQ(OpenWindows(), 0) << "freed with the generation";
}

TEST_P(ModuleGeneration, StopButtonEndsTheLoopBeforeTheNextContract)
{
    Watch(3);
    dm.GenerarDatosReporte();
    // The request comes while contract 3 is being worked on. That one is finished, and the loop
    // ends before the fourth.
    EXPECT_EQ(dm.cdsQolbe.RecordCount(), 3) << "the contracts made so far stay";
    EXPECT_EQ(highestItem, 3);
    EXPECT_EQ(OpenWindows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Motores, ModuleGeneration, testing::Values(qolbatest::Motor::Sqlite),
                         qolbatest::NombreMotor);

}  // namespace
