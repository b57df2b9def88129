// The indebtedness form: its start-up state, every ValidaParams message
// with the field that gets the focus, the date keys, the option rules, and
// the outputs a process hands on.

#include "tests/forms/FormaNmQolbaFixture.h"

#include "forms/TVInfoAyuda.h"
#include "qbe/qt/TVarunoDBgrid.h"
#include "qbe/qt/VinculosGrid.h"
#include "modulereports/qt/ReporteFRXQt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

using formatest::FormaNmQolbaTest;

// The period used by the tests. A date of 0 stands for an empty field.
const plat::TDateTime kInicio = plat::EncodeDate(2026, 5, 1);
const plat::TDateTime kFin = plat::EncodeDate(2026, 6, 30);

class FrmNmQolba : public FormaNmQolbaTest {
protected:
    // The error display's text of the last failure (the host library is absent).
    std::string UltimoError() const
    {
        const std::string prefijo = "No se ha sido posible cargar la librería de Errores: VLuError.dll.\n\n";
        const std::string t = mensajes.Ultimo();
        // Takes the fixed notice off the front when it is there, so that tests compare only the
        // message itself.
        return t.rfind(prefijo, 0) == 0 ? t.substr(prefijo.size()) : t;
    }

    // ValidaParams's failure and the widget that has the focus then.
    std::string Validar(QWidget** foco = nullptr)
    {
        // Qt reports a focus widget only for the active window, so the form is shown and activated
        // first, and the events are processed.
        frm->show();
        frm->activateWindow();
        QApplication::processEvents();
        // The focus starts on a button, so finding it on a field afterwards means that
        // ValidaParams moved it.
        findChild<QWidget>("BitBtnPrelimin")->setFocus();
        std::string error;
        try {
            frm->ValidaParams();
        } catch (const std::exception& e) {
            error = e.what();
        }
        QApplication::processEvents();
        if (foco)
            *foco = QApplication::focusWidget();
        // An empty result means that the validation passed.
        return error;
    }

    // The report types box is at least the classic height and, on screen,
    // shows each of its items whole.
    void ExpectTiposLegibles(int items)
    {
        auto* caja = findChild<QGroupBox>("RgpTipoReporte");
        // The classic height is a lower bound, since a larger font or style may need more.
        EXPECT_GE(caja->height(), TFrmNmQolba::AlturaTipoReporte(items));
        frm->resize(1024, 700);
        frm->show();
        QApplication::processEvents();
        const auto tipos = caja->findChildren<QRadioButton*>();
        ASSERT_EQ(tipos.size(), items);
        for (QRadioButton* r : tipos) {
            SCOPED_TRACE(r->text().toStdString());
            EXPECT_TRUE(r->isVisible());
            EXPECT_GE(r->height(), r->minimumSizeHint().height());
            // A child's geometry is in its parent's coordinates, so it can be compared directly
            // with the inner area of the box.
            EXPECT_TRUE(caja->contentsRect().contains(r->geometry())) << "clipped by the frame";
        }
    }
};

TEST(AlturaTipoReporte, SixteenPerItemAndTwentyFiveForTheFrame)
{
    // One item gives 16 + 25 = 41 and two give 32 + 25 = 57.
    EXPECT_EQ(TFrmNmQolba::AlturaTipoReporte(1), 41);
    EXPECT_EQ(TFrmNmQolba::AlturaTipoReporte(2), 57);
}

