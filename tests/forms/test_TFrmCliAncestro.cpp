// The ancestor's services: variant arrays, tab handling, the option
// dialog's layout and answers, enabling control trees, the export list and
// the generic remote call against a seeded server.

#include "forms/TFrmCliAncestro.h"

#include "tests/lib/GnLibreServerFixture.h"
#include "tests/reportqt/QtTestApp.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using plat::Variant;

namespace {

class FrmCliAncestro : public testing::Test {
protected:
    // Qt needs its application object before the first QWidget is built, so it is created here,
    // ahead of each test body.
    void SetUp() override { QtTestApp(); }
};

// One row of the table: the value and index asked for, the default, and the result expected.
// nombre labels the row in a failure trace.
struct CasoVal {
    const char* nombre;
    Variant valor;
    int indice;
    Variant porDefecto;
    Variant esperado;
};

TEST_F(FrmCliAncestro, ValOfVarArrayFallsBackToTheDefault)
{
    // The valid indexes run from 0 to 2, so 3 is the first one past the bound. The middle element
    // is null to check that an empty element is treated like a missing one.
    const Variant arreglo = plat::VarArrayOf({Variant("a"), Variant::Null(), Variant(int32_t{7})});
    const CasoVal casos[] = {
        {"element_in_range", arreglo, 2, Variant("x"), Variant(int32_t{7})},
        {"null_element_gives_default", arreglo, 1, Variant("x"), Variant("x")},
        {"index_above_bound", arreglo, 3, Variant("x"), Variant("x")},
        {"not_an_array", Variant("texto"), 0, Variant(int32_t{5}), Variant(int32_t{5})},
        {"null_default_is_unassigned", arreglo, 9, Variant::Null(), Variant()},
    };
    for (const CasoVal& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_TRUE(TFrmCliAncestro::ValOfVarArray(c.valor, c.indice, c.porDefecto).Identical(c.esperado));
    }
}

TEST_F(FrmCliAncestro, CopyFromToWithAndWithoutTheMarks)
{
    EXPECT_EQ(TFrmCliAncestro::CopyFromTo("uno[dos]tres", "[", "]", false), "dos");
    EXPECT_EQ(TFrmCliAncestro::CopyFromTo("uno[dos]tres", "[", "]", true), "[dos]");
    // "[BOF]" does not occur in the text. As the opening mark it stands for the start of the text,
    // so the copy runs from there up to the first "[".
    EXPECT_EQ(TFrmCliAncestro::CopyFromTo("uno[dos]tres", "[BOF]", "[", false), "uno");
}

TEST_F(FrmCliAncestro, SetPageControlTabShowsOnlyTheActiveTab)
{
    QTabWidget paginas;
    paginas.addTab(new QWidget, "Empleados (0)");
    paginas.addTab(new QWidget, "Progreso");
    TFrmCliAncestro::SetPageControlTab(paginas, 1, true, true);
    EXPECT_EQ(paginas.currentIndex(), 1);
    EXPECT_FALSE(paginas.tabBar()->isTabVisible(0));
    EXPECT_TRUE(paginas.tabBar()->isTabVisible(1));

    // Two pages give the valid indexes 0 and 1, so 5 must change neither the current page nor its
    // visible tab.
    TFrmCliAncestro::SetPageControlTab(paginas, 5, true, true);
    EXPECT_EQ(paginas.currentIndex(), 1) << "an index outside the pages keeps the active page";
    EXPECT_TRUE(paginas.tabBar()->isTabVisible(1));
}

TEST_F(FrmCliAncestro, CenterControlUsesIntegerHalves)
{
    QWidget padre;
    padre.resize(301, 201);
    QWidget hijo(&padre);
    hijo.setGeometry(0, 10, 51, 21);
    TFrmCliAncestro::CenterControl(hijo, padre, false);
    // Each size is halved on its own and truncated: 301 / 2 = 150 and 51 / 2 = 25, so x is 125.
    // The false argument leaves y at 10.
    EXPECT_EQ(hijo.pos(), QPoint(150 - 25, 10));
    TFrmCliAncestro::CenterControl(hijo, padre, true);
    // With true the child is centred vertically too: 201 / 2 = 100 less 21 / 2 = 10 puts y at 90.
    EXPECT_EQ(hijo.pos(), QPoint(125, 100 - 10));
}

TEST_F(FrmCliAncestro, PropagateEnableReachesEveryChild)
{
    QWidget panel;
    QWidget interior(&panel);
    // campo is a grandchild of panel, so the checks look past the direct children.
    QLineEdit campo(&interior);
    TFrmCliAncestro::PropagateEnable(panel, false, Qt::white, Qt::lightGray);
    EXPECT_FALSE(campo.isEnabled());
    EXPECT_EQ(panel.palette().color(panel.backgroundRole()), QColor(Qt::lightGray));
    TFrmCliAncestro::PropagateEnable({&panel}, true);
    EXPECT_TRUE(campo.isEnabled());
}

TEST_F(FrmCliAncestro, OptionDialogLayout)
{
    // The padded texts show the trimming, the empty group title brings in the standard one, and
    // the last argument is the zero-based option checked at the start.
    auto dlg = TFrmCliAncestro::CrearDlgInputSelect(nullptr, "  Tipo  ", {" Uno ", "Dos", "Tres"}, "", 1);
    EXPECT_EQ(dlg->objectName(), QString("dlgInputSelect"));
    EXPECT_EQ(dlg->windowTitle(), QString("Tipo"));
    const QGroupBox* grupo = dlg->findChild<QGroupBox*>("rdgTipSele");
    ASSERT_NE(grupo, nullptr);
    EXPECT_EQ(grupo->title(), QString("Seleccione una opción"));
    EXPECT_EQ(grupo->height(), 84);
    EXPECT_GE(grupo->width(), 185);
    const auto opciones = grupo->findChildren<QRadioButton*>();
    ASSERT_EQ(opciones.size(), 3);
    EXPECT_EQ(opciones[0]->text(), QString("Uno"));
    EXPECT_TRUE(opciones[1]->isChecked());
    const QPushButton* ok = dlg->findChild<QPushButton*>("btnOk");
    const QPushButton* cancelar = dlg->findChild<QPushButton*>("btnCancel");
    ASSERT_TRUE(ok && cancelar);
    EXPECT_EQ(ok->text(), QString("Aceptar"));
    EXPECT_TRUE(ok->isDefault());
    // QRect::right() is x + width - 1, so the + 1 gives the outer edge and the 8 is the gap.
    // bottom() below works the same way.
    EXPECT_EQ(ok->x(), grupo->geometry().right() + 1 + 8);
    EXPECT_EQ(cancelar->y(), ok->geometry().bottom() + 1 + 8);
    EXPECT_GE(dlg->height(), grupo->geometry().bottom() + 1 + 8);
}

// Presses a button of the dialog once it is open.
void PulsarAlAbrir(const char* boton)
{
    // A zero timer fires only once an event loop runs, here the modal dialog's own, so it must be
    // set before the call that blocks. The lambda keeps just the pointer, so boton has to outlive
    // it, as a literal does.
    QTimer::singleShot(0, [boton] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal)
            modal->findChild<QPushButton*>(boton)->click();
    });
}

