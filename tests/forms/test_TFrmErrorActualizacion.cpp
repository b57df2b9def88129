// The reconcile-error dialog, driven as a user would: it shows the refused
// change, Cancelar leaves the action to the caller, and an edited value is a
// correction that comes back to the dataset.

#include "forms/TFrmErrorActualizacion.h"

#include "data/SClientDataSet.h"
#include "platform/Exception.h"
#include "tests/reportqt/QtTestApp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// A refused insert with an integer at index 0 and a text at index 1; the tests below rely on these
// positions and types.
data::ReconcileRow Fila()
{
    return {"Llave repetida en GN_NOTAS", data::ukInsert,
            {{"RMT_NOTA", plat::Variant(int32_t{7})}, {"TEM_NOTA", plat::Variant("Repetida")}}};
}

// Mostrar is modal: the user's steps run once it is on screen.
bool MostrarY(data::ReconcileRow& fila, data::TReconcileAction& accion,
              const std::function<void(TFrmErrorActualizacion&)>& pasos)
{
    // The timer is set before Mostrar blocks and fires inside the dialog's event loop. pasos can
    // be captured by reference because this function does not return until the dialog has closed.
    // The steps must close it, or the test hangs.
    QTimer::singleShot(0, [&pasos] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialogo = dynamic_cast<TFrmErrorActualizacion*>(w); dialogo && dialogo->isVisible())
                pasos(*dialogo);
    });
    // The dataset has no fields or records: what the dialog shows and changes here comes from
    // fila.
    data::SClientDataSet ds;
    return TFrmErrorActualizacion::Mostrar(ds, fila, accion);
}

// The buttons are found by their standard role and not by name or text. The dialog must hold a
// button box, since the result of findChild is used unchecked.
QPushButton* Boton(TFrmErrorActualizacion& d, QDialogButtonBox::StandardButton cual)
{
    return d.findChild<QDialogButtonBox*>()->button(cual);
}

class TFrmErrorActualizacionTest : public ::testing::Test {
protected:
    // A member is initialised before the test body runs, so the application exists before any
    // dialog is built.
    QApplication& app = QtTestApp();
};

TEST_F(TFrmErrorActualizacionTest, ShowsTheRefusedChangeInSpanish)
{
    // The dialog is built directly and not shown, which is enough to read its texts and its
    // starting choice.
    TFrmErrorActualizacion d(Fila());
    EXPECT_EQ(d.windowTitle(), QString("Error de actualización"));
    EXPECT_EQ(d.findChild<QLabel*>("LblTipo")->text(), QString("Tipo de actualización: Inserción"));
    EXPECT_EQ(d.findChild<QPlainTextEdit*>("EdtMensaje")->toPlainText(), QString("Llave repetida en GN_NOTAS"));
    auto* campos = d.findChild<QTableWidget*>("GrdCampos");
    ASSERT_EQ(campos->rowCount(), 2);
    EXPECT_EQ(campos->item(1, 0)->text(), QString("TEM_NOTA"));
    EXPECT_EQ(campos->item(1, 1)->text(), QString("Repetida"));
    EXPECT_FALSE(campos->item(1, 0)->flags() & Qt::ItemIsEditable) << "the field names are not edited";
    // With nothing chosen or edited, the dialog starts at raSkip.
    EXPECT_EQ(d.Accion(), data::raSkip);
    EXPECT_EQ(Boton(d, QDialogButtonBox::Ok)->text(), QString("Aceptar"));
}

// Each choice of the group is the action returned.
TEST_F(TFrmErrorActualizacionTest, AcceptedChoiceIsTheAction)
{
    const struct {
        const char* boton;
        data::TReconcileAction accion;
    } casos[] = {{"RbtOmitir", data::raSkip},     {"RbtAbortar", data::raAbort},   {"RbtCombinar", data::raMerge},
                 {"RbtCancelar", data::raCancel}, {"RbtRefrescar", data::raRefresh}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.boton);
        data::ReconcileRow fila = Fila();
        // raCorrect is not among the expected results, so a Mostrar that left accion alone would
        // fail in every row.
        data::TReconcileAction accion = data::raCorrect;
        EXPECT_TRUE(MostrarY(fila, accion, [&caso](TFrmErrorActualizacion& d) {
            QTest::mouseClick(d.findChild<QRadioButton*>(caso.boton), Qt::LeftButton);
            QTest::mouseClick(Boton(d, QDialogButtonBox::Ok), Qt::LeftButton);
        }));
        EXPECT_EQ(accion, caso.accion);
        // Choosing an action without editing leaves the values of the row as they were.
        EXPECT_EQ(fila.fields[1].value.ToText(), "Repetida");
    }
}

TEST_F(TFrmErrorActualizacionTest, CancelarIsNotConfirmed)
{
    data::ReconcileRow fila = Fila();
    data::TReconcileAction accion = data::raSkip;
    EXPECT_FALSE(MostrarY(fila, accion, [](TFrmErrorActualizacion& d) {
        // Another action is chosen first, so the check below proves that Cancel discards the
        // choice: accion keeps the caller's raSkip instead of becoming raMerge.
        QTest::mouseClick(d.findChild<QRadioButton*>("RbtCombinar"), Qt::LeftButton);
        QTest::mouseClick(Boton(d, QDialogButtonBox::Cancel), Qt::LeftButton);
    }));
    EXPECT_EQ(accion, data::raSkip);
}