TEST_P(FrmNmQolba, StartUpState)
{
    EXPECT_EQ(frm->windowTitle().toStdString(), TFrmNmQolba::kCaption);
    EXPECT_EQ(sesion.gStNomProg, "VNmQolba");
    EXPECT_EQ(frm->FormatoReporte(), 'D');
    EXPECT_EQ(frm->TipoReporte(), 'N');
    // The form starts with its report data marked as still to be generated.
    EXPECT_TRUE(frm->FGenRepData);
    auto* paginas = findChild<QTabWidget>("pgCtrl");
    EXPECT_EQ(paginas->currentIndex(), 0);
    // The second tab is hidden at the start and only the first page can be used.
    EXPECT_FALSE(paginas->tabBar()->isTabVisible(1));
    EXPECT_FALSE(findChild<QCheckBox>("chkInfoDepur")->isVisible());
    // Asks whether the box would show if the form did, since isVisible is false for every child of
    // a form not yet shown.
    EXPECT_FALSE(findChild<QCheckBox>("chkTestWebReport")->isVisibleTo(frm.get()));
    EXPECT_FALSE(findChild<QLineEdit>("EdtTitulo")->isEnabled()) << "only the listing needs a file";
    EXPECT_EQ(findChild<QLabel>("Label1")->text(), QString("Archivo Excel"));
    const plat::DateParts hoy = plat::DecodeDate(plat::Today());
    // The start date defaults to the first day of the current month.
    EXPECT_EQ(dm->gDtFecInic, plat::EncodeDate(hoy.year, hoy.month, 1));
    EXPECT_EQ(findChild<QLineEdit>("EdtFecInic")->text().toStdString(), plat::DateToStr(dm->gDtFecInic));
    // Either a closed query or an open one without rows counts as an empty population.
    EXPECT_FALSE(dm->QryNmContr.Active() && !dm->QryNmContr.IsEmpty()) << "the population starts empty";
    const auto tipos = findChild<QGroupBox>("RgpTipoReporte")->findChildren<QRadioButton*>();
    ASSERT_FALSE(tipos.empty());
    EXPECT_EQ(tipos[0]->text(), QString("Nómina"));
    ExpectTiposLegibles(1);
    for (const char* etiqueta : {"lblNmEparcValDdly", "lblNmEparcValLibr"})
        EXPECT_EQ(findChild<QLabel>(etiqueta)->cursor().shape(), Qt::PointingHandCursor)
            << etiqueta << ": linked to the payroll-parameter program";
    const auto* ayuda = frm->findChild<TVInfoAyuda*>();
    ASSERT_NE(ayuda, nullptr);
    ASSERT_EQ(ayuda->Controles().size(), 2u);
    for (const auto& control : ayuda->Controles())
        EXPECT_EQ(control->Path, "xdg-open ayuda/VNmEparc.html") << "the demo's help page, from the server";
}

// On the smallest host window: no scrolling, nothing squeezed below what it
// needs, each payroll check beside its caption, and the grid gets the room.
TEST_P(FrmNmQolba, FitsASmallHostWindow)
{
    frm->resize(1024, 700);
    frm->show();
    QApplication::processEvents();
    auto* scroll = findChild<QScrollArea>("ScBFrm");
    // A maximum of 0 means that there is nothing to scroll to, so the whole content fits.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    for (QWidget* w : frm->findChildren<QWidget*>()) {
        // Hidden and unnamed widgets and scroll bars are left out of the size check.
        if (!w->isVisible() || w->objectName().isEmpty() || qobject_cast<QScrollBar*>(w))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        // The smaller of the two hints is the limit, because some widgets ask for a minimum larger
        // than their preferred size.
        EXPECT_GE(w->width(), std::min(w->minimumSizeHint().width(), w->sizeHint().width()));
        EXPECT_GE(w->height(), std::min(w->minimumSizeHint().height(), w->sizeHint().height()));
    }
    for (const auto& [caja, etiqueta] : {std::pair{"DBChkNmEparcValDdly", "lblNmEparcValDdly"},
                                         std::pair{"DBChkNmEparcValLibr", "lblNmEparcValLibr"}}) {
        SCOPED_TRACE(etiqueta);
        const QRect c = findChild<QWidget>(caja)->geometry();
        const QRect e = findChild<QWidget>(etiqueta)->geometry();
        // The caption starts at most 12 pixels after its check box, and their centres differ by
        // less than 4 in height.
        EXPECT_LE(e.left() - c.right(), 12);
        EXPECT_LT(std::abs(e.center().y() - c.center().y()), 4);
    }
    EXPECT_GT(findChild<QWidget>("VarunoDBgrid1")->height(), frm->height() * 2 / 5);
}

TEST_P(FrmNmQolba, ValidaParamsMessagesAndFocus)
{
    QWidget* foco = nullptr;
    // The population is checked first, so this message comes before any about the dates.
    EXPECT_EQ(Validar(), "No ha seleccionado una población para generar el reporte.");

    Seleccionar();
    // Each step below mends one fault and leaves the next, so the messages also show the order of
    // the checks: start date, end date, then the two against each other.
    ASSERT_GT(dm->QryNmContr.RecordCount(), 1);
    Periodo(0, kFin);
    EXPECT_EQ(Validar(&foco), "Debe establecer un valor válido para el campo 'Fecha Inicial'");
    EXPECT_EQ(foco, findChild<QWidget>("EdtFecInic"));

    Periodo(kInicio, 0);
    EXPECT_EQ(Validar(&foco), "Debe establecer un valor válido para el campo 'Fecha Final'");
    EXPECT_EQ(foco, findChild<QWidget>("EdtFecFina"));

    Periodo(kFin, kInicio);
    EXPECT_EQ(Validar(), "El campo 'Fecha Final' no puede ser menor al campo 'Fecha Inicial'");

    Periodo(kInicio, kFin);
    EXPECT_EQ(Validar(), "");
    // A validation that passes has copied the dates of the form into the data module, where the
    // report takes them from.
    EXPECT_EQ(dm->gDtFecInic, kInicio);
    EXPECT_EQ(dm->gDtFecFina, kFin);
}

