// The plain and the data-aware code combo boxes.

#include "qbe/qt/TDBCmbCodigoBox.h"
#include "qbe/qt/TVoCmbCodigo.h"

#include "qbe/qt/ManejadorErrores.h"
#include "platform/TClientDataSet.h"
#include "tests/reportqt/QtTestApp.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Checks two combo boxes whose items are paired by index with a list of codes. The plain box is
// driven alone, through its item index and code list. The data-aware one is bound through a
// TDataSource to an in-memory dataset, so the field's value selects an item and a picked item is
// written back as its code. The fixture leaves the dataset browsing on its first record, where
// code 1 shows as "Media", and the expectations start from that state.
TEST(VoCmbCodigo, SelectedItemStandsForTheCodeAtTheSameIndex)
{
    QtTestApp();
    TVoCmbCodigo combo;
    combo.SetItems({"Igual a", "Mayor que", "Contiene"});
    combo.setCodigos({"=", ">", "LIKE"});
    combo.SetItemIndex(2);
    EXPECT_EQ(combo.Codigos()[combo.ItemIndex()], "LIKE");
    EXPECT_EQ(combo.CodigoActual(), "LIKE");
    // Minus one means no selection, so the code has to be empty instead of a lookup outside the
    // list.
    combo.SetItemIndex(-1);
    EXPECT_EQ(combo.CodigoActual(), "");
}

TEST(VoCmbCodigo, ItemsPastTheCodesHaveNoCode)
{
    QtTestApp();
    TVoCmbCodigo combo;
    combo.SetItems({"A", "B"});
    combo.setCodigos({"1"});
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.CodigoActual(), "");
}

TEST(VoCmbCodigo, CodigosIsAPropertyTheFormFilesSet)
{
    QtTestApp();
    TVoCmbCodigo combo;
    // setProperty returns true only for a property declared in the class; an undeclared name would
    // be stored as a dynamic property and return false.
    ASSERT_TRUE(combo.setProperty("Codigos", QStringList{"01", "02"}));
    EXPECT_EQ(combo.Codigos(), (QStringList{"01", "02"}));
}

// The notes form's priority combo over a PRI_ALER field.
class DBCmbCodigoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QtTestApp();
        ds.AddField("COD_NOTA", plat::ftInteger);
        ds.AddField("PRI_ALER", plat::ftInteger);
        ds.CreateDataSet();
        // Against the codes 0, 1 and 2, the three records show "Media", no item (7 matches
        // nothing) and "Alta".
        Agregar(1, 1);
        Agregar(2, 7);
        Agregar(3, 0);
        ds.First();
        fuente.SetDataSet(&ds);
        combo.setItems({"Alta", "Media", "Baja"});
        combo.setCodigos({"0", "1", "2"});
        combo.SetDataSource(&fuente);
        combo.SetDataField("PRI_ALER");
        EstablecerManejadorErrores([this](QWidget*, const std::exception* e) { errores << ErrorText(e); });
    }
    // The handler captures this fixture, so it is removed before the fixture goes; a later error
    // would otherwise append to a destroyed list.
    void TearDown() override { EstablecerManejadorErrores({}); }

    void Agregar(int nota, int prioridad)
    {
        ds.Append();
        ds.FieldByName("COD_NOTA").SetAsInteger(nota);
        ds.FieldByName("PRI_ALER").SetAsInteger(prioridad);
        ds.Post();
    }
    // What the user does when picking an item from the list.
    void Elegir(int index)
    {
        combo.setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt keeps for user choices, so the
        // signal is sent by hand.
        emit combo.activated(index);
    }
    void Tecla(int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&combo, &e);
    }
    int Prioridad() const { return ds.FieldByName("PRI_ALER").AsInteger(); }

    QApplication& app = QtTestApp();  // before any widget
    // Members are destroyed in reverse order: the combo first, then its source, then the dataset
    // they point to.
    plat::TClientDataSet ds{"cdsNotas"};
    TDataSource fuente;
    TDBCmbCodigoBox combo;
    QStringList errores;
};

TEST_F(DBCmbCodigoTest, ShowsTheCaptionOfTheFieldsCodeAndFollowsTheRecord)
{
    EXPECT_EQ(combo.currentText(), "Media");
    ds.Next();
    EXPECT_EQ(combo.currentIndex(), -1);  // 7 is no code
    ds.Next();
    EXPECT_EQ(combo.currentText(), "Alta");
}

TEST_F(DBCmbCodigoTest, PickingWritesTheCodeAndPutsTheDataSetInEditMode)
{
    Elegir(2);
    EXPECT_EQ(ds.State(), plat::dsEdit);
    EXPECT_EQ(Prioridad(), 2);
    EXPECT_EQ(combo.CodigoActual(), "2");
    ds.Post();
    EXPECT_EQ(Prioridad(), 2);
    EXPECT_EQ(combo.currentText(), "Baja");
}

