/*
 * Clicks the query button and checks what reaches the dataset. A click opens the dialog over the
 * button's parent, a queued callback plays the user, and accepting turns the typed values into
 * conditions in the dataset's command text before opening it. Cancelling leaves the dataset and
 * the remembered values as they were. Failures are collected through the process-wide error
 * handler, which the fixture installs before each test and removes afterwards.
 */
#include "qbe/qt/TVSDBQbeButton.h"

#include "TVQBEFixtures.h"
#include "tests/qbe/QbeFixtures.h"
#include "tests/reportqt/QtTestApp.h"

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TVQBE.h"

#include <QCheckBox>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A hosting form with the button on a dataset of the worked example. Each
// click runs the real modal dialog; `usuario` acts in it once it is up.
class Boton : public testing::Test {
protected:
    void SetUp() override
    {
        // COD_EMPR gets no row in the dialog, so row 0 of the grid is COD_EMPL and entry 1 of the
        // criteria is NOM_EMPL.
        ds.AddField("COD_EMPR", plat::ftInteger);
        ds.AddField("COD_EMPL", plat::ftInteger);
        ds.AddField("NOM_EMPL", plat::ftString, 40);
        ds.AddField("FEC_NACI", plat::ftDate);
        ds.SetCommandText("SELECT * FROM BI_EMPLE");
        boton.Qbe().SetDataset(&ds);
        boton.Qbe().FormatoFecha = "dd/mm/yyyy";
        boton.SetMensajes(&mensajes);
        boton.AlCrearDialogo = [this](TVQBE& d) {
            dialogo = &d;
            EXPECT_EQ(d.parentWidget(), &host);
            // The zero timer fires once the dialog's own event loop runs, which is the moment the
            // click is blocked inside it. With the dialog as context, the callback is dropped if
            // the dialog dies first.
            QTimer::singleShot(0, &d, [this, &d] {
                if (usuario)
                    usuario(d);
                if (d.isVisible())  // whatever the test did, the modal loop ends
                    d.SpdBttnCancelarClick();
            });
        };
        EstablecerManejadorErrores([this](QWidget*, const std::exception* e) { errores << ErrorText(e); });
    }

    // The handler captures the fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { EstablecerManejadorErrores({}); }

    static QTableWidget* grid(TVQBE& d) { return d.findChild<QTableWidget*>("StringGrid1"); }

    QApplication& app = QtTestApp();  // before any widget
    FormatoProceso formato;
    CarpetaConsultas carpeta;
    // Must stay above the button: members are destroyed in reverse order, so the button leaves its
    // parent before the parent would try to delete it.
    QWidget host;
    TVSDBQbeButton boton{&host};
    DataSetDePrueba ds;
    MensajesDePrueba mensajes;
    QStringList errores;
    std::function<void(TVQBE&)> usuario;
    // Turns null by itself when the dialog is deleted, which is how the test sees that it was
    // freed.
    QPointer<TVQBE> dialogo;
};

TEST_F(Boton, FormaDelBoton)
{
    EXPECT_EQ(boton.size(), QSize(28, 28));
    EXPECT_TRUE(boton.autoRaise());
    EXPECT_EQ(boton.toolTip(), "Query By Example");
}

TEST_F(Boton, ElClicReescribeYAbreElDataset)
{
    usuario = [](TVQBE& d) {
        // Column 1 holds the values. An operator is kept as typed, text with % becomes a
        // case-blind like, and a bare date becomes a quoted equality.
        grid(d)->item(0, 1)->setText("> 100");
        grid(d)->item(1, 1)->setText("JUAN%");
        grid(d)->item(2, 1)->setText("01/02/1980");
        d.SpdBttnAceptarClick();
    };
    boton.click();
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE where  (BI_EMPLE.COD_EMPL > 100) and (UPPER(BI_EMPLE.NOM_EMPL) "
                                "like UPPER('JUAN%')) and (BI_EMPLE.FEC_NACI = '01/02/1980')");
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(dialogo.isNull()) << "the dialog is freed after the click";
    EXPECT_EQ(boton.Qbe().Campos()[1].lStValoCampo, "JUAN%");

    // The next click shows the remembered values, and a company turns the WHERE into AND.
    QStringList vistos;
    usuario = [&vistos](TVQBE& d) {
        for (int row = 0; row < grid(d)->rowCount(); ++row)
            vistos << grid(d)->item(row, 1)->text();
        // An emptied cell drops its condition from the next statement.
        grid(d)->item(2, 1)->setText("");
        d.SpdBttnAceptarClick();
    };
    boton.Qbe().FCodEmpr = "7";
    boton.click();
    EXPECT_EQ(vistos, (QStringList{"> 100", "JUAN%", "01/02/1980"}));
    // The statement is built again from the original SELECT: the conditions of the first click do
    // not pile up in it.
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 7 and (BI_EMPLE.COD_EMPL > 100) and "
                                "(UPPER(BI_EMPLE.NOM_EMPL) like UPPER('JUAN%'))");
}

TEST_F(Boton, CancelarNoTocaElDataset)
{
    usuario = [](TVQBE& d) {
        grid(d)->item(0, 1)->setText("> 1");
        d.SpdBttnCancelarClick();
    };
    boton.click();
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");
    // No opening was even attempted, and the value typed before cancelling is not remembered.
    EXPECT_TRUE(ds.abiertos.empty());
    EXPECT_EQ(boton.Qbe().Campos()[0].lStValoCampo, "");
}

TEST_F(Boton, UnErrorAlAbrirLlegaAlManejadorConLaSentencia)
{
    ds.error = "tabla inexistente";
    usuario = [](TVQBE& d) {
        grid(d)->item(0, 1)->setText("1");
        d.SpdBttnAceptarClick();
    };
    boton.click();
    // An assertion, since the lines below index the first error.
    ASSERT_EQ(errores.size(), 1);
    EXPECT_TRUE(errores[0].startsWith("tabla inexistente\rCriterio de Busqueda :\r")) << errores[0].toStdString();
    // A value without an operator is compared with a plain equals sign and no blanks.
    EXPECT_TRUE(errores[0].endsWith("(BI_EMPLE.COD_EMPL=1)"));
}

TEST_F(Boton, LosIndicadoresLlevanAlJoinConContratos)
{
    boton.Qbe().PermiteFiltro = true;
    boton.Qbe().FCodEmpr = "1";
    usuario = [](TVQBE& d) {
        d.findChild<QCheckBox*>("CBIndActiA")->setChecked(true);
        d.SpdBttnAceptarClick();
    };
    boton.click();
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    // Nothing was typed in the grid, yet no question about fetching all rows appears.
    EXPECT_TRUE(mensajes.preguntas.isEmpty());
    EXPECT_EQ(boton.Qbe().Filtros().FStValorIndicador, "A");
    EXPECT_NE(ds.CommandText().find(" AND NM_CONTR.IND_ACTI in ('A')"), std::string::npos) << ds.CommandText();
    // The star is narrowed to BI_EMPLE.* so that the joined table adds no columns to the result.
    EXPECT_TRUE(ds.CommandText().starts_with("SELECT BI_EMPLE.*  FROM BI_EMPLE BI_EMPLE  WHERE BI_EMPLE.COD_EMPR =1"));
}

}  // namespace
