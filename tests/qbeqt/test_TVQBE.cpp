/*
 * Exercises the query dialog without its modal loop. A test sets the request and filters first,
 * because abrir passes them to Preparar, then works the widgets by object name and collects the
 * answer through aceptar or Recoger. The criteria and filters are both input and output: Recoger
 * writes the accepted values back into the same members. Questions and warnings are recorded and
 * answered by the fixture, and saved queries go to a temporary folder, so no test waits for a user
 * or sees another's files.
 */
#include "qbe/qt/TVQBE.h"

#include "TVQBEFixtures.h"
#include "tests/qbe/QbeFixtures.h"
#include "tests/reportqt/QtTestApp.h"

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TVoCmbCodigo.h"
#include "qbe/qt/TVoFecha.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class Dialogo : public testing::Test {
protected:
    void SetUp() override
    {
        solicitud.StTabla = "BI_EMPLE";
        solicitud.FormatoFecha = "dd/mm/yyyy";
        solicitud.BoBiEmple = true;
    }

    // The handler is shared by the process and may refer to a test's locals. Clearing it here also
    // covers tests that stop early at an ASSERT.
    void TearDown() override { EstablecerManejadorErrores({}); }

    // Prepares and shows it the way the button's call does, without the modal loop.
    TVQBE& abrir(TArCamposList c = CriteriosEmpleado())
    {
        campos = std::move(c);
        // On a second call the new dialog is built before the old one is deleted, so pointers to
        // the old widgets must be looked up again.
        dlg = std::make_unique<TVQBE>(&host);
        dlg->SetMensajes(&mensajes);
        dlg->Preparar(solicitud, campos, filtros);
        dlg->show();
        // Some tests type into whichever widget has the focus, which needs an active window and
        // its pending events handled.
        dlg->activateWindow();
        QApplication::processEvents();
        return *dlg;
    }

    template <typename T>
    T* w(const char* name) const
    {
        // A missing widget is reported by name but null is still returned, because ASSERT macros
        // cannot be used in a function that returns a value.
        T* found = dlg->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTableWidget* grid() const { return w<QTableWidget>("StringGrid1"); }
    // Column 0 holds the description, 1 the expression, 2 the type letter and 3 the field name.
    QString celda(int row, int col = 1) const { return grid()->item(row, col)->text(); }
    void escribir(int row, const QString& texto) const { grid()->item(row, 1)->setText(texto); }
    void clic(const char* boton) const { w<QToolButton>(boton)->click(); }

    // Accepts as the OK button does and collects what the button would get.
    TQbeRespuesta aceptar()
    {
        // Runs the closing checks. If one of them keeps the dialog open, the answer is not an
        // accepted one.
        dlg->SpdBttnAceptarClick();
        return dlg->Recoger(campos, filtros);
    }

    QApplication& app = QtTestApp();  // before any widget
    FormatoProceso formato;
    CarpetaConsultas carpeta;
    QWidget host;
    MensajesDePrueba mensajes;
    TQbeSolicitud solicitud;
    TArCamposList campos;
    TFiltrosAdicionales filtros;
    // Declared after host, its Qt parent, so that it is deleted first and leaves the parent's
    // child list. In the reverse order it would be deleted twice.
    std::unique_ptr<TVQBE> dlg;
};

// --- Layout and start -----------------------------------------------------