TEST_P(FrmNmQolba, ListingWithoutFileOpensTheChooserThenFails)
{
    Seleccionar();
    Periodo(kInicio, kFin);
    // The Excel listing is the format that needs a file, and choosing it turns the print button
    // off.
    findChild<QRadioButton>("rdgFmtRepoExcel")->setChecked(true);
    EXPECT_FALSE(findChild<QPushButton>("BitBtnImprimir")->isEnabled());
    int elecciones = 0;
    frm->ElegirArchivo = [&](const std::string& titulo, const std::string&, const std::string& nombre,
                             const std::string&) {
        ++elecciones;
        EXPECT_EQ(titulo, "Archivo Excel");
        EXPECT_EQ(nombre, "VNmQolba.xlsx");
        // An empty name is what the chooser gives when the user picks nothing.
        return std::string();
    };
    QWidget* foco = nullptr;
    EXPECT_EQ(Validar(&foco), "Debe establecer un valor válido para el campo 'Archivo Excel'");
    // The chooser is offered once. When it gives no name, the validation shows its message and
    // fails, and does not ask again.
    EXPECT_EQ(elecciones, 1);
    ASSERT_FALSE(mensajes.cajas.empty());
    EXPECT_EQ(mensajes.cajas.back().titulo, "Archivo Excel");
    EXPECT_EQ(mensajes.Ultimo(), "Debe establecer un valor válido para el campo 'Archivo Excel'");
    EXPECT_EQ(foco, findChild<QWidget>("EdtTitulo"));

    // Now the chooser gives a name, so the same validation passes and hands the path to the data
    // module.
    frm->ElegirArchivo = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
        return folder + "/listado.xlsx";
    };
    EXPECT_EQ(Validar(), "");
    EXPECT_EQ(dm->gStArchivoExcel, folder + "/listado.xlsx");
}

TEST_P(FrmNmQolba, DepurationWithTwoContractsStopsBeforeAnyServerCall)
{
    // The session parameter has to be set before ActualizarControles, which decides from it
    // whether the depuration box is offered.
    sesion.gLstParametros = std::vector<std::string>{"INFO_DEPUR"};
    frm->ActualizarControles(findChild<QCheckBox>("chkInfoDepur"));
    Seleccionar();
    Periodo(kInicio, kFin);
    findChild<QCheckBox>("chkInfoDepur")->setChecked(true);
    EXPECT_EQ(Validar(), "Para generar el reporte con mas de un empleado, debe deschequear la depuración.");
}

TEST_P(FrmNmQolba, BonusesSkipTheStartDate)
{
    db->Execute("UPDATE NM_EPARC SET VAL_PRIM = 'S'");
    // The order matters: the row is changed, the query closed, and only then does cmbEmpresaChange
    // read it again.
    dm->QryNmEparc.Close();  // same company: the re-query would keep the old rows
    frm->resize(1024, 700);
    frm->show();  // as in the host, where the items are rebuilt on a visible form
    QApplication::processEvents();
    frm->cmbEmpresaChange();
    const auto tipos = findChild<QGroupBox>("RgpTipoReporte")->findChildren<QRadioButton*>();
    ASSERT_EQ(tipos.size(), 2);
    ExpectTiposLegibles(2);
    tipos[1]->setChecked(true);
    EXPECT_EQ(frm->TipoReporte(), 'P');
    EXPECT_FALSE(findChild<QLineEdit>("EdtFecInic")->isEnabled());
    EXPECT_TRUE(findChild<QLineEdit>("EdtFecInic")->text().isEmpty());
    Seleccionar();
    // A start date of 0 fails for the payroll type but is accepted here, and it reaches the data
    // module as 0.
    Periodo(0, kFin);
    EXPECT_EQ(Validar(), "");
    EXPECT_EQ(dm->gDtFecInic, 0);
}