// Typing a new value chooses "Corregir" and brings the value back; an
// emptied value is null, an untouched one keeps its type.
TEST_F(TFrmErrorActualizacionTest, EditedValuesAreACorrection)
{
    data::ReconcileRow fila = Fila();
    data::TReconcileAction accion = data::raSkip;
    EXPECT_TRUE(MostrarY(fila, accion, [](TFrmErrorActualizacion& d) {
        auto* campos = d.findChild<QTableWidget*>("GrdCampos");
        // Changing the text of the cell is enough to move the choice from raSkip to raCorrect; no
        // radio button is clicked.
        campos->item(1, 1)->setText("Nueva nota");
        EXPECT_EQ(d.Accion(), data::raCorrect);
        QTest::mouseClick(Boton(d, QDialogButtonBox::Ok), Qt::LeftButton);
    }));
    EXPECT_EQ(accion, data::raCorrect);
    EXPECT_EQ(fila.fields[1].value.ToText(), "Nueva nota");
    // Only row 1 was edited, so row 0 still holds the integer 7 and not the text shown in its
    // cell.
    EXPECT_EQ(fila.fields[0].value.AsInteger(), 7);

    TFrmErrorActualizacion d(Fila());
    // This second dialog is read through Campos() without being shown or accepted: the edited
    // values are available before it closes.
    d.findChild<QTableWidget*>("GrdCampos")->item(1, 1)->setText("");
    EXPECT_TRUE(d.Campos()[1].value.IsNull());
}

// The dataset's default handler with this dialog: closing it with Cancelar
// aborts and leaves the record in edit state; "Cancelar el cambio" does not.
TEST_F(TFrmErrorActualizacionTest, TheHandlerLeavesTheRecordInEditStateUnlessCancelled)
{
    // Installing the dialog changes a default shared by the whole class, so the test takes it out
    // again at the end with a null handler.
    TFrmErrorActualizacion::Instalar();
    // In the first row a choice is made but the dialog is closed with Cancel, so the choice must
    // not count: the result is raAbort and dsEdit, not raMerge. In the second row the cancelling
    // choice is accepted with Ok, which gives raCancel and dsBrowse.
    const struct {
        const char* boton;
        QDialogButtonBox::StandardButton cierre;
        data::TReconcileAction accion;
        plat::TDataSetState estado;
    } casos[] = {{"RbtCombinar", QDialogButtonBox::Cancel, data::raAbort, plat::dsEdit},
                 {"RbtCancelar", QDialogButtonBox::Ok, data::raCancel, plat::dsBrowse}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.boton);
        data::SClientDataSet ds("QryNotas");
        ds.FieldDefs().Add("TEM_NOTA", plat::ftString, 40);
        ds.CreateDataSet();
        ds.AutoApply = false;
        ds.Append();
        ds.FieldByName("TEM_NOTA").SetAsString("Repetida");
        // The record is posted before the handler is called, so an edit state found afterwards
        // comes from the handler and not from the Append.
        ds.Post();
        // Set before the handler is called, because that call blocks while the dialog is open.
        // caso outlives the timer's use for the same reason.
        QTimer::singleShot(0, [&caso] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<TFrmErrorActualizacion*>(w); d && d->isVisible()) {
                    QTest::mouseClick(d->findChild<QRadioButton*>(caso.boton), Qt::LeftButton);
                    QTest::mouseClick(Boton(*d, caso.cierre), Qt::LeftButton);
                }
        });
        // raSkip is expected in neither row, so the handler has to write its own answer.
        data::TReconcileAction accion = data::raSkip;
        data::SClientDataSet::MorfaReconcileError(ds, plat::EDatabaseError("Llave repetida"), data::ukInsert, accion);
        EXPECT_EQ(accion, caso.accion);
        EXPECT_EQ(static_cast<int>(ds.State()), static_cast<int>(caso.estado));
    }
    data::SClientDataSet::SetDefaultReconcileDialog(nullptr);
}

// A dataset of a worker thread gets the server's message, not a dialog.
TEST_F(TFrmErrorActualizacionTest, OffTheUserInterfaceThreadItRaises)
{
    std::string mensaje;
    std::thread trabajador([&mensaje] {
        data::ReconcileRow fila = Fila();
        data::TReconcileAction accion = data::raSkip;
        data::SClientDataSet ds;
        // The exception is caught inside the worker, since one that leaves a thread's function
        // ends the whole process. No timer presses a button here, so a dialog would block the
        // test.
        try {
            TFrmErrorActualizacion::Mostrar(ds, fila, accion);
        } catch (const plat::EDatabaseError& error) {
            mensaje = error.what();
        }
    });
    // mensaje is read only after the join, so the two threads do not touch it at the same time.
    trabajador.join();
    EXPECT_EQ(mensaje, "Llave repetida en GN_NOTAS");
}

}  // namespace