TEST_F(FrmCliAncestro, OptionDialogAnswers)
{
    TFrmCliAncestro frm;
    PulsarAlAbrir("btnOk");
    // Aceptar gives the zero-based index of the checked option, here the initial 2; cancelling
    // gives -1 whatever is checked.
    EXPECT_EQ(frm.InputOptionSelect("Tipo", {"Uno", "Dos", "Tres"}, "Elija", 2), 2);
    PulsarAlAbrir("btnCancel");
    EXPECT_EQ(frm.InputOptionSelect("Tipo", {"Uno", "Dos", "Tres"}, "Elija", 2), -1);
}

TEST_F(FrmCliAncestro, ExportListRegistersOnceAndListsTitles)
{
    TFrmCliAncestro frm;
    plat::TClientDataSet a("a"), b("b");
    a.SetCommandText("  SELECT 1  ");
    frm.ExportarConDetalle_Agregar(a, "  Contratos ");
    // A dataset already in the list is not added again and keeps its first title, so the count
    // below is 2 and "Contratos" stays.
    frm.ExportarConDetalle_Agregar(a, "otra vez");
    frm.ExportarConDetalle_Agregar(b, "Detalle");
    // The list is reached through the class and not through frm, so it is shared state; the
    // removals at the end leave it empty for whatever runs next.
    TVDatasetToExportList* lista = TFrmCliAncestro::ListaExportar();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->Count(), 2);
    EXPECT_EQ(lista->Items(0).SQLInicial, "SELECT 1");
    // The blank heading is dropped, the other one is trimmed, and both steps come before the
    // titles of the datasets in their order of registration.
    EXPECT_EQ(lista->Titulos({" ", " Todo "}), (std::vector<std::string>{"Todo", "Contratos", "Detalle"}));
    frm.ExportarConDetalle_Eliminar(a);
    frm.ExportarConDetalle_Eliminar(b);
    EXPECT_EQ(lista->Count(), 0);
}

class RemoteFunction : public gnlibtest::GnLibreServerTest {};

TEST_P(RemoteFunction, UnknownFunctionGivesOneAndTheServersText)
{
    // salida starts as a text, so the empty array checked below can only come from the call.
    Variant salida = Variant("previo");
    std::string error = "previo";
    const int32_t r = TFrmCliAncestro::ExecRemoteFunctionTS(*conexion, "NoExiste", Variant(), salida, error);
    EXPECT_NE(r, 0);
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(salida.IsArray());
    EXPECT_TRUE(salida.Elements().empty());
}

TEST_P(RemoteFunction, ClosedConnectionToAnUnknownServerFailsLocally)
{
    data::SDCOMConnection sinServidor("DCOMCnction", registry);
    sinServidor.SetServerName("No.Existe");
    Variant salida;
    std::string error;
    EXPECT_EQ(TFrmCliAncestro::ExecRemoteFunctionTS(sinServidor, "GenerarDatos", Variant(), salida, error), 1);
    // rfind with position 0 is a starts-with test. The reason after the prefix is left open and
    // printed on failure.
    EXPECT_EQ(error.rfind("Error al llamar la función remota 'GenerarDatos'\r\nError: ", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(Motores, RemoteFunction, testing::Values(gnlibtest::Motor::Sqlite), gnlibtest::NombreMotor);

}  // namespace