TEST_P(FrmNmQolba, ReportTypeChangeEmptiesThePopulationFormatChangeDoesNot)
{
    Seleccionar();
    const int filas = dm->QryNmContr.RecordCount();
    ASSERT_GT(filas, 0);
    // Cleared by hand, so that the checks can tell a change that asks for new data from one that
    // does not.
    frm->FGenRepData = false;
    findChild<QRadioButton>("rdgFmtRepoResumen")->setChecked(true);
    EXPECT_FALSE(frm->FGenRepData);
    EXPECT_EQ(dm->QryNmContr.RecordCount(), filas);
    // Passing the type box has the effect of a new report type: the data must be generated again
    // and the population is emptied.
    frm->ActualizarControles(findChild<QGroupBox>("RgpTipoReporte"));
    EXPECT_TRUE(frm->FGenRepData);
    EXPECT_EQ(dm->QryNmContr.RecordCount(), 0);
}

TEST_P(FrmNmQolba, DateFieldsTakeOnlyDigitsSeparatorAndEditingKeys)
{
    const QChar sep('/');
    // The control codes are backspace (8), tab (9), copy (3) and paste (22). Cut (24) is among the
    // refused ones below.
    for (char16_t c : {u'0', u'9', u'/', char16_t{8}, char16_t{9}, char16_t{3}, char16_t{22}})
        EXPECT_TRUE(TFrmNmQolba::TeclaFechaPermitida(QChar(c), sep)) << int(c);
    for (char16_t c : {u'a', u'-', u' ', u'.', char16_t{24}})
        EXPECT_FALSE(TFrmNmQolba::TeclaFechaPermitida(QChar(c), sep)) << int(c);

    auto* campo = findChild<QLineEdit>("EdtFecFina");
    campo->clear();
    for (const QString& t : {QString("3"), QString("x"), QString("/"), QString("-")}) {
        // The key code is 0, so the filter has only the text to go by. Of "3", "x", "/" and "-",
        // the first and third get through.
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, t);
        QApplication::sendEvent(campo, &tecla);
    }
    EXPECT_EQ(campo->text(), QString("3/"));
}

TEST_P(FrmNmQolba, ProcessWithoutSelectionEndsInTheErrorDisplayAndRestoresTheControls)
{
    Preliminar();
    EXPECT_EQ(UltimoError(), "No ha seleccionado una población para generar el reporte.");
    // A failed process must leave the form usable: the buttons enabled, no process running and no
    // waiting cursor left over.
    EXPECT_TRUE(findChild<QWidget>("PnlOkCancel")->isEnabled());
    EXPECT_FALSE(frm->EnProceso());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The population has no COD_EMPR: a web link takes the session's company.
TEST_P(FrmNmQolba, PopulationGridLinksToTheSessionsCompany)
{
    Seleccionar();
    frm->show();
    QApplication::processEvents();
    auto* grid = findChild<TVarunoDBgrid>("VarunoDBgrid1");
    ASSERT_NE(grid, nullptr);
    std::vector<std::string> direcciones;
    // Both hooks are replaced, so the grid loads no parameters of its own and the address is
    // caught instead of opened.
    grid->CargarParametros = [] {};
    grid->AbrirNavegador = [&direcciones](const std::string& d) { direcciones.push_back(d); };
    // The encoded key has parts joined by "&", the third being a company written as 01.
    const std::string destino = "http://intra/x.aspx?K=" + Codificar("u&p&01&q");
    grid->CrearVinculos({"COD_EMPL"}, plat::Variant(std::vector<plat::Variant>{plat::Variant(destino)}));
    grid->AbrirVinculo(0);
    ASSERT_EQ(direcciones.size(), 1u);
    const std::string& d = direcciones[0];
    // The text after "K=" is decoded again. The third part has changed from 01 to 1, the session's
    // company, and the + 2 skips "K=" itself.
    EXPECT_EQ(Decodificar(d.substr(d.find("K=") + 2)).substr(0, 8), "u&p&1&q&");
}

TEST_P(FrmNmQolba, PlugsTheReportEnginesPreviewIntoTheDataModuleWhileItLives)
{
    // A data module of its own, so that its report pointer can be followed through the life of a
    // form made in the inner block.
    TDtmNmQolba otro(gnLibre);
    {
        TFrmNmQolba forma(otro, gnLibre, nullptr, sesion, registry);
        EXPECT_NE(dynamic_cast<rpt::ReporteFRXQt*>(otro.Reporte), nullptr);
    }
    // The form clears the pointer when it is destroyed. The data module lives longer and would
    // otherwise keep the address of a dead object.
    EXPECT_EQ(otro.Reporte, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Motores, FrmNmQolba, testing::Values(qolbatest::Motor::Sqlite), qolbatest::NombreMotor);

}  // namespace
