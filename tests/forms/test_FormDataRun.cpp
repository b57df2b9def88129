// The data run as the form drives it: rows of the demo company reach
// cdsQolbe and the template, the final message box, reuse of the rows on a
// second preview, a worker failure that keeps the rows that arrived, a
// second run refused while one runs, and the progress page of a slow run.

#include "tests/forms/FormaNmQolbaFixture.h"

#include "calc/IAbridorArchivo.h"
#include "calc/IndebtednessPicture.h"
#include "forms/IndebtednessChart.h"
#include "forms/TEstProcTimerQt.h"
#include "lib/UEstProc.h"
#include "qbe/qt/TVarunoDBgrid.h"
#include "report/qt/ReportPreview.h"
#include "modulereports/qt/ReporteFRXQt.h"
#include "server/rpc/InProcessRpcChannel.h"

#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using formatest::FormaNmQolbaTest;

// Two whole months, so that a later run over June alone has less income to add up.
const plat::TDateTime kInicio = plat::EncodeDate(2026, 5, 1);
const plat::TDateTime kFin = plat::EncodeDate(2026, 6, 30);

// Shared by three suites: the fixtures for two workers and for a slow server derive from it and
// change only the settings of the server or its seed.
class FormDataRun : public FormaNmQolbaTest {
protected:
    void Preparar()
    {
        Seleccionar();
        Periodo(kInicio, kFin);
        // With no contracts the comparisons of row counts would hold for 0 and 0 and prove
        // nothing.
        ASSERT_GT(dm->QryNmContr.RecordCount(), 0);
    }

