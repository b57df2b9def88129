// The notes button and window, offscreen, on the seeded server: the glyph,
// what a click opens, the window's operations and its controls.

#include "notes/NotasForma.h"
#include "notes/TFrmNotas.h"
#include "notes/TVNotas.h"
#include "tests/notes/AlMostrarNotas.h"
#include "tests/notes/NotasServerFixture.h"
#include "tests/reportqt/QtTestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <functional>

namespace notastest {
namespace {

// A control of the window by its component name.
template <class T = QWidget>
T& C(QWidget& ventana, const char* nombre)
{
    // findChild looks through all levels below the window and needs both the name and the type to
    // match. Throwing gives a failed test that names the control, where a null pointer would crash
    // the run.
    T* control = ventana.findChild<T*>(nombre);
    if (!control)
        throw std::runtime_error(std::string("sin control ") + nombre);
    return *control;
}


class NotasQtTest : public NotasServerTest {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is built, so this comes before
        // anything else.
        QtTestApp();
        NotasServerTest::SetUp();
    }
};

TEST_P(NotasQtTest, AFormLevelButtonShowsOwnAndGeneralNotesAndTurnsItsGlyph)
{
    TVNotas boton;
    boton.SetServidor(conexion.get());
    boton.Usuario = "DEMO";
    boton.Forma = "FrmPrueba";
    boton.TituloForma = "Forma de prueba";
    EXPECT_EQ(boton.Glifo(), "NOTAS");
    EXPECT_EQ(boton.size(), QSize(28, 28));
    EXPECT_FALSE(boton.ExistenNotas());
    InsertarNota({.numero = 1});
    InsertarNota({.numero = 2, .usuario = "OTRO", .tipo = "G"});
    EXPECT_TRUE(boton.ExistenNotas());

    int filas = -1;
    QString titulo;
    bool grillaOculta = false;
    // The handler has to be in place before Click, which has already shown the window by the time
    // it returns. What the checks need is copied to local variables, as the window is not at hand
    // afterwards.
    AlMostrar([&](TFrmNotas& v) {
        filas = v.Datos().QryGnNotas.RecordCount();
        titulo = v.windowTitle();
        // isHidden tells whether the control itself was hidden, whatever the state of its parents.
        grillaOculta = C(v, "DBGrid1").isHidden() && !C(v, "PgeCtrlNotas").isHidden();
    });
    boton.Click();
    EXPECT_EQ(filas, 2);
    EXPECT_EQ(titulo, "Forma de prueba");
    EXPECT_TRUE(grillaOculta);
    EXPECT_EQ(boton.Glifo(), "NOTASB");
}

TEST_P(NotasQtTest, ARecordLevelButtonNeedsItsDataSet)
{
    TVNotas boton;
    boton.SetServidor(conexion.get());
    // A Campo without a data set makes this a record-level button with no record to read the key
    // from.
    boton.Campo = "COD_EMPL";
    try {
        boton.Click();
        FAIL() << "opened";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "La propiedad DataSet no ha sido asiganda.");
    }
}

TEST_P(NotasQtTest, ARecordLevelGlyphFollowsTheBoundDataSetAndKeepsItsHandlers)
{
    InsertarNota({.numero = 1, .campo = "COD_EMPL", .llave = "20"});
    plat::TClientDataSet empleados("Empleados");
    empleados.AddField("COD_EMPL", plat::ftInteger).SetDisplayLabel("Identificación");
    empleados.CreateDataSet();
    // The three records are a key without notes, the key 20 of the note above, and a null key.
    for (const plat::Variant& v : {plat::Variant(int32_t{10}), plat::Variant(int32_t{20}), plat::Variant::Null()}) {
        empleados.Append();
        empleados.FieldByName("COD_EMPL").SetAsVariant(v);
        empleados.Post();
    }
    int propios = 0;
    // Set before the button is bound, so the count proves that the button still calls a handler it
    // found there. The scrolls of the inserts above came earlier and are not counted: First and
    // two Next make 3.
    empleados.AfterScroll = [&](plat::TClientDataSet&) { ++propios; };
    TVNotas boton;
    boton.SetServidor(conexion.get());
    boton.Usuario = "DEMO";
    boton.Forma = "FrmPrueba";
    boton.Campo = "COD_EMPL";
    boton.SetDataSet(&empleados);
    empleados.First();
    EXPECT_EQ(boton.Glifo(), "NOTAS");
    empleados.Next();
    EXPECT_EQ(boton.Glifo(), "NOTASB");
    empleados.Next();
    EXPECT_EQ(boton.Glifo(), "NOTASB") << "a null key leaves the glyph";
    EXPECT_EQ(propios, 3);

    QString titulo;
    // The starting text differs from the expected empty topic, so a window that was not shown
    // cannot pass the check.
    std::string tema = "sin abrir";
    AlMostrar([&](TFrmNotas& v) {
        titulo = v.windowTitle();
        tema = v.Datos().FTemaCampo;
    });
    boton.Click();
    EXPECT_EQ(tema, "") << "a null key opens with an empty topic";
    // The glyph is worked out again after the window closes, and no note matches the empty topic.
    EXPECT_EQ(boton.Glifo(), "NOTAS");

    // Back from the null key to the record with key 20.
    empleados.Prior();
    AlMostrar([&](TFrmNotas& v) { titulo = v.windowTitle(); });
    boton.TituloForma = "Empleados";
    boton.Click();
    // The title joins the form's title, the display label of the field and the current key.
    EXPECT_EQ(titulo, "Empleados-Identificación-20");
}

