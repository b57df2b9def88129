// Language definitions applied to a Qt form: captions, hints, items with
// the kept current index, tab pages, actions, field labels and the labels
// bound to fields, and the label dictionary of registered controls.

#include "services/qt/TVLngDefiQt.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"
#include "qbe/qt/TDataSource.h"
#include "tests/reportqt/QtTestApp.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Originals differ from the form's texts in case and outer spaces on purpose: " título del reporte
// " must match "Título del reporte" and NÓMINA must match "Nómina", accented letter included.
// Translations are trimmed as well, so the label ends as "Report title". The three sections are
// separate dictionaries: plain texts, field names and label names.
const char* const kTraducciones = R"({
  "texto": {"traducciones": [
    {"original": " título del reporte ", "traducido": " Report title "},
    {"original": "Ayuda del título", "traducido": "Title help"},
    {"original": "&Preliminar", "traducido": "&Preview"},
    {"original": "Opciones", "traducido": "Options"},
    {"original": "NÓMINA", "traducido": "Payroll"},
    {"original": "Ambos", "traducido": "Both"},
    {"original": "General", "traducido": "Main"},
    {"original": "Exportar", "traducido": "Export"},
    {"original": "Detalle", "traducido": "Detail"},
    {"original": "Salario", "traducido": "Salary"}]},
  "campo": {"traducciones": [{"original": "COD_EMPL", "traducido": "Employee"}]},
  "etiqueta": {"traducciones": [
    {"original": "etqTitulo", "traducido": "Heading"},
    {"original": "TIPO_NOMINA", "traducido": "Payroll run"},
    {"original": "TIPO_PRIMA", "traducido": "Bonus run"}]}})";

// Has no plain texts, so any change on the form must come through a registered control. The
// "Opciones" entry equals the group box's caption and is there to show that a caption is not
// looked up among label names.
const char* const kSoloEtiquetas = R"({"etiqueta": {"traducciones": [
    {"original": "etqTitulo", "traducido": "Heading"},
    {"original": "Opciones", "traducido": "Not a label name"},
    {"original": "TIPO_NOMINA", "traducido": "Payroll run"},
    {"original": "TIPO_PRIMA", "traducido": "Bonus run"}]}})";

class TVLngDefiQtTest : public testing::Test {
protected:
    TVLngDefiQtTest()
    {
        titulo->setObjectName("lblTitulo");
        titulo->setToolTip("Ayuda del título");
        tipo->addItems({"Nómina", "Primas", "Ambos"});
        // Neither this index nor the list's row 1 is the first one, so a translation that rebuilds
        // the items and resets the selection is noticed.
        tipo->setCurrentIndex(2);
        lista->addItems({"Ambos", "Otro"});
        lista->setCurrentRow(1);
        // addTab hands the page to the tab widget, which deletes it.
        paginas->addTab(new QWidget, "General");
        paginas->addTab(new QWidget, "Detalle");
        accion->setObjectName("actExportar");
        // A string list held in a dynamic property of a plain QObject, to show that translation
        // also reaches objects that are not widgets.
        titulos->setProperty("Titulos", QStringList{"Nómina", "Detalle"});

        // COD_EMPL gets no display label, so only its field name can find a translation; SAL_BASI
        // is found through its label "Salario".
        ds.AddField("COD_EMPL", plat::ftInteger);
        ds.AddField("SAL_BASI", plat::ftFloat).SetDisplayLabel("Salario");
        ds.CreateDataSet();
        fuente->SetDataSet(&ds);
        // Spaces and lower case are deliberate: the name must still resolve to COD_EMPL.
        editor->setProperty("DataField", " cod_empl ");
        // The buddy is the label's only link to the field: label to editor, editor to DataField,
        // DataField to COD_EMPL. Its own text "Código" has no entry in the set.
        ligada->setBuddy(editor);
    }
    // Runs before any member is destroyed, so the source lets go of the data set while both still
    // exist.
    ~TVLngDefiQtTest() override { fuente->SetDataSet(nullptr); }

    // Must stay the first member: members are built in declaration order, and Qt needs its
    // QApplication before any widget is created.
    QApplication& app = QtTestApp();
    plat::TClientDataSet ds;
    // Owns the widgets and objects below, which take it as parent, so none is deleted by hand.
    // Declared after ds, it is destroyed before it.
    QWidget form;
    QLabel* titulo = new QLabel("Título del reporte", &form);
    QPushButton* boton = new QPushButton("&Preliminar", &form);
    QGroupBox* grupo = new QGroupBox("Opciones", &form);
    QComboBox* tipo = new QComboBox(&form);
    QListWidget* lista = new QListWidget(&form);
    QTabWidget* paginas = new QTabWidget(&form);
    QAction* accion = new QAction("Exportar", &form);
    QObject* titulos = new QObject(&form);
    TDataSource* fuente = new TDataSource(&form);
    QLineEdit* editor = new QLineEdit(&form);
    QLabel* ligada = new QLabel("Código", &form);
    TVLngDefiQt lng;
};