    // Counts the boxes of one kind whose text starts with inicio; the rest, such as the elapsed
    // time, varies. The recorder is not emptied between runs, so the result is a running total: 1
    // after the first good run, 2 after the second.
    int Cajas(TTipoMensaje tipo, const std::string& inicio) const
    {
        int n = 0;
        for (const auto& c : mensajes.cajas)
            n += c.tipo == tipo && c.texto.rfind(inicio, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_P(FormDataRun, PreviewGeneratesTheRowsOnceAndHandsThemToTheTemplate)
{
    Preparar();
    Preliminar();
    ASSERT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << mensajes.Ultimo();
    const std::string mensaje = mensajes.cajas.back().texto;
    EXPECT_NE(mensaje.find("\nTiempo total de proceso: "), std::string::npos) << mensaje;
    EXPECT_EQ(mensajes.cajas.back().titulo, "Nota - Reporte Nivel de Endeudamiento");
    // One result row for each contract of the population.
    EXPECT_EQ(dm->cdsQolbe.RecordCount(), dm->QryNmContr.RecordCount());
    EXPECT_GT(dm->cdsDetProto.RecordCount(), 0);
    ASSERT_EQ(reporte.plantillas, std::vector<std::string>{"frxRNmQolba"});
    // The action follows the button: u'P' from the preview button here, u'B' from BitBtnImprimir
    // further down.
    EXPECT_EQ(reporte.acciones.back(), u'P');
    EXPECT_EQ(reporte.filas, dm->QryNmContr.RecordCount());
    // Cleared by a good run; this is what lets the next output reuse the rows.
    EXPECT_FALSE(frm->FGenRepData);
    EXPECT_EQ(findChild<QTabWidget>("pgCtrl")->currentIndex(), 0);
    EXPECT_TRUE(findChild<QWidget>("PnlOkCancel")->isEnabled());

    // A format change keeps the rows: the summary reuses them without a run.
    findChild<QRadioButton>("rdgFmtRepoResumen")->setChecked(true);
    // Only the format has changed since the run, so the other template must come out with no new
    // final box.
    findChild<QPushButton>("BitBtnImprimir")->click();
    EXPECT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << "no second run";
    EXPECT_EQ(reporte.plantillas.back(), "frxRNmQolbe");
    EXPECT_EQ(reporte.acciones.back(), u'B');
}

// After a run the grid marks the contracts without capacity and the
// Panorama tab counts the same rows.
TEST_P(FormDataRun, TheRunMarksTheGridAndDrawsThePicture)
{
    Preparar();
    Preliminar();
    ASSERT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << mensajes.Ultimo();
    // Keyed by employee and contract, so the grid and the result may list the contracts in
    // different orders and still compare equal.
    std::set<std::pair<double, std::string>> sinCapacidad;
    for (dm->cdsQolbe.First(); !dm->cdsQolbe.Eof(); dm->cdsQolbe.Next())
        if (dm->cdsQolbe.FieldByName("VAL_DISP").AsFloat() < 0.005)
            sinCapacidad.emplace(dm->cdsQolbe.FieldByName("COD_EMPL").AsFloat(),
                                 dm->cdsQolbe.FieldByName("NRO_CONT").AsString());
    ASSERT_FALSE(sinCapacidad.empty()) << "the seed has contracts without capacity";

    auto* grid = findChild<TVarunoDBgrid>("VarunoDBgrid1");
    std::set<std::pair<double, std::string>> marcadas;
    for (int fila = 0; fila < grid->Modelo().rowCount(); ++fila)
        if (grid->Modelo().IsMarked(fila)) {
            // A row of the grid is not used as a record number directly: RecNoDeFila converts it,
            // and the key is then read from the dataset at that record.
            dm->QryNmContr.SetRecNo(TDataSetModel::RecNoDeFila(fila));
            marcadas.emplace(dm->QryNmContr.FieldByName("COD_EMPL").AsFloat(),
                             dm->QryNmContr.FieldByName("NRO_CONT").AsString());
        }
    EXPECT_EQ(marcadas, sinCapacidad);

    auto* pestanas = findChild<QTabWidget>("pgCtrl");
    ASSERT_EQ(pestanas->tabText(2), "Panorama");
    const IndebtednessPicture& p = frm->Panorama().Picture();
    EXPECT_EQ(p.contracts, dm->cdsQolbe.RecordCount());
    // The size of the set equals the number of rows only because no employee and contract pair
    // repeats in the result.
    EXPECT_EQ(p.bands[IndebtednessPicture::kWithoutCapacity], static_cast<int>(sinCapacidad.size()));
}

// The detailed report's preview opens the picture of the same rows from
// its Herramientas menu, as a page of its own.
TEST_P(FormDataRun, ThePreviewOpensThePictureOfTheRun)
{
    Preparar();
    Preliminar();
    ASSERT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << mensajes.Ultimo();
    // The real reporter takes the place of the recorder here, since the test needs its preview
    // window.
    rpt::ReporteFRXQt real(frm.get());
    real.Empresa = &frm->CdsGnEmpre;
    std::string texto;
    bool abierta = false;
    // Reportar does not return until its modal preview closes, so the steps are queued beforehand
    // and run inside the preview's own event loop.
    QTimer::singleShot(0, frm.get(), [&] {
        auto* vista = qobject_cast<rpt::ReportPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(vista, nullptr);
        // Queued before the action is triggered for the same reason: the second window is modal
        // too, and trigger() returns only once it is closed.
        QTimer::singleShot(0, vista, [&] {
            auto* panorama = qobject_cast<rpt::ReportPreview*>(QApplication::activeModalWidget());
            // The active modal window must be a preview other than the first one; otherwise the
            // picture did not open and abierta stays false.
            if (panorama && panorama != vista) {
                abierta = true;
                for (const rpt::PageObject& o : panorama->Report().pages.at(0).objects)
                    if (const auto* t = std::get_if<rpt::TextObject>(&o))
                        texto += t->text + "\n";
                // Without this the trigger() below would not return and the test would hang; the
                // reject() after it then closes the first preview and lets Reportar end.
                panorama->reject();
            }
        });
        QAction* accion = vista->findChild<QAction*>("actPanorama");
        ASSERT_NE(accion, nullptr);
        accion->trigger();
        vista->reject();
    });
    real.Reportar(*dm, "frxRNmQolba", u'P', false);
    // Checked first, because without the second window texto is empty and the searches below would
    // say little about the cause.
    ASSERT_TRUE(abierta);
    EXPECT_NE(texto.find("Panorama del nivel de endeudamiento"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Contratos: " + std::to_string(dm->cdsQolbe.RecordCount())), std::string::npos) << texto;
}

TEST_P(FormDataRun, AnotherPeriodRegeneratesTheRowsBeforeTheNextPreview)
{
    // Adds up the income of the result rows, leaving the cursor of cdsQolbe at the end. It must be
    // called before the next run to get the old total.
    const auto ingresos = [this] {
        double total = 0;
        for (dm->cdsQolbe.First(); !dm->cdsQolbe.Eof(); dm->cdsQolbe.Next())
            total += dm->cdsQolbe.FieldByName("VAL_INGR").AsFloat();
        return total;
    };
    Preparar();
    Preliminar();
    ASSERT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << mensajes.Ultimo();
    const double dosMeses = ingresos();

    // Typed only, never left: the dates are read when the button is pressed.
    Periodo(kFin - 29, kFin);
    // The period now starts at kFin - 29, which is June 30 less 29 days, June 1. FGenRepData is
    // not touched here, so the new run must come from the changed dates alone.
    Preliminar();
    EXPECT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 2) << mensajes.Ultimo();
    EXPECT_LT(ingresos(), dosMeses) << "June alone earns less than May and June";

    Preliminar();
    EXPECT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 2) << "the same period keeps its rows";
}

TEST_P(FormDataRun, ASecondRunIsRefusedWhileOneRuns)
{
    Preparar();
    int intentos = 0;
    bool panelDeshabilitado = false;
    // The form calls this again and again while it waits for the workers. Only the first call
    // tries a second run; the later ones return at once.
    frm->AlEsperar = [&] {
        if (intentos++ > 0)
            return;
        panelDeshabilitado = !findChild<QWidget>("PnlOkCancel")->isEnabled();
        EXPECT_TRUE(frm->EnProceso());
        // Calls the handler itself, since click() does nothing on a disabled button and the
        // refusal would go untested.
        frm->BitBtnProceso(findChild<QPushButton>("BitBtnPrelimin"));
    };
    Preliminar();
    EXPECT_GT(intentos, 0) << "the form waited processing events";
    EXPECT_TRUE(panelDeshabilitado);
    // One final box and one report request: the second attempt added neither, and it did not
    // disturb the run under way.
    EXPECT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << mensajes.Ultimo();
    EXPECT_EQ(reporte.plantillas.size(), 1u);
    // The flag must fall again at the end, or no later run could start.
    EXPECT_FALSE(frm->EnProceso());
}

// Stands in for the program that would open the finished file and keeps the path instead.
struct AbridorPrueba : IAbridorArchivo {
    std::vector<std::string> abiertos;
    void Abrir(const std::string& archivo) override { abiertos.push_back(archivo); }
};

TEST_P(FormDataRun, ListingWritesTheWorkbook)
{
    Preparar();
    AbridorPrueba abridor;
    dm->AbridorArchivo = &abridor;
    findChild<QRadioButton>("rdgFmtRepoExcel")->setChecked(true);
    const std::string archivo = folder + "/listado.xlsx";
    // With the Excel format chosen, this box gives the path of the workbook to write.
    findChild<QLineEdit>("EdtTitulo")->setText(QString::fromStdString(archivo));
    Preliminar();
    EXPECT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << mensajes.Ultimo();
    EXPECT_TRUE(std::filesystem::exists(archivo)) << mensajes.Ultimo();
    // The listing does not pass through the reporter, so no template is asked for.
    EXPECT_TRUE(reporte.plantillas.empty());
}

// Covers the tests written for FormDataRun itself. A derived fixture does not inherit them and
// needs an instantiation of its own, as below.
INSTANTIATE_TEST_SUITE_P(Motores, FormDataRun, testing::Values(qolbatest::Motor::Sqlite), qolbatest::NombreMotor);

// Enough contracts for two worker threads (100 contracts each at most).
class FormDataRunDosHilos : public FormDataRun {
protected:
    // Set in the constructor because GoogleTest calls SetUp after it, so the number is in place by
    // then.
    FormDataRunDosHilos() { seedContracts = 150; }
};

TEST_P(FormDataRunDosHilos, AFailingWorkerKeepsTheRowsThatArrived)
{
    Preparar();
    const int poblacion = dm->QryNmContr.RecordCount();
    // Past 100 contracts a single worker is not enough, so a second connection is bound to be
    // asked for.
    ASSERT_GT(poblacion, 100);
    // The form is connected already: the first worker connects, the second cannot.
    std::atomic<int> conexiones{0};
    // Registered after Preparar, so the count starts with the connections of the run.
    registry.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                      [this, &conexiones](const data::ConnectionTarget&) -> std::unique_ptr<data::RpcChannel> {
                          // The workers may connect at the same time. The atomic increment gives
                          // the value 2 to exactly one of them, so one fails whatever their order.
                          if (++conexiones == 2)
                              throw plat::Exception("Servidor no disponible para esta prueba");
                          return std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
                      });
    Preliminar();
    // The prefix ends in a line break because the errors follow it; the next check looks for the
    // worker's own message there.
    ASSERT_EQ(Cajas(TTipoMensaje::Error, "Terminado con errores o advertencias!\n"), 1) << mensajes.Ultimo();
    EXPECT_NE(mensajes.Ultimo().find("Servidor no disponible para esta prueba"), std::string::npos)
        << mensajes.Ultimo();
    EXPECT_GT(dm->cdsQolbe.RecordCount(), 0);
    // Strictly between none and all: the rows of the worker that connected are kept and those of
    // the other are absent.
    EXPECT_LT(dm->cdsQolbe.RecordCount(), poblacion);
    ASSERT_EQ(reporte.plantillas.size(), 1u) << "the report still comes out";
    EXPECT_EQ(reporte.filas, dm->cdsQolbe.RecordCount());
    EXPECT_TRUE(frm->FGenRepData) << "the next output generates again";
}

INSTANTIATE_TEST_SUITE_P(Motores, FormDataRunDosHilos, testing::Values(qolbatest::Motor::Sqlite),
                         qolbatest::NombreMotor);

}  // namespace

namespace {

// A server that pauses after every two contracts: the run lasts several
// refreshes of the progress page.
class FormDataRunLenta : public FormDataRun {
protected:
    FormDataRunLenta()
    {
        settings.reportProgressStep = 2;
        // Twice the 300 ms interval that the test sets, which leaves time for the page to refresh
        // between one group of contracts and the next.
        settings.afterReportProgress = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); };
    }

