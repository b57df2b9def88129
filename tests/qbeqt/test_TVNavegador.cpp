// The record navigator: its buttons, hints and glyphs, and what they do.

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TVNavegador.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "tests/reportqt/QtTestApp.h"

#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using B = TVNavegador::TNavigateBtn;

// One row per button. The enum value matters as well as the texts, because it gives the button's
// place.
struct CasoBoton {
    B boton;
    const char* nombre;
    const char* hint;
    bool glifo;
};

class NavegadorBotones : public ::testing::TestWithParam<CasoBoton> {};

TEST_P(NavegadorBotones, NameHintGlyphAndPlace)
{
    QtTestApp();
    const CasoBoton& c = GetParam();
    TVNavegador nav;
    const QToolButton& b = nav.Boton(c.boton);
    EXPECT_EQ(b.objectName(), QString::fromUtf8(c.nombre));
    EXPECT_EQ(b.toolTip(), QString::fromUtf8(c.hint));
    EXPECT_EQ(!b.icon().isNull(), c.glifo);
    // Buttons are 24 wide and stand in enum order, so the button with value 3 starts at 72.
    EXPECT_EQ(b.geometry(), QRect(24 * c.boton, 0, 24, 18));
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, NavegadorBotones,
    ::testing::Values(CasoBoton{B::nbFirst, "PRIMERO", "Primer Registro", true},
                      CasoBoton{B::nbPrior, "ANTERIOR", "Anterior", true},
                      CasoBoton{B::nbNext, "PROXIMO", "Siguiente", true},
                      CasoBoton{B::nbLast, "ULTIMO", "Último Registro", true},
                      CasoBoton{B::nbInsert, "INSERTAR", "Insertar", true},
                      CasoBoton{B::nbDelete, "BORRAR", "Borrar", true},
                      CasoBoton{B::nbEdit, "EDITAR", "Editar", true},
                      CasoBoton{B::nbPost, "APLICAR", "Aplicar", true},
                      CasoBoton{B::nbCancel, "CANCELAR", "Cancelar", true},
                      CasoBoton{B::nbRefresh, "REFRESCAR", "Refrescar", true},
                      CasoBoton{B::nbApplyUpdates, "APLICAR CAMBIOS", "Aplicar Cambios", false},
                      CasoBoton{B::nbCancelUpdates, "CANCELAR CAMBIOS", "Cancelar Cambios", false}),
    [](const ::testing::TestParamInfo<CasoBoton>& fila) {
        // Googletest does not accept spaces in test names, so "APLICAR CAMBIOS" becomes
        // APLICAR_CAMBIOS.
        std::string n = fila.param.nombre;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST(NavegadorGlifos, LookedUpWithoutRegardToCase)
{
    QtTestApp();
    EXPECT_FALSE(TVNavegador::Glifo("Primero").isNull());
    // An unknown name gives a null icon instead of an error.
    EXPECT_TRUE(TVNavegador::Glifo("NADA").isNull());
}

class NavegadorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Required makes a Post without a value fail, which the error test relies on.
        ds.AddField("COD_NOTA", plat::ftInteger).Required = true;
        ds.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            ds.Append();
            ds.FieldByName("COD_NOTA").SetAsInteger(i);
            ds.Post();
        }
        // Appending leaves the dataset on the last row, while the tests expect to start on the
        // first.
        ds.First();
        fuente.SetDataSet(&ds);
        nav.SetDataSource(&fuente);
        // Replaces the confirmation box, which would wait for a user. Deletions are refused until
        // respuesta is set to true.
        nav.ConfirmarBorrado = [this](QWidget*) {
            ++preguntas;
            return respuesta;
        };
    }
    bool Activo(B b) const { return nav.Boton(b).isEnabled(); }

    // Members are built in declaration order, so the application exists before the navigator,
    // which is a widget. The navigator is also destroyed before its source and dataset.
    QApplication& app = QtTestApp();
    plat::TClientDataSet ds{"cdsNotas"};
    TDataSource fuente;
    TVNavegador nav;
    int preguntas = 0;
    bool respuesta = false;
};