TEST_F(TVLngDefiQtTest, PlainTextsTranslateCaptionsHintsAndItemsKeepingTheIndex)
{
    lng.SetJsonText(kTraducciones);
    lng.Translate(form);
    EXPECT_EQ(titulo->text(), "Report title");
    EXPECT_EQ(titulo->toolTip(), "Title help");
    EXPECT_EQ(boton->text(), "&Preview");
    EXPECT_EQ(grupo->title(), "Options");
    EXPECT_EQ(accion->text(), "Export");
    EXPECT_EQ(paginas->tabText(0), "Main");
    EXPECT_EQ(paginas->tabText(1), "Detail");
    EXPECT_EQ(tipo->itemText(0), "Payroll");
    // No entry exists for "Primas", and a text without a translation stays as it was.
    EXPECT_EQ(tipo->itemText(1), "Primas");
    EXPECT_EQ(tipo->itemText(2), "Both");
    EXPECT_EQ(tipo->currentIndex(), 2);
    EXPECT_EQ(lista->item(0)->text(), "Both");
    EXPECT_EQ(lista->currentRow(), 1);
    EXPECT_EQ(titulos->property("Titulos").toStringList(), (QStringList{"Payroll", "Detail"}));
}

// Follows the two routes to a field's label. "Salario" is translated as a plain text and COD_EMPL
// by its name; the bound label then shows the field's translation, "Employee".
TEST_F(TVLngDefiQtTest, FieldsTranslateByLabelAndByNameWithTheirBoundLabels)
{
    lng.SetJsonText(kTraducciones);
    lng.Translate(form);
    EXPECT_EQ(ds.FieldByName("SAL_BASI").DisplayLabel(), "Salary");
    EXPECT_EQ(ds.FieldByName("COD_EMPL").DisplayLabel(), "Employee");
    EXPECT_EQ(ligada->text(), "Employee");
}

TEST_F(TVLngDefiQtTest, LabelDictionaryTranslatesOnlyRegisteredControls)
{
    TVLngGdControlItem& etiqueta = lng.Controles.Add();
    // Set before SetControl, which fills the label from the object name when there is none. The
    // caption becoming "Heading" shows that this label was kept over "lblTitulo", and that its
    // outer spaces do not matter.
    etiqueta.Etiqueta = " etqTitulo ";
    etiqueta.SetControl(titulo);
    TVLngGdControlItem& combo = lng.Controles.Add();
    combo.SetControl(tipo);
    // Label names for the items, matched by position and without regard to case: item 0 becomes
    // "Payroll run" and item 1 "Bonus run". The third item has no name here and keeps "Ambos".
    combo.Strings = {"tipo_nomina", "TIPO_PRIMA"};
    TVLngGdControlItem& inactivo = lng.Controles.Add();
    inactivo.SetControl(boton);
    // The same label name that translates titulo, so only Activo can be what keeps the button's
    // caption unchanged.
    inactivo.Etiqueta = "etqTitulo";
    inactivo.Activo = false;

    lng.SetJsonText(kSoloEtiquetas);
    lng.Translate(form);
    EXPECT_EQ(titulo->text(), "Heading");
    EXPECT_EQ(titulo->toolTip(), "Ayuda del título");  // the label name was used by the caption
    EXPECT_EQ(tipo->itemText(0), "Payroll run");
    EXPECT_EQ(tipo->itemText(1), "Bonus run");
    EXPECT_EQ(tipo->itemText(2), "Ambos");
    EXPECT_EQ(tipo->currentIndex(), 2);
    EXPECT_EQ(boton->text(), "&Preliminar");
    EXPECT_EQ(grupo->title(), "Opciones");
    // Three controls are registered and one is inactive.
    EXPECT_EQ(lng.Controles.CountActivos(), 2);
}

TEST_F(TVLngDefiQtTest, ALaterTranslationSetIsIgnoredAndABadOneRaises)
{
    lng.SetJsonText(R"({"texto": {"traducciones": [{"original": "Opciones", "traducido": "Options"}]}})");
    lng.Translate(form);
    // This set does have an entry for "&Preliminar". The button keeping its caption shows that,
    // once a translation has been done, the first set stays in force.
    lng.SetJsonText(kTraducciones);
    lng.Translate(form);
    EXPECT_EQ(grupo->title(), "Options");
    EXPECT_EQ(boton->text(), "&Preliminar");

    TVLngDefiQt malo;
    // The section is an array where an object with "traducciones" is expected. Setting the text
    // does not raise; the error comes when Translate reads it.
    malo.SetJsonText(R"({"texto": [1]})");
    EXPECT_THROW(malo.Translate(form), plat::Exception);
}

TEST(TVLngGdControlItem, DisplayNameAndLabelFromTheControl)
{
    // No fixture creates the application here, and the QLabel below needs it.
    QtTestApp();
    QLabel control;
    control.setObjectName("lblNombre");
    TVLngGdControlItem item;
    // With no control assigned, the name is built from the index passed in: 3 gives "Control 3".
    EXPECT_EQ(item.DisplayName(3), "Control 3");
    item.SetControl(&control);
    // SetControl copies the object name because the item had no label of its own. DisplayName then
    // shows both names, and only the control's once the label is cleared.
    EXPECT_EQ(item.Etiqueta, "lblNombre");
    EXPECT_EQ(item.DisplayName(3), "lblNombre (lblNombre)");
    item.Etiqueta.clear();
    EXPECT_EQ(item.DisplayName(3), "lblNombre");
}

}  // namespace
