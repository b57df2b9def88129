/*
 * Drives the progress form through its public calls and checks what the user would see: labels,
 * caption, bar range and visibility. The fixture answers the form's yes/no question itself, so
 * cancelling runs without a dialog. Inicializar opens a task and clears the cancel flag, Estado
 * and Siguiente move the position and its counter, and Finalizar or a confirmed cancel hides the
 * form again.
 */
#include "forms/TFrmProgress.h"

#include "tests/reportqt/QtTestApp.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace {

class TFrmProgressTest : public ::testing::Test {
protected:
    QApplication& app = QtTestApp();  // before any widget
    void SetUp() override
    {
        // This name becomes the caption when Inicializar gets no process name, and the title of
        // the cancel question, so the expectations on both depend on it.
        QGuiApplication::setApplicationDisplayName("Nivel de Endeudamiento");
        frm.Preguntar = [this](const std::string& titulo, const std::string& pregunta) {
            preguntas.push_back(titulo + "|" + pregunta);
            return respuesta;
        };
    }

    std::string texto(const char* nombre) const { return frm.findChild<QLabel*>(nombre)->text().toStdString(); }

    // Members are built in declaration order, so this widget must stay below app: Qt aborts when a
    // QWidget is created without a QApplication.
    TFrmProgress frm;
    std::vector<std::string> preguntas;
    bool respuesta = false;
};

TEST_F(TFrmProgressTest, CreatedHiddenWithoutBorderIcons)
{
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.windowTitle().toStdString(), "Estado de proceso: ");
    EXPECT_EQ(frm.size(), QSize(585, 98));
    EXPECT_FALSE(frm.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(frm.findChild<QPushButton*>("BtnCancel")->text().toStdString(), "Cancelar");
    EXPECT_FALSE(frm.gBoCancel);
    EXPECT_FALSE(frm.gBoActiveAvi);
}

TEST_F(TFrmProgressTest, InitialisingShowsTheTrimmedTitleAndAnEmptyCounter)
{
    struct Caso {
        const char* nombre;
        std::function<void(TFrmProgress&)> inicializar;
        std::string mensaje, relacion, titulo;
        int32_t maximo;
    };
    const Caso casos[] = {
        {"DefaultTitle", [](TFrmProgress& f) { f.Inicializar(5); }, "Procesando Información ...", "0/5 ",
         "Nivel de Endeudamiento", 5},
        {"OwnTitle", [](TFrmProgress& f) { f.Inicializar("  Exportando  ", 3); }, "Exportando", "0/3 ",
         "Nivel de Endeudamiento", 3},
        {"NegativeMaximumIsZero", [](TFrmProgress& f) { f.Inicializar("Nada", -4); }, "Nada", "0/0 ",
         "Nivel de Endeudamiento", 0},
        {"ProcessNameAsCaption", [](TFrmProgress& f) { f.Inicializar(" NMQOLBA ", "Calculando", 8); }, "Calculando",
         "0/8 ", "NMQOLBA", 8},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TFrmProgress f;
        // Raised beforehand so that the check below proves Inicializar clears it, rather than
        // finding the initial false.
        f.gBoCancel = true;
        caso.inicializar(f);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.gBoCancel);
        EXPECT_EQ(f.findChild<QLabel*>("lblMensaje")->text().toStdString(), caso.mensaje);
        EXPECT_EQ(f.findChild<QLabel*>("lblSubMensaje")->text().toStdString(), "");
        EXPECT_EQ(f.findChild<QLabel*>("LblRelacion")->text().toStdString(), caso.relacion);
        EXPECT_EQ(f.windowTitle().toStdString(), caso.titulo);
        EXPECT_EQ(f.ProgressBarMax(), caso.maximo);
        EXPECT_EQ(f.ProgressBarPosition(), 0);
    }
}

TEST_F(TFrmProgressTest, StatesMoveTheBarAndTheCounterStopsAtTheMaximum)
{
    frm.Inicializar(3);
    frm.Estado("  Empleado 1015 ");
    EXPECT_EQ(texto("lblSubMensaje"), "Empleado 1015");
    EXPECT_EQ(frm.MensajeProgreso(), "Empleado 1015");
    frm.Estado("Empleado 1016", 2);
    EXPECT_EQ(texto("LblRelacion"), "2/3 ");
    frm.Siguiente("Empleado 1017");
    EXPECT_EQ(texto("LblRelacion"), "3/3 ");
    // A fourth step on a maximum of 3: the position really goes to 4, while the counter text is
    // capped and still reads 3/3.
    frm.Siguiente("de más");
    EXPECT_EQ(frm.ProgressBarPosition(), 4);
    EXPECT_EQ(texto("LblRelacion"), "3/3 ");
    // The third argument replaces the maximum in the middle of a task, so 3 becomes 120 and the
    // counter reads 30/120.
    frm.Estado("Lote", 30, 120);
    EXPECT_EQ(frm.ProgressBarMax(), 120);
    EXPECT_EQ(texto("LblRelacion"), "30/120 ");
    frm.Titulo("Otro paso");
    EXPECT_EQ(texto("lblMensaje"), "Otro paso");
    frm.Finalizar();
    EXPECT_FALSE(frm.isVisible());
}

TEST_F(TFrmProgressTest, CancelAsksAndOnlyYesCancelsAndCloses)
{
    frm.Inicializar(10);
    // respuesta is still false, so the click asks once and must leave both the flag and the form
    // as they were.
    frm.findChild<QPushButton*>("BtnCancel")->click();
    ASSERT_EQ(preguntas.size(), 1u);
    EXPECT_EQ(preguntas[0], "Nivel de Endeudamiento|Esta seguro de cancelar el proceso?");
    EXPECT_FALSE(frm.gBoCancel);
    EXPECT_TRUE(frm.isVisible());

    respuesta = true;
    frm.BtnCancelClick();
    EXPECT_TRUE(frm.gBoCancel);
    EXPECT_FALSE(frm.isVisible());

    frm.Inicializar(10);
    EXPECT_FALSE(frm.gBoCancel) << "a new task starts uncancelled";
}

}  // namespace
