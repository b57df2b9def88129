// The progress display of a process: local rows written by the module,
// remote rows read from GN_RGPRO on an application server, the shared
// display's procedures and the deletion of a process's rows.

#include "lib/EstProcTimerManual.h"
#include "lib/TEstTimer.h"
#include "lib/UEstProc.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "GnLibreServerFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using plat::TDateTime;

// Stands in for the form's progress bar and records what the display sets. The numbers start at -1
// so that a bar never touched differs from one set to 0.
struct Barra : IEstProcBarra {
    void SetMaximo(int32_t m) override { maximo = m; }
    void SetPosicion(int32_t p) override { posicion = p; }
    void SetColor(int32_t c) override { color = c; }
    void Repintar() override { ++repintados; }
    int32_t maximo = -1, posicion = -1, color = -1;
    int repintados = 0;
    // Red is the low byte and green the next one, so 255 * 256 is full green with no red.
    int Rojo() const { return color % 256; }
    // Plain division is enough because the display's colours carry no blue, which would add
    // multiples of 256.
    int Verde() const { return color / 256; }
};

struct Etiqueta : IEstProcEtiqueta {
    void SetCaption(const std::string& t) override { texto = t; }
    // The starting text tells a label nobody wrote to from one the display cleared with an empty
    // string.
    std::string texto = "(sin tocar)";
};

const TDateTime kInicio = plat::EncodeDateTime(2024, 3, 1, 8, 0, 0, 0);

// A display on a manual timer, with every control.
class EstTimerTest : public testing::Test {
protected:
    EstTimerTest()
    {
        // The raw pointer is taken before the move, because est then owns the timer. It is valid
        // only as long as est lives.
        auto t = std::make_unique<EstProcTimerManual>();
        timer = t.get();
        est = std::make_unique<TEstTimer>(std::move(t));
        // A fixed clock makes the elapsed time exact: one day, 2 hours, 3 minutes and 4.5 seconds
        // after kInicio.
        est->Reloj = [] { return kInicio + 1 + plat::EncodeTime(2, 3, 4, 500); };
    }

    void Inicializar(int32_t cantidad, bool local)
    {
        est->Inicializar(&barra, cantidad, &info, &tiempo, &item, &desc, local);
    }

    // The name is padded with blanks so that each draw also checks the trimming. A total of 0
    // leaves the count in force alone.
    void Registrar(int32_t nro, double empl = 1001, const std::string& des = "", int32_t total = 0)
    {
        est->RegistrarProceso("DEMO", "NMQOLBA", 77, 1, empl, "  ANA PEREZ  ", nro, "A", des, kInicio, total);
    }

    // The local mode's first write arms the display as the form would.
    void Armar() { est->ActualizarEstado(nullptr, 1, 77, &barra, &info, &tiempo, &item, kInicio, &desc, ""); }

    EstProcTimerManual* timer = nullptr;
    std::unique_ptr<TEstTimer> est;
    Barra barra;
    Etiqueta info, tiempo, item, desc;
};

TEST_F(EstTimerTest, PreparingShowsAnEmptyDisplayOnAGreenBar)
{
    // These two hold from construction, before any preparation: a tick every ten seconds, but
    // stopped.
    EXPECT_EQ(timer->Interval(), 10000);
    EXPECT_FALSE(timer->Enabled());
    Inicializar(100, true);
    EXPECT_EQ(info.texto, "");
    EXPECT_EQ(tiempo.texto, "0D:0H:0M:0S");
    EXPECT_EQ(item.texto, "0 de 100");
    EXPECT_EQ(desc.texto, "Procesando...");
    EXPECT_EQ(barra.maximo, 100);
    EXPECT_EQ(barra.posicion, 0);
    EXPECT_EQ(barra.color, 255 * 256);
}