    void SetUp() override
    {
        // The module's display, on the event loop as a load installs it.
        SetFabricaTimerEstProc([]() -> std::unique_ptr<IEstProcTimer> { return std::make_unique<TEstProcTimerQt>(); });
        // Comes after the factory is set, so that a display left from before is not used with its
        // old timer.
        LiberarEstProc();
        FormDataRun::SetUp();
    }

    void TearDown() override
    {
        // The display goes while the form's labels and gauge still exist; the base TearDown
        // destroys them.
        LiberarEstProc();
        SetFabricaTimerEstProc({});
        FormDataRun::TearDown();
    }
};

TEST_P(FormDataRunLenta, TheProgressPageMovesDuringTheRun)
{
    Preparar();
    const int poblacion = dm->QryNmContr.RecordCount();
    const std::string total = " de " + std::to_string(poblacion);
    QProgressBar* gauge = findChild<QProgressBar>("GgePorProc");
    QLabel* item = findChild<QLabel>("LblItemActual");
    QLabel* tiempo = findChild<QLabel>("LblEllapsed");
    QLabel* empleado = findChild<QLabel>("LblNomEmpl");

    std::string alEmpezar;
    int maximoAlEmpezar = -1;
    // Sets keep each value once, so a size of 2 or more means that the label or gauge changed
    // during the run.
    std::set<std::string> contadores, tiempos;
    std::set<int> posiciones;
    bool conEmpleado = false;
    frm->AlEsperar = [&] {
        // Only the first wait sees the page as the run left it at the start; the text then stored
        // keeps this block from running again.
        if (alEmpezar.empty()) {
            alEmpezar = item->text().toStdString();
            maximoAlEmpezar = gauge->maximum();
            // Shorter than the 10 s of a real refresh, still ticked by the event loop.
            EstProcActual()->Timer().SetInterval(300);
        }
        const std::string contador = item->text().toStdString();
        // Skips the page until the first contract is counted, so the starting zeros cannot pass
        // for movement.
        if (contador.rfind("0 de ", 0) != 0) {
            contadores.insert(contador);
            posiciones.insert(gauge->value());
            tiempos.insert(tiempo->text().toStdString());
            conEmpleado = conEmpleado || !empleado->text().isEmpty();
        }
    };
    Preliminar();
    ASSERT_EQ(Cajas(TTipoMensaje::Informacion, "Terminado exitosamente!"), 1) << mensajes.Ultimo();

    EXPECT_EQ(alEmpezar, "0" + total) << "the count is there from the start";
    EXPECT_EQ(maximoAlEmpezar, poblacion);
    EXPECT_GE(contadores.size(), 2u) << "the counter moved during the run";
    // Cuts the counter at its first blank, so "4 de 12" gives " de 12": the total must stay the
    // same while the number before it grows.
    for (const std::string& c : contadores)
        EXPECT_EQ(c.substr(c.find(' ')), total) << c;
    EXPECT_GE(posiciones.size(), 2u);
    // The set is sorted, so its first element is the lowest position seen after the count left 0.
    EXPECT_GT(*posiciones.begin(), 0);
    EXPECT_GE(tiempos.size(), 2u) << "the elapsed time moved";
    EXPECT_TRUE(conEmpleado);
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM GN_RGPRO").AsInteger(), 0) << "the run's row is removed";
}

INSTANTIATE_TEST_SUITE_P(Motores, FormDataRunLenta, testing::Values(qolbatest::Motor::Sqlite),
                         qolbatest::NombreMotor);

}  // namespace
