// A lender's batch from the report form: the Archivo menu's action asks for
// the request file, answers it for the form's period with the same
// available amounts as the form's own run, shows the answers and saves the
// workbook where the user says; a file without the columns ends in the
// module's error box and saves nothing.

#include "tests/forms/FormaNmQolbaFixture.h"
#include "tests/platform/fixtures/TempFolder.h"

#include "calc/CuotaSolicitada.h"
#include "calc/LectorXlsx.h"
#include "forms/SolicitudesForma.h"
#include "qbe/qt/TVarunoDBgrid.h"

#include "platform/StrUtils.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using formatest::FormaNmQolbaTest;

// Runs the menu action that answers a file of requests, with the dialogs for input file, workbook
// path and answers replaced by functions. These read entrada and salida when called, so a test
// sets both after SetUp and before Accion. The replaced Mostrar records the number of answers and
// returns true, which lets the save go ahead; mostradas stays at -1 if it is not reached. The
// tests check the workbook, the error box and the real dialog.
class FormSolicitudes : public FormaNmQolbaTest {
protected:
    void SetUp() override
    {
        FormaNmQolbaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        frm->Solicitudes().ElegirSolicitudes = [this](QWidget*) { return entrada; };
        frm->Solicitudes().ElegirLibro = [this](QWidget*) { return salida; };
        frm->Solicitudes().Mostrar = [this](plat::TClientDataSet& ds, QWidget*) {
            mostradas = ds.RecordCount();
            return true;
        };
        Periodo(plat::EncodeDate(2026, 6, 1), plat::EncodeDate(2026, 6, 30));
    }

    void Escribir(const std::string& texto)
    {
        entrada = folder + "/solicitudes.csv";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the action reads it.
        std::ofstream(entrada) << texto;
    }

    void Accion() { frm->MnPrincipal().findChild<QAction*>("MnSolicitudes")->trigger(); }

    std::string entrada, salida;
    int mostradas = -1;
};

TEST_P(FormSolicitudes, TheMenuActionAnswersTheFileWithTheRunsAvailableAmountAndSavesTheWorkbook)
{
    Seleccionar();
    Preliminar();
    ASSERT_GT(dm->cdsQolbe.RecordCount(), 0) << mensajes.Ultimo();
    plat::TClientDataSet& filas = dm->cdsQolbe;
    // Stops at the first row with at least 1 available, so the whole amount requested below is not
    // zero.
    for (filas.First(); !filas.Eof() && filas.FieldByName("VAL_DISP").AsFloat() < 1; filas.Next()) {
    }
    ASSERT_FALSE(filas.Eof());
    // Through an integer, because to_string on a double would add decimals, as in "123.000000".
    const std::string id = std::to_string(static_cast<long long>(filas.FieldByName("COD_EMPL").AsFloat()));
    const std::string contrato = plat::Trim(filas.FieldByName("NRO_CONT").AsString());
    const int64_t disponible = CuotaSolicitada::CentavosDisponibles(filas.FieldByName("VAL_DISP").AsFloat());
    mensajes.cajas.clear();

    // Integer division drops the cents: 123456 would request 1234. The second line asks 1 more for
    // the same person and contract, after the first has used up the whole units, and so must be
    // rejected.
    Escribir("Identificacion;Contrato;Cuota\n" + id + ";" + contrato + ";" + std::to_string(disponible / 100) + "\n" +
             id + ";" + contrato + ";1\n");
    salida = folder + "/respuestas.xlsx";
    Accion();
    EXPECT_EQ(mostradas, 2) << mensajes.Ultimo();
    const std::vector<FilaTexto> libro = LectorXlsx::Leer(TempFolder::Read(salida));
    // The heading row and two answers, which is why the answers are read from index 1.
    ASSERT_EQ(libro.size(), 3u);
    EXPECT_EQ(libro[1].Celdas[8], "Aprobada");
    EXPECT_EQ(libro[1].Celdas[10], "0");
    EXPECT_EQ(libro[2].Celdas[8], "Rechazada");
}

TEST_P(FormSolicitudes, AFileWithoutTheColumnsEndsInTheErrorBoxAndSavesNothing)
{
    Escribir("Nombre;Valor\nx;1\n");
    // A path is given even so, to show that the missing workbook is due to the error and not to an
    // empty name.
    salida = folder + "/respuestas.xlsx";
    Accion();
    EXPECT_EQ(mostradas, -1);
    EXPECT_NE(mensajes.Ultimo().find("se esperan Identificacion y Cuota"), std::string::npos) << mensajes.Ultimo();
    EXPECT_FALSE(std::filesystem::exists(salida));
}

TEST_P(FormSolicitudes, TheAnswersDialogShowsEveryAnswerInItsGridAndClosingSavesNothing)
{
    // With no replacement function the form opens its own dialog.
    frm->Solicitudes().Mostrar = nullptr;
    // Three data rows, one with both cells empty; that one is expected to get an answer too.
    Escribir("Identificacion;Cuota\n99;1\n;\n4;2\n");
    salida = folder + "/respuestas.xlsx";
    int filas = -1;
    // Queued before the action because the modal dialog blocks it: the timer fires in the dialog's
    // event loop, counts the rows and rejects. If no dialog is open, filas stays at -1 and the
    // check fails.
    QTimer::singleShot(0, [&filas] {
        if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            filas = dialogo->findChild<TVarunoDBgrid*>()->model()->rowCount();
            dialogo->reject();
        }
    });
    Accion();
    EXPECT_EQ(filas, 3) << mensajes.Ultimo();
    EXPECT_FALSE(std::filesystem::exists(salida));
}

INSTANTIATE_TEST_SUITE_P(Motores, FormSolicitudes, testing::Values(qolbatest::Motor::Sqlite), qolbatest::NombreMotor);

}  // namespace