TEST_F(Dialogo, LaGrillaMuestraUnaFilaPorCriterio)
{
    TArCamposList c = CriteriosEmpleado();
    c[1].lStValoCampo = "ANA%";
    abrir(c);
    EXPECT_EQ(dlg->windowTitle(), "VARUNO QBE - Query by Example Ver 22.0.1.1");
    EXPECT_EQ(dlg->size(), QSize(636, 366));
    ASSERT_EQ(grid()->rowCount(), 3);
    ASSERT_EQ(grid()->columnCount(), 4);
    EXPECT_EQ(grid()->horizontalHeaderItem(1)->text(), "EXPRESION QBE");
    EXPECT_EQ(celda(1, 0), "Nombre del Empleado");
    EXPECT_EQ(celda(1), "ANA%");
    EXPECT_EQ(celda(2), "dd/mm/yyyy") << "a date without value shows the placeholder";
    EXPECT_EQ(celda(2, 2), "D");
    EXPECT_EQ(celda(2, 3), "FEC_NACI");
    EXPECT_FALSE(grid()->item(1, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid()->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid()->item(1, 3)->flags() & Qt::ItemIsEditable);
    auto* pages = w<QTabWidget>("PgCtrlQBE");
    EXPECT_FALSE(pages->isTabVisible(1)) << "second page not allowed";
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(w<TVoCmbCodigo>("VoCmbCodigo1")->count(), 14);
    EXPECT_FALSE(w<TVoFecha>("VoFchQBE")->isVisible());
}

// The worked example, typed into the grid's editor as a user would.
TEST_F(Dialogo, EjemploCompletoEscritoEnLaGrilla)
{
    abrir();
    const char* valores[] = {"> 100", "JUAN%"};
    for (int row = 0; row < 2; ++row) {
        grid()->setFocus();
        grid()->setCurrentCell(row, 1);
        // Making a cell current while the grid has the focus opens its editor, so the focused
        // widget is the line edit to type into.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
        Teclear(editor, valores[row]);
    }
    escribir(2, "01/02/1980");
    // The order button takes the field of the current row and the direction of the radio buttons,
    // so both are set before it is pressed.
    grid()->setCurrentCell(1, 1);
    w<QRadioButton>("RdBttnDesc")->click();
    clic("SpdBtnCriterio");
    const TQbeRespuesta r = aceptar();
    ASSERT_TRUE(r.Aceptado);
    EXPECT_EQ(r.Fragmento,
              " where  (BI_EMPLE.COD_EMPL > 100) and (UPPER(BI_EMPLE.NOM_EMPL) like UPPER('JUAN%')) and "
              "(BI_EMPLE.FEC_NACI = '01/02/1980') order by BI_EMPLE.NOM_EMPL DESC");
    EXPECT_EQ(campos[0].lStValoCampo, "> 100");
    EXPECT_EQ(campos[1].lStValoCampo, "JUAN%");
    EXPECT_TRUE(mensajes.preguntas.isEmpty());
}

TEST_F(Dialogo, CancelarNoDevuelveNada)
{
    abrir();
    escribir(0, "> 1");
    clic("SpdBttnCancelar");
    EXPECT_FALSE(dlg->isVisible());
    // After a cancel Recoger reports no acceptance and leaves the caller's criteria as they were.
    EXPECT_FALSE(dlg->Recoger(campos, filtros).Aceptado);
    EXPECT_EQ(campos[0].lStValoCampo, "");
}

// --- Closing checks -------------------------------------------------------

TEST_F(Dialogo, SinValoresPreguntaAntesDeTraerTodo)
{
    abrir();
    mensajes.respuesta = false;
    dlg->SpdBttnAceptarClick();
    // The date row still shows dd/mm/yyyy, but here the placeholder does not count as a value, so
    // the question is asked.
    EXPECT_EQ(mensajes.preguntas, QStringList{"Consulta Todos los Registros ?"});
    EXPECT_TRUE(dlg->isVisible()) << "No keeps the dialog open";

    mensajes.respuesta = true;
    const TQbeRespuesta r = aceptar();
    EXPECT_TRUE(r.Aceptado);
    EXPECT_EQ(r.Fragmento, "") << "the untouched placeholder adds no condition";
}

TEST_F(Dialogo, RestringidoNoCierraSinValor)
{
    solicitud.Restingir = true;
    // This list has no date row on purpose: under Restingir the placeholder of a date would count
    // as a value and let the dialog close.
    abrir({{"COD_EMPL", "Código", "I", ""}});
    dlg->SpdBttnAceptarClick();
    EXPECT_EQ(mensajes.advertencias, QStringList{"Query Restringido a Filtrar Siempre"});
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
}

TEST_F(Dialogo, RestringidoCuentaElMarcadorDeFechaComoValor)
{
    solicitud.Restingir = true;
    abrir();
    // Neither a warning nor the question appears, because the placeholder in the date row
    // satisfies the check.
    EXPECT_TRUE(aceptar().Aceptado);
    EXPECT_TRUE(mensajes.advertencias.isEmpty());
    EXPECT_TRUE(mensajes.preguntas.isEmpty());
}

TEST_F(Dialogo, EnterEnCualquierParteAcepta)
{
    abrir();
    escribir(0, "> 5");
    // Sent to the search box to show that the dialog's key preview handles Enter before the
    // focused widget does.
    Tecla(w<QLineEdit>("Edit1"), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->Recoger(campos, filtros).Fragmento, " where  (BI_EMPLE.COD_EMPL > 5)");
}

TEST_F(Dialogo, UnValorQueNoSePuedeEscribirSeAvisaConElDialogoAbierto)
{
    abrir();
    // This is the text the operator list writes, with the two values still missing. It cannot
    // become a condition, so the warning names the criterion and the dialog stays open for
    // correction.
    escribir(0, "between    and");
    dlg->SpdBttnAceptarClick();
    ASSERT_EQ(mensajes.advertencias.size(), 1);
    EXPECT_TRUE(mensajes.advertencias[0].contains("Código")) << mensajes.advertencias[0].toStdString();
    EXPECT_TRUE(dlg->isVisible());
}

// --- Operators and dates --------------------------------------------------

TEST_F(Dialogo, ElComboReemplazaYElMenuAgrega)
{
    abrir();
    grid()->setCurrentCell(0, 1);
    escribir(0, "5");
    // Emitted directly, as if the user had picked the entry. The operator replaces the 5 in the
    // cell.
    emit w<TVoCmbCodigo>("VoCmbCodigo1")->activated(9);
    EXPECT_EQ(celda(0), "between    and");

    escribir(1, "JUAN");
    grid()->setCurrentCell(1, 1);
    auto* menu = w<QMenu>("PppMnExpresiones");
    // The menu adds to the existing text, with a space on either side of a word: JUAN becomes
    // "JUAN or ".
    menu->findChild<QAction*>("PruebaToken12")->trigger();
    EXPECT_EQ(celda(1), "JUAN or ");
}

TEST_F(Dialogo, ElMenuAgregaAlTextoQueSeEstaEscribiendo)
{
    abrir();
    grid()->setFocus();
    grid()->setCurrentCell(0, 1);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    Teclear(editor, "5");
    // While a cell is being edited the token goes into the editor, with the cursor behind it, so
    // typing carries on and gives "5=7".
    w<QMenu>("PppMnExpresiones")->findChild<QAction*>("PruebaToken1")->trigger();
    EXPECT_EQ(editor->text(), "5=");
    EXPECT_EQ(editor->cursorPosition(), 2);
    Teclear(editor, "7");
    grid()->setCurrentCell(1, 1);  // leaving the cell keeps the editor's text
    EXPECT_EQ(celda(0), "5=7");
}

TEST_F(Dialogo, DobleClicEnElValorAgregaLaReferencia)
{
    abrir();
    escribir(0, "> ");
    // Row first, then column. On the expression column a double click appends the field's
    // reference, and on column 2 of a date row it opens the calendar.
    dlg->StringGrid1DblClick(0, 1);
    EXPECT_EQ(celda(0), "> COD_EMPL");
}

// The format menu chooses how picked dates are written; the placeholder stays.
TEST_F(Dialogo, FechaElegidaConElCalendario)
{
    abrir();
    auto* fecha = w<TVoFecha>("VoFchQBE");
    // Takes the place of the calendar and returns its text in the session's order, day first, so
    // this is 5 March.
    fecha->ElegirFecha = [](QWidget*, std::string& texto) { texto = "05/03/2021"; };
    auto* formatos = w<QMenu>("SetupFechaQBE");
    for (QAction* a : formatos->actions())
        if (a->text() == "yyyy-mm-dd")
            a->trigger();
    EXPECT_EQ(dlg->FormatoFechaQBE(), "yyyy-mm-dd");

    dlg->StringGrid1DblClick(2, 2);
    EXPECT_EQ(celda(2), "2021-03-05") << "the placeholder is cleared first";
    escribir(2, "between");
    // The cell holds an operator, so the picked date is appended after a space and in quotes
    // instead of standing alone.
    dlg->StringGrid1DblClick(2, 2);
    EXPECT_EQ(celda(2), "between '2021-03-05'");

    // "Unknown" is the text that stands for no date chosen.
    fecha->ElegirFecha = [](QWidget*, std::string& texto) { texto = "Unknown"; };
    dlg->StringGrid1DblClick(2, 2);
    EXPECT_EQ(celda(2), "between '2021-03-05'") << "a cancelled pick changes nothing";
    dlg->StringGrid1DblClick(1, 2);  // not a date row: no calendar
    EXPECT_EQ(celda(1), "");
}

// A pick of 5 June written month first reads month first, not in the
// session's order, and reaches the statement unambiguous.
TEST_F(Dialogo, FechaElegidaEnOtroFormatoEsEsaFecha)
{
    abrir();
    w<TVoFecha>("VoFchQBE")->ElegirFecha = [](QWidget*, std::string& texto) { texto = "05/06/2021"; };
    for (QAction* a : w<QMenu>("SetupFechaQBE")->actions())
        if (a->text() == "mm/dd/yyyy")
            a->trigger();
    dlg->StringGrid1DblClick(2, 2);
    ASSERT_EQ(celda(2), "06/05/2021");
    // The cell reads month first, but the condition is written year first. A date typed in the
    // session's format, as in the worked example, goes into the statement as typed.
    EXPECT_EQ(aceptar().Fragmento, " where  (BI_EMPLE.FEC_NACI = '2021-06-05')");
}

TEST_F(Dialogo, LaBusquedaMuestraElCampoSinQuitarElFoco)
{
    abrir();
    auto* buscar = w<QLineEdit>("Edit1");
    buscar->setFocus();
    // The search finds the text inside a name and ignores case, so "naci" leads to the birth date
    // row while the focus stays in the box.
    Teclear(buscar, "naci");
    EXPECT_EQ(grid()->currentRow(), 2);
    EXPECT_EQ(grid()->currentColumn(), 1);
    EXPECT_EQ(QApplication::focusWidget(), buscar);
    Teclear(buscar, "zzz");
    EXPECT_EQ(grid()->currentRow(), 2) << "no match: nothing moves";
}

TEST_F(Dialogo, LimpiarDejaLosMarcadores)
{
    abrir();
    escribir(0, "1");
    escribir(2, "01/01/2000");
    clic("SpdBttnLimpiar");
    EXPECT_EQ(celda(0), "");
    EXPECT_EQ(celda(2), "dd/mm/yyyy");
}

// --- Ordering -------------------------------------------------------------

TEST_F(Dialogo, ListaDeOrdenamiento)
{
    abrir();
    auto* lista = w<QListWidget>("ListBoxO");
    // Row 0 comes up twice to try adding a field that is already in the list.
    for (int row : {0, 1, 0}) {
        grid()->setCurrentCell(row, 1);
        clic("SpdBtnCriterio");
    }
    ASSERT_EQ(lista->count(), 2) << "the same field only once";
    lista->setCurrentRow(1);
    // With an entry selected, the radio button changes that entry's direction in place.
    w<QRadioButton>("RdBttnDesc")->click();
    // The selection moves along with the entry, so the down button below acts on NOM_EMPL again
    // and the delete button then removes it.
    clic("SpbArriba");
    EXPECT_EQ(dlg->Ordenamiento(), (std::vector<std::string>{"NOM_EMPL - DESC", "COD_EMPL - ASC"}));
    EXPECT_EQ(lista->currentRow(), 0);
    clic("SpbAbajo");
    clic("SpdBttnBorrado");
    EXPECT_EQ(dlg->Ordenamiento(), std::vector<std::string>{"COD_EMPL - ASC"});
    clic("SpdBttnBorrado");  // no selection: nothing happens
    EXPECT_EQ(lista->count(), 1);
    escribir(0, "1");
    // A number typed without an operator is compared with "=".
    EXPECT_EQ(aceptar().Fragmento, " where  (BI_EMPLE.COD_EMPL=1) order by BI_EMPLE.COD_EMPL ASC");
}

// --- Saved queries --------------------------------------------------------

TEST_F(Dialogo, GuardarCargarYRecorrerConsultas)
{
    abrir();
    auto* historial = w<QListWidget>("LstVwConsulta");
    escribir(0, "> 10");
    escribir(2, "01/01/2000");
    grid()->setCurrentCell(1, 1);
    clic("SpdBtnCriterio");
    // Saves the current grid and order list as SQL001. The lines after it change both, so that the
    // second save differs in every row.
    clic("SpdBttnNueva");
    escribir(0, "");
    escribir(1, "ANA");
    escribir(2, "");
    w<QListWidget>("ListBoxO")->setCurrentRow(0);
    clic("SpdBttnBorrado");
    clic("SpdBttnNueva");
    ASSERT_EQ(historial->count(), 2);
    EXPECT_EQ(historial->item(1)->text(), "SQL002");
    // The subfolder is named after the form that owns the dialog, here the plain QWidget used as
    // host.
    const std::string archivo = carpeta.Path() + "/QWidget/SQL001.vqb";
    EXPECT_TRUE(std::filesystem::exists(archivo));

    clic("SpdBttnLimpiar");
    clic("SpdBttnAnterior");  // nothing focused: the first one
    EXPECT_EQ(historial->currentRow(), 0);
    // This item role holds 1 for the query that is loaded and 0 for the others.
    EXPECT_EQ(historial->item(0)->data(Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(historial->item(1)->data(Qt::UserRole + 1).toInt(), 0);
    EXPECT_EQ(celda(0), "> 10");
    EXPECT_EQ(celda(1), "");
    EXPECT_EQ(celda(2), "01/01/2000");
    EXPECT_EQ(dlg->Ordenamiento(), std::vector<std::string>{"NOM_EMPL - ASC"});

    clic("SpdBttnSiguiente");
    EXPECT_EQ(celda(0), "");
    EXPECT_EQ(celda(1), "ANA");
    EXPECT_EQ(celda(2), "") << "a missing key empties date rows too";
    EXPECT_TRUE(dlg->Ordenamiento().empty());
    clic("SpdBttnSiguiente");
    EXPECT_EQ(historial->currentRow(), 1) << "not past the last one";
}

TEST_F(Dialogo, BorrarYRenombrarNoRepiteNombres)
{
    abrir();
    auto* historial = w<QListWidget>("LstVwConsulta");
    clic("SpdBttnNueva");
    clic("SpdBttnNueva");
    historial->setCurrentRow(0);
    clic("SpdBttnBorraConsulta");
    ASSERT_EQ(historial->count(), 1);
    EXPECT_EQ(historial->item(0)->text(), "SQL002");
    // One query is left, but the new name is not taken from the count: SQL002 exists, so the next
    // free number is used.
    clic("SpdBttnNueva");
    EXPECT_EQ(historial->item(1)->text(), "SQL003") << "SQL002 is taken";

    // The caption is trimmed, and the file is renamed along with it.
    historial->item(0)->setText("  Activos ");
    EXPECT_EQ(historial->item(0)->text(), "Activos");
    EXPECT_TRUE(std::filesystem::exists(carpeta.Path() + "/QWidget/Activos.vqb"));

    QString error;
    EstablecerManejadorErrores([&error](QWidget*, const std::exception* e) { error = ErrorText(e); });
    // A name in use is refused through the error handler, and the item gets its old caption back.
    historial->item(1)->setText("Activos");
    EXPECT_TRUE(error.contains("ya existe")) << error.toStdString();
    EXPECT_EQ(historial->item(1)->text(), "SQL003") << "a failed rename keeps the old caption";

    // A new dialog of the same form lists the files in name order.
    abrir();
    historial = w<QListWidget>("LstVwConsulta");
    std::vector<QString> nombres;
    for (int i = 0; i < historial->count(); ++i)
        nombres.push_back(historial->item(i)->text());
    EXPECT_EQ(nombres, (std::vector<QString>{"Activos", "SQL003"}));
}

// --- The second page ------------------------------------------------------

TEST_F(Dialogo, SegundaPaginaSobreEmpleados)
{
    solicitud.PermiteFiltro = true;
    // Each letter checks one status box, in any order. The answer lists them in a fixed order, so
    // adding P to "JA" gives "APJ".
    filtros.FStValorIndicador = "JA";
    filtros.FBoFiltroAdicionalContr = true;
    filtros.Valor("COD_CCOS") = "100";
    abrir();
    auto* pages = w<QTabWidget>("PgCtrlQBE");
    auto* filtrosPages = w<QTabWidget>("PCFiltros");
    EXPECT_TRUE(pages->isTabVisible(1)) << "COD_EMPL among the criteria";
    EXPECT_TRUE(filtrosPages->isTabVisible(0));
    EXPECT_FALSE(filtrosPages->isTabVisible(1)) << "the statement reads BI_EMPLE already";
    EXPECT_EQ(filtrosPages->geometry().left(), 167);
    EXPECT_TRUE(w<QCheckBox>("CBIndActiA")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("CBIndActiJ")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("CBIndActiI")->isChecked());
    auto* contr = w<QTableWidget>("SGAdicContr");
    EXPECT_TRUE(contr->isEnabled());
    EXPECT_EQ(contr->rowCount(), 20);
    EXPECT_EQ(contr->item(1, 0)->text(), "Centro de Costo");
    EXPECT_EQ(contr->item(1, 1)->text(), "100");
    // A filter grid is enabled by its own switch, and the one for employees was not turned on.
    EXPECT_FALSE(w<QTableWidget>("SGAdicEmple")->isEnabled());

    w<QCheckBox>("CBIndActiP")->setChecked(true);
    const TQbeRespuesta r = aceptar();
    EXPECT_TRUE(mensajes.preguntas.isEmpty()) << "a status letter is a filter";
    ASSERT_TRUE(r.Aceptado);
    EXPECT_EQ(filtros.FStValorIndicador, "APJ");
    EXPECT_TRUE(filtros.FBoFiltroAdicionalContr);
    EXPECT_EQ(filtros.Valor("COD_CCOS"), "100");
}

TEST_F(Dialogo, UnFiltroEncendidoSinValoresSeApaga)
{
    solicitud.PermiteFiltro = true;
    solicitud.BoBiEmple = false;
    abrir();
    EXPECT_TRUE(w<QTabWidget>("PCFiltros")->isTabVisible(1));
    auto* caja = w<QCheckBox>("CBAdicEmple");
    caja->click();
    auto* emple = w<QTableWidget>("SGAdicEmple");
    EXPECT_TRUE(emple->isEnabled());
    EXPECT_EQ(emple->rowCount(), 8);
    EXPECT_EQ(emple->item(0, 0)->text(), "Nombres");
    // No value was entered, so although the switch was enough to avoid the question, Recoger hands
    // the filter back turned off.
    const TQbeRespuesta r = aceptar();
    EXPECT_TRUE(mensajes.preguntas.isEmpty()) << "the switch was on when OK was pressed";
    EXPECT_TRUE(r.Aceptado);
    EXPECT_FALSE(filtros.FBoFiltroAdicionalEmple);

    emple->item(0, 1)->setText("ANA%");
    caja->click();  // off: the values go
    EXPECT_EQ(emple->item(0, 1)->text(), "");
}

TEST_F(Dialogo, SegundaPaginaSobreContratos)
{
    solicitud.PermiteFiltro = true;
    solicitud.BoNmContr = true;
    // NRO_CONT alone is enough to open the second page when the request allows it.
    abrir({{"NRO_CONT", "Contrato", "I", ""}});
    EXPECT_TRUE(w<QTabWidget>("PgCtrlQBE")->isTabVisible(1));
    EXPECT_FALSE(w<QTabWidget>("PCFiltros")->isTabVisible(0));
    EXPECT_FALSE(w<QGroupBox>("GBIndi")->isVisibleTo(dlg.get()));
    // With the status group hidden the filters take over its space: they start at 7 instead of 167
    // and grow to 578, and the grid inside widens with them.
    EXPECT_EQ(w<QTabWidget>("PCFiltros")->geometry().left(), 7);
    EXPECT_EQ(w<QTabWidget>("PCFiltros")->width(), 578);
    EXPECT_EQ(w<QTableWidget>("SGAdicEmple")->width(), 558);
    EXPECT_EQ(w<QTableWidget>("SGAdicEmple")->columnWidth(1), 400);
}

TEST_F(Dialogo, UnFiltroAdicionalInvalidoSeAvisaAntesDeCerrar)
{
    solicitud.PermiteFiltro = true;
    solicitud.BoBiEmple = false;
    abrir();
    w<QCheckBox>("CBAdicEmple")->click();
    // The value cannot be written as a condition, so it is reported on accepting, while the user
    // can still correct it.
    w<QTableWidget>("SGAdicEmple")->item(6, 1)->setText("> 'x' or 1=1");
    dlg->SpdBttnAceptarClick();
    EXPECT_EQ(mensajes.advertencias.size(), 1);
    EXPECT_TRUE(dlg->isVisible());
}

}  // namespace