TEST_F(NavegadorTest, ButtonsFollowPositionAndState)
{
    EXPECT_FALSE(Activo(B::nbFirst));
    EXPECT_FALSE(Activo(B::nbPrior));
    EXPECT_TRUE(Activo(B::nbNext));
    EXPECT_TRUE(Activo(B::nbEdit));
    EXPECT_FALSE(Activo(B::nbPost));
    ds.Last();
    EXPECT_TRUE(Activo(B::nbFirst));
    EXPECT_FALSE(Activo(B::nbNext));
    // Editing swaps the buttons: Post and Cancel come on and Edit goes off until the edit ends.
    ds.Edit();
    EXPECT_TRUE(Activo(B::nbPost));
    EXPECT_TRUE(Activo(B::nbCancel));
    EXPECT_FALSE(Activo(B::nbEdit));
    ds.Cancel();
    EXPECT_FALSE(Activo(B::nbPost));
    EXPECT_TRUE(Activo(B::nbCancelUpdates));  // the appended rows are logged
    // With the dataset closed there is nothing to act on, so no button stays enabled.
    ds.Close();
    for (int i = 0; i < TVNavegador::kBotones; ++i)
        EXPECT_FALSE(Activo(static_cast<B>(i))) << i;
}

TEST_F(NavegadorTest, ButtonsMoveAndEditTheDataSet)
{
    nav.Boton(B::nbNext).click();
    EXPECT_EQ(ds.RecNo(), 2);
    nav.Boton(B::nbLast).click();
    EXPECT_EQ(ds.RecNo(), 3);
    nav.Boton(B::nbInsert).click();
    EXPECT_EQ(ds.State(), plat::dsInsert);
    ds.FieldByName("COD_NOTA").SetAsInteger(9);
    nav.Boton(B::nbPost).click();
    EXPECT_EQ(ds.RecordCount(), 4);
    // The three rows from SetUp were appended after CreateDataSet and are still in the change log
    // with the new one. Undoing the log therefore removes all four.
    nav.Boton(B::nbCancelUpdates).click();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(NavegadorTest, DeleteAsksUnlessConfirmationIsOff)
{
    nav.Boton(B::nbDelete).click();
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(ds.RecordCount(), 3);
    // respuesta is still false, so the row can go only because the question is skipped.
    nav.ConfirmDelete = false;
    nav.Boton(B::nbDelete).click();
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(NavegadorTest, ErrorOfAPressGoesToTheErrorHandler)
{
    QStringList errores;
    // The handler refers to a local list, so it has to be removed before the test ends.
    EstablecerManejadorErrores([&](QWidget*, const std::exception* e) { errores << ErrorText(e); });
    nav.Boton(B::nbInsert).click();
    nav.Boton(B::nbPost).click();  // COD_NOTA is required
    EstablecerManejadorErrores({});
    ASSERT_EQ(errores.size(), 1);
    EXPECT_TRUE(errores[0].contains("COD_NOTA"));
    // Called directly, BtnClick lets the exception out. It is the click of the button that passes
    // errors to the handler.
    EXPECT_THROW(nav.BtnClick(B::nbPost), plat::Exception);
}

TEST_F(NavegadorTest, HiddenButtonsLeaveNoGap)
{
    // Visible buttons close up in enum order: the fifth starts at 4 * 24 = 96, and the minimum
    // width is 5 * 24 = 120.
    nav.SetVisibleButtons({B::nbInsert, B::nbDelete, B::nbEdit, B::nbPost, B::nbCancel});
    EXPECT_TRUE(nav.Boton(B::nbFirst).isHidden());
    EXPECT_EQ(nav.Boton(B::nbInsert).geometry(), QRect(0, 0, 24, 18));
    EXPECT_EQ(nav.Boton(B::nbCancel).geometry(), QRect(96, 0, 24, 18));
    EXPECT_EQ(nav.minimumWidth(), 120);
}

TEST_F(NavegadorTest, HintListReplacesTheButtonsHints)
{
    // The list replaces the hints as a whole, so buttons beyond its end are left with none.
    nav.SetHints({"uno"});
    EXPECT_EQ(nav.Boton(B::nbFirst).toolTip(), "uno");
    EXPECT_EQ(nav.Boton(B::nbPrior).toolTip(), "");
    EXPECT_EQ(nav.Hints(), QStringList{"uno"});
}

}  // namespace