// The answer is "S" when the note was saved or deleted while the window was open, and "N" when it
// was just looked at. Each block builds its own window, so no state from an earlier block can turn
// the answer into "S".
TEST_P(NotasQtTest, PVerNotaAnswersWhetherANoteWasSavedOrDeleted)
{
    InsertarNota({.forma = "FRMPRUEBA", .numero = 3});
    {
        TFrmNotas ventana;
        int filas = -1;
        AlMostrar([&](TFrmNotas& v) { filas = v.Datos().QryGnNotas.RecordCount(); });
        EXPECT_EQ(ventana.PVerNota(nullptr, conexion.get(), "DEMO", "FRMPRUEBA", 3), "N");
        EXPECT_EQ(filas, 1);
        EXPECT_EQ(ventana.windowTitle(), "Nota");
    }
    {
        TFrmNotas ventana;
        AlMostrar([&](TFrmNotas& v) {
            v.Datos().QryGnNotas.Edit();
            v.Datos().QryGnNotas.FieldByName("DES_NOT1").SetAsString("visto");
            v.Datos().QryGnNotas.Post();
        });
        EXPECT_EQ(ventana.PVerNota(nullptr, conexion.get(), "DEMO", "FRMPRUEBA", 3), "S");
    }
    {
        TFrmNotas ventana;
        AlMostrar([&](TFrmNotas& v) {
            // Deleting asks first, and this answers yes in place of a dialog.
            v.Datos().Preguntar = [](const std::string&) { return true; };
            v.Datos().QryGnNotas.Delete();
        });
        EXPECT_EQ(ventana.PVerNota(nullptr, conexion.get(), "DEMO", "FRMPRUEBA", 3), "S");
    }
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_NOTAS"), 0);
}

TEST_P(NotasQtTest, TheAlertBoxEnablesTheAlertControlsAndTheGridButtonSwapsViews)
{
    InsertarNota({.numero = 1});
    TFrmNotas ventana;
    // The starting values are the opposite of what is expected, so the checks fail if the handler
    // does not run.
    bool antes = true, despues = false, prioridadMedia = false, grilla = false;
    AlMostrar([&](TFrmNotas& v) {
        antes = C(v, "DBChckBxCorreo").isEnabled() || C(v, "DBCCBPrio").isEnabled();
        // The click raises the alert flag, which also sets the default priority "1"; the combo
        // shows it as "Media".
        C<QAbstractButton>(v, "DBChckBxAlerta").click();
        despues = C(v, "DBChckBxCorreo").isEnabled() && C(v, "DBCCBPrio").isEnabled() &&
                  C(v, "DBEFEC_ALER").isEnabled();
        prioridadMedia = C<QComboBox>(v, "DBCCBPrio").currentText() == "Media";
        C<QAbstractButton>(v, "SpdBttnGrilla").click();
        grilla = !C(v, "DBGrid1").isHidden() && C(v, "PgeCtrlNotas").isHidden();
        // Drops the edit begun by the click, so the window closes with nothing pending.
        v.Datos().QryGnNotas.Cancel();
    });
    ventana.PGenerarNotas(nullptr, conexion.get(), "DEMO", "FrmPrueba", "Prueba", "", "", "");
    EXPECT_FALSE(antes);
    EXPECT_TRUE(despues);
    EXPECT_TRUE(prioridadMedia);
    EXPECT_TRUE(grilla);
}

TEST_P(NotasQtTest, TheBaseFormReachesTheNotesThroughNotasForma)
{
    NotasForma notas(conexion.get(), "DEMO", "FrmPrueba", "Prueba");
    // From here the notes are used through the interface alone, as a base form does that knows
    // nothing of the window.
    IFormaNotas& forma = notas;
    EXPECT_FALSE(forma.TieneNotas());
    InsertarNota({.numero = 1, .usuario = "OTRO", .tipo = "G"});
    EXPECT_TRUE(forma.TieneNotas());
    bool mostrada = false;
    AlMostrar([&](TFrmNotas&) { mostrada = true; });
    forma.Mostrar();
    EXPECT_TRUE(mostrada);
}

INSTANTIATE_TEST_SUITE_P(Motores, NotasQtTest, testing::Values(Motor::Sqlite, Motor::PostgreSql), NombreMotor);

}  // namespace
}  // namespace notastest