TEST_F(DBCmbCodigoTest, PickingWithoutAutomaticEditingShowsTheFieldAgain)
{
    fuente.AutoEdit = false;
    Elegir(2);
    EXPECT_EQ(ds.State(), plat::dsBrowse);
    EXPECT_EQ(Prioridad(), 1);
    EXPECT_EQ(combo.currentText(), "Media");
}

TEST_F(DBCmbCodigoTest, ReadOnlyLinkRefusesThePick)
{
    combo.SetReadOnly(true);
    Elegir(0);
    EXPECT_EQ(ds.State(), plat::dsBrowse);
    EXPECT_EQ(combo.currentText(), "Media");
}

TEST_F(DBCmbCodigoTest, EscapeWhileEditingRestoresTheFieldsValue)
{
    // Two picks write 2 and then 0 in the same edit. Escape goes back to 1, the value before the
    // edit, not to the previous pick.
    Elegir(2);
    Elegir(0);
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(Prioridad(), 1);
    EXPECT_EQ(combo.currentText(), "Media");
    EXPECT_EQ(ds.State(), plat::dsEdit);
}

TEST_F(DBCmbCodigoTest, EscapeAfterAPostKeepsThePostedValue)
{
    Elegir(2);
    ds.Post();
    // This edit starts from the posted 2, so Escape must return there and not to the 1 held before
    // the pick.
    ds.Edit();
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(Prioridad(), 2);
    EXPECT_EQ(combo.currentText(), "Baja");
}

TEST_F(DBCmbCodigoTest, NewCodesReselectTheItemOfTheFieldsCode)
{
    // The field still holds 1, whose code is now at index 0, hence "Alta". The second list has no
    // 1, so nothing stays selected.
    combo.setCodigos({"1", "0", "2"});
    EXPECT_EQ(combo.currentText(), "Alta");
    combo.setCodigos({"5", "6", "7"});
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(DBCmbCodigoTest, EmptyFieldShowsNoItem)
{
    ds.Edit();
    // A null field is not zero: code "0" exists, yet "Alta" must not appear.
    ds.FieldByName("PRI_ALER").Clear();
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(DBCmbCodigoTest, PickingOnARecordWithNoCodeWritesTheNewCode)
{
    ds.Next();
    Elegir(1);
    EXPECT_EQ(Prioridad(), 1);
}

TEST_F(DBCmbCodigoTest, ArrowKeysAreSwallowedWhenTheDataSetCannotEdit)
{
    // If the key moved the selection here, the box would show an item the field does not hold.
    fuente.AutoEdit = false;
    Tecla(Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), "Media");
    EXPECT_EQ(Prioridad(), 1);
    fuente.AutoEdit = true;
    Tecla(Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), "Baja");
    EXPECT_EQ(Prioridad(), 2);
}

TEST_F(DBCmbCodigoTest, EditablePartIsReadOnlyUnlessTheRecordIsEdited)
{
    combo.setEditable(true);
    combo.SetDataField("PRI_ALER");  // re-binding refreshes the edit part
    ASSERT_NE(combo.lineEdit(), nullptr);
    EXPECT_TRUE(combo.lineEdit()->isReadOnly());
    ds.Edit();
    EXPECT_FALSE(combo.lineEdit()->isReadOnly());
    ds.Cancel();
    EXPECT_TRUE(combo.lineEdit()->isReadOnly());
}

TEST_F(DBCmbCodigoTest, ClosedDataSetOrFreedSourceShowsNothing)
{
    ds.Close();
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.Field(), nullptr);
    {
        plat::TClientDataSet ds2;  // outlives its data source
        TDataSource otra;
        ds2.AddField("PRI_ALER", plat::ftInteger);
        ds2.CreateDataSet();
        ds2.Append();
        ds2.FieldByName("PRI_ALER").SetAsInteger(2);
        ds2.Post();
        otra.SetDataSet(&ds2);
        combo.SetDataSource(&otra);
        EXPECT_EQ(combo.currentText(), "Baja");
    }
    // Leaving the block destroyed the source, so the combo must have let go of its pointer by
    // itself.
    EXPECT_EQ(combo.DataSource(), nullptr);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(DBCmbCodigoTest, FieldErrorsGoToTheErrorHandler)
{
    plat::TClientDataSet numeros;
    numeros.AddField("PRI_ALER", plat::ftSmallint);
    numeros.CreateDataSet();
    numeros.Append();
    numeros.Post();
    fuente.SetDataSet(&numeros);
    // Code "x" cannot become a small integer, so writing it fails. The field stays null and the
    // box goes back to no item.
    combo.setCodigos({"0", "x", "2"});
    Elegir(1);
    EXPECT_EQ(errores.size(), 1);
    EXPECT_EQ(combo.currentIndex(), -1);
    // The local dataset dies before the fixture's source, so the source is pointed back at the
    // longer-lived one.
    fuente.SetDataSet(&ds);
}

}  // namespace