TEST_F(EstTimerTest, AbsentControlsKeepTheStoredOnes)
{
    Inicializar(10, true);
    Etiqueta otroItem;
    // Only the item label is replaced. The stored bar and time label are used again, so the bar
    // takes the new count of 20 while the old item label keeps its last text.
    est->Inicializar(nullptr, 20, nullptr, nullptr, &otroItem, nullptr, true);
    EXPECT_EQ(otroItem.texto, "0 de 20");
    EXPECT_EQ(item.texto, "0 de 10");  // replaced
    EXPECT_EQ(tiempo.texto, "0D:0H:0M:0S");
    EXPECT_EQ(barra.maximo, 20);  // kept and reset
    // Marks the label, so that a preparation that leaves it alone can be told from one that writes
    // the default text again.
    desc.texto = "paso anterior";
    est->Inicializar(nullptr, 20, nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(desc.texto, "paso anterior") << "only a given description label reads Procesando...";
}

TEST_F(EstTimerTest, LocalRowShowsEmployeeCounterStepAndLocalElapsedTime)
{
    Inicializar(5, true);
    Armar();
    Registrar(3, 1001, "  Calculando  ");
    EXPECT_EQ(info.texto, "1001 ANA PEREZ");
    // The half second is dropped. A drawn time ends in a full stop, while the text set by the
    // preparation has none.
    EXPECT_EQ(tiempo.texto, "1D:2H:3M:4S.");
    EXPECT_EQ(item.texto, "3 de 5");
    EXPECT_EQ(desc.texto, "Calculando");
    EXPECT_EQ(barra.posicion, 3);
    EXPECT_EQ(barra.maximo, 5);
    EXPECT_DOUBLE_EQ(est->CodEmpl(), 1001);
    EXPECT_GT(barra.repintados, 0);
    EXPECT_GT(timer->VecesMensajes(), 0);
    EXPECT_FALSE(timer->Enabled()) << "local mode never ticks";
    // A local draw does not pause, unlike the remote one, which adds 1332 ms at each refresh.
    EXPECT_EQ(timer->MilisegundosPausados(), 0);
}

TEST_F(EstTimerTest, RecordZeroLeavesTheDisplayAsItWas)
{
    Inicializar(5, true);
    // In local mode a registration draws by itself; no earlier call to Armar is needed.
    Registrar(2, 1001, "Paso uno");
    const Barra antes = barra;
    const std::string infoAntes = info.texto, itemAntes = item.texto;
    // The employee, step and total all differ from the stored ones, so adopting any of them would
    // show in the checks below.
    Registrar(0, 2002, "Paso dos", 9);
    EXPECT_EQ(info.texto, infoAntes);
    EXPECT_EQ(item.texto, itemAntes);
    EXPECT_EQ(desc.texto, "Paso uno");
    EXPECT_EQ(barra.posicion, antes.posicion);
    EXPECT_EQ(barra.color, antes.color);
    EXPECT_EQ(est->CantRegis(), 5);
    EXPECT_DOUBLE_EQ(est->CodEmpl(), 1001);
}

TEST_F(EstTimerTest, ARowTotalReplacesTheCountAndTheBarMaximum)
{
    Inicializar(5, true);
    // The total of 8 overrides the prepared 5 and stays in force for later registrations that
    // bring none.
    Registrar(1, 1001, "", 8);
    EXPECT_EQ(est->CantRegis(), 8);
    EXPECT_EQ(barra.maximo, 8);
    EXPECT_EQ(item.texto, "1 de 8");
    Registrar(2);  // 0 means the count now in force
    EXPECT_EQ(item.texto, "2 de 8");
}

TEST_F(EstTimerTest, EmptyStepKeepsThePreviousDescription)
{
    Inicializar(5, true);
    Registrar(1, 1001, "Leyendo");
    // A step made only of blanks counts as empty once trimmed.
    Registrar(2, 1001, "   ");
    EXPECT_EQ(desc.texto, "Leyendo");
}

TEST_F(EstTimerTest, ColourGoesFromGreenThroughYellowToRed)
{
    Inicializar(100, true);
    // With 100 records each half has 50 steps, so a refresh moves the colour by 255 / 50 = 5.1.
    // Ten refreshes bring red to 51 while green stays full.
    for (int i = 1; i <= 10; ++i)
        Registrar(i);
    EXPECT_EQ(barra.Rojo(), 51);
    EXPECT_EQ(barra.Verde(), 255);
    // Makes 55 refreshes in all, which would be 280.5 without the cap.
    for (int i = 0; i < 45; ++i)
        Registrar(10);  // each refresh steps, even at the same position
    EXPECT_EQ(barra.Rojo(), 255) << "capped";
    EXPECT_EQ(barra.Verde(), 255);
    Registrar(50);
    EXPECT_EQ(barra.Rojo(), 255) << "half way is still the first half";
    // The first record past the half starts taking green away, and red stays at its maximum.
    Registrar(51);
    EXPECT_EQ(barra.Verde(), 249);  // 255 - 5.1, truncated
    // Sixty more steps would take off 306, more than the green that is left, so the value must
    // stop at 0 and not go negative.
    for (int i = 0; i < 60; ++i)
        Registrar(90);
    EXPECT_EQ(barra.Verde(), 0) << "floored";
    EXPECT_EQ(barra.Rojo(), 255);
}

TEST_F(EstTimerTest, CountZeroReachesTheEndColourAtOnce)
{
    Inicializar(0, true);
    Registrar(1);
    // With a count of 0, a single refresh leaves both red and green at 0, without passing through
    // yellow.
    EXPECT_EQ(barra.color, 0);
    EXPECT_EQ(item.texto, "1 de 0");
}

TEST_F(EstTimerTest, BeforeAnyRegistrationALocalRefreshDoesNothing)
{
    Inicializar(5, true);
    // The refresh finds no registered row to draw, so the texts of the preparation stay and the
    // timer remains stopped.
    Armar();
    EXPECT_EQ(item.texto, "0 de 5");
    EXPECT_EQ(tiempo.texto, "0D:0H:0M:0S");
    EXPECT_FALSE(timer->Enabled());
}

TEST_F(EstTimerTest, RegistrationOutsideLocalModeDoesNothing)
{
    Inicializar(5, false);
    // Local rows are ignored here because the remote display takes its data from GN_RGPRO.
    Registrar(3);
    EXPECT_EQ(item.texto, "0 de 5");
    EXPECT_FALSE(timer->Enabled());
}

TEST_F(EstTimerTest, RemoteModeWithoutConnectionRaises)
{
    Inicializar(5, false);
    // Local mode accepts the same null connection; only the remote mode has to read through it.
    EXPECT_THROW(est->ActualizarEstado(nullptr, 1, 77, &barra, &info, &tiempo, &item, kInicio, &desc, ""),
                 plat::Exception);
}

// ---- The shared display -------------------------------------------------------

TEST(UEstProc, UpdatingAndFinishingBeforeAnyPreparationDoNothing)
{
    // The display is shared by the whole process, so one left by another test has to be released
    // before checking the state without any.
    LiberarEstProc();
    Etiqueta item;
    // The null connection does not raise here because there is no display to refresh, and the call
    // does not create one.
    ActualizarEstProc(nullptr, 1, 77, nullptr, nullptr, nullptr, &item, kInicio, nullptr, "");
    FinalizarEstProc();
    EXPECT_EQ(EstProcActual(), nullptr);
    EXPECT_EQ(item.texto, "(sin tocar)");
}

TEST(UEstProc, TheFirstPreparationCreatesTheDisplayAndLaterOnesReuseIt)
{
    LiberarEstProc();
    EstProcTimerManual* timer = nullptr;
    // The factory has to be in place before the first preparation, which is when the display and
    // its timer are created. The lambda writes to a local variable, so it must not outlive this
    // test.
    SetFabricaTimerEstProc([&timer] {
        auto t = std::make_unique<EstProcTimerManual>();
        timer = t.get();
        return t;
    });
    Etiqueta item;
    InicializarEstProc(nullptr, 0, nullptr, nullptr, &item, nullptr, true);
    TEstTimer* primero = EstProcActual();
    ASSERT_NE(primero, nullptr);
    ASSERT_NE(timer, nullptr);
    // No label is given, yet the one stored by the first preparation shows the new count.
    InicializarEstProc(nullptr, 250, nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(EstProcActual(), primero);
    EXPECT_EQ(item.texto, "0 de 250");
    primero->RegistrarProceso("DEMO", "NMQOLBA", 5, 1, 9, "LUIS", 4, "", "", kInicio, 0);
    EXPECT_EQ(item.texto, "4 de 250");
    // Local mode leaves the timer off, so it is switched on by hand to make the stop visible.
    timer->SetEnabled(true);
    FinalizarEstProc();
    // Has to be read before LiberarEstProc, since the display owns the timer.
    EXPECT_FALSE(timer->Enabled());
    LiberarEstProc();
    // Removes the lambda, whose reference to timer would dangle once the test returns.
    SetFabricaTimerEstProc({});
}

// ---- Against an application server ------------------------------------------

class EstTimerServidorTest : public gnlibtest::GnLibreServerTest {
protected:
    void SetUp() override
    {
        GnLibreServerTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it is
        // tested here before going on. est then stays null.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto t = std::make_unique<EstProcTimerManual>();
        timer = t.get();
        est = std::make_unique<TEstTimer>(std::move(t));
    }

    void TearDown() override
    {
        // The display was given the connection, so it goes before the base class takes the server
        // down.
        est.reset();
        GnLibreServerTest::TearDown();
    }

    // Writes the row directly, as a running process would leave it. The name is stored with
    // trailing blanks, which the display has to trim.
    void Fila(int32_t proceso, const std::string& codigo, int32_t nro, double empl, const std::string& des,
              double total, const std::string& usuario = "DEMO")
    {
        db->Execute("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
                    "RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR) VALUES (?, 1, ?, 'MARIA ROJAS  ', ?, ?, 'NMQOLBA', ?, "
                    "?, ?, ?)",
                    {plat::Variant(proceso), plat::Variant(empl), plat::Variant(nro), plat::Variant(usuario),
                     plat::Variant(codigo), plat::Variant(des), plat::Variant::FromDate(kInicio),
                     plat::Variant(total)});
    }

    int64_t Filas(int32_t proceso)
    {
        return db->QueryValue("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = ?", {plat::Variant(proceso)})
            .AsInteger();
    }

    // The count of 10 is provisional: the first refresh reads the row at once, and the row's total
    // replaces it. An empty code asks for no particular row.
    void Armar(TDateTime inicio, const std::string& codigo = "")
    {
        est->Inicializar(&barra, 10, &info, &tiempo, &item, &desc, false);
        est->ActualizarEstado(conexion.get(), 1, 77, &barra, &info, &tiempo, &item, inicio, &desc, codigo);
    }

    EstProcTimerManual* timer = nullptr;
    std::unique_ptr<TEstTimer> est;
    Barra barra;
    Etiqueta info, tiempo, item, desc;
};

TEST_P(EstTimerServidorTest, TheServerRowShowsItsCountersAndArmsTheTimer)
{
    Fila(77, "A", 4, 1234, "Liquidando", 20);
    // A row of another process, which must not reach the display.
    Fila(78, "A", 9, 999, "Otro proceso", 30);
    Armar(plat::Now());
    EXPECT_EQ(info.texto, "1234 MARIA ROJAS");
    EXPECT_EQ(item.texto, "4 de 20");
    EXPECT_EQ(desc.texto, "Liquidando");
    EXPECT_EQ(barra.maximo, 20);
    EXPECT_EQ(barra.posicion, 4);
    EXPECT_TRUE(timer->Enabled());
    // The manual timer only tallies the pauses, so the checks can count refreshes: one here, two
    // after the tick.
    EXPECT_EQ(timer->MilisegundosPausados(), 1332);

    // The row changes between refreshes, so the new counter shows that a tick reads the table
    // again and does not redraw stored values.
    db->Execute("UPDATE GN_RGPRO SET NRO_REGI = 6 WHERE RMT_IPRO = 77");
    timer->Disparar();
    EXPECT_EQ(item.texto, "6 de 20");
    EXPECT_EQ(timer->MilisegundosPausados(), 2 * 1332);
    est->FinalizarEstado();
    EXPECT_FALSE(timer->Enabled());
}

TEST_P(EstTimerServidorTest, RemoteElapsedTimeIsMeasuredOnTheServerClock)
{
    Fila(77, "A", 1, 1, "", 10);
    est->Reloj = [] { return kInicio; };  // the local clock must not be used
    // Only the text up to the minutes is compared, as the seconds depend on how long the query
    // takes. Starting half a second into the minute leaves almost a full one before 3M would turn
    // into 4M.
    Armar(plat::Now() - (1 + plat::EncodeTime(2, 3, 0, 500)));
    EXPECT_EQ(tiempo.texto.rfind("1D:2H:3M:", 0), 0u) << tiempo.texto;
}

TEST_P(EstTimerServidorTest, ARowCodePicksItsRowIgnoringCase)
{
    Fila(77, "A", 2, 100, "Primero", 10);
    Fila(77, "B", 7, 200, "Segundo", 10);
    // The padded lower-case code must find row B and not A, which was inserted first.
    Armar(plat::Now(), " b ");
    EXPECT_EQ(info.texto, "200 MARIA ROJAS");
    EXPECT_EQ(item.texto, "7 de 10");
}

TEST_P(EstTimerServidorTest, NoRowLeavesTheDisplayButStillArms)
{
    Armar(plat::Now());
    EXPECT_EQ(item.texto, "0 de 10");
    EXPECT_EQ(info.texto, "");
    // The timer runs even without a row, so that one written later can appear at a tick.
    EXPECT_TRUE(timer->Enabled());
}

TEST_P(EstTimerServidorTest, ClearingDeletesOnlyTheProcessRows)
{
    Fila(77, "A", 1, 1, "", 10);
    Fila(77, "B", 2, 1, "", 10);
    Fila(78, "A", 1, 1, "", 10);
    // Both row codes of the process go, and the lower-case user and program still match the stored
    // capitals.
    LimpiarRegistroProc(*conexion, 1, 77, "demo", "nmqolba");
    EXPECT_EQ(Filas(77), 0);
    EXPECT_EQ(Filas(78), 1);
}

TEST_P(EstTimerServidorTest, AServerRefusalRaisesWithItsText)
{
    Fila(77, "A", 1, 1, "", 10, "OTRO");
    try {
        // The user given is the one on the row, so the refusal is not a mere failure to match: the
        // server rejects the deletion itself.
        LimpiarRegistroProc(*conexion, 1, 77, "OTRO", "NMQOLBA");
        FAIL() << "the server accepted another user's rows";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error al Borrar el Registro del Proceso: Sentencia no permitida sobre los registros de otro usuario");
    }
    // The refused deletion must leave the row in place.
    EXPECT_EQ(Filas(77), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, EstTimerServidorTest,
                         testing::Values(gnlibtest::Motor::Sqlite, gnlibtest::Motor::PostgreSql),
                         gnlibtest::NombreMotor);

}  // namespace
