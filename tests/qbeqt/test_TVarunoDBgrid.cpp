// The data grid: its model over the dataset, the row colours, following
// the current record, and the column links with their scrambler.

#include "qbe/qt/ManejadorErrores.h"
#include "qbe/qt/TVarunoDBgrid.h"
#include "qbe/qt/VinculosGrid.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"
#include "tests/reportqt/QtTestApp.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::Variant;

// Builds the array form in which CrearVinculos takes its targets, matched by position with the
// column names.
Variant Arreglo(std::vector<std::string> texts)
{
    std::vector<Variant> v;
    for (auto& t : texts)
        v.emplace_back(Variant(t));
    return Variant(std::move(v));
}

// Employees with a hidden key; AfterScroll counts the moves forms would see.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("COD_EMPL", plat::ftString, 10);
        ds.AddField("NOM_EMPL", plat::ftString, 30).SetDisplayLabel("Nombre");
        ds.AddField("VAL_SUEL", plat::ftInteger);
        // Hidden on purpose: the dataset has four fields and the model must offer three columns.
        ds.AddField("NUM_SECR", plat::ftInteger).Visible = false;
        ds.CreateDataSet();
        for (int i = 1; i <= filas; ++i) {
            ds.Append();
            ds.FieldByName("COD_EMPL").SetAsString("E" + std::to_string(i));
            // Record 2 has an empty name, which the link tests use to get an empty condition.
            ds.FieldByName("NOM_EMPL").SetAsString(i == 2 ? "" : "Empleado " + std::to_string(i));
            ds.FieldByName("VAL_SUEL").SetAsInteger(1000 * i);
            ds.Post();
        }
        ds.First();
        // Hooked after the rows are loaded and the cursor is back on the first one, so filling the
        // dataset is not counted. Tests that measure moves set the counter to zero again after
        // their own positioning.
        ds.AfterScroll = [this](plat::TClientDataSet&) { ++movidas; };
        fuente.SetDataSet(&ds);
        grid.SetDataSource(&fuente);
        grid.resize(400, 300);
    }

    QString Texto(int row, int column) const { return m().data(m().index(row, column), Qt::DisplayRole).toString(); }
    const TDataSetModel& m() const { return grid.Modelo(); }
    TVarunoDBgrid::ColoresCelda Colores(int row, int column = 0) const
    {
        return grid.ColoresDe(grid.Modelo().index(row, column));
    }

    // Comes first because the grid below is a widget and needs the application object to exist
    // when it is built.
    QApplication& app = QtTestApp();
    int filas = 6;
    // Dataset, source and grid are declared in this order so that they are destroyed the other way
    // round, and neither the grid nor the source outlives what it points to.
    plat::TClientDataSet ds{"QryNmContr"};
    TDataSource fuente;
    TVarunoDBgrid grid;
    int movidas = 0;
};

TEST_F(GridTest, ModelShowsVisibleFieldsWithTheirLabelsAndTexts)
{
    EXPECT_EQ(m().rowCount(), 6);
    ASSERT_EQ(m().columnCount(), 3);
    EXPECT_EQ(m().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Nombre");
    EXPECT_EQ(Texto(0, 0), "E1");
    EXPECT_EQ(Texto(4, 1), "Empleado 5");
    EXPECT_EQ(Texto(5, 2), "6000");
    EXPECT_TRUE(m().data(m().index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
}

TEST_F(GridTest, ReadingOtherRowsLeavesTheDataSetWhereItWasWithoutScrollEvents)
{
    ds.Last();
    ASSERT_TRUE(ds.Eof() || ds.RecNo() == 6);
    // The end flag is kept apart from the record number, so both are compared after the reads.
    const bool eof = ds.Eof();
    movidas = 0;
    EXPECT_EQ(Texto(1, 0), "E2");
    EXPECT_EQ(Texto(3, 0), "E4");
    EXPECT_EQ(ds.RecNo(), 6);
    EXPECT_EQ(ds.Eof(), eof);
    EXPECT_EQ(movidas, 0);
}

TEST_F(GridTest, LargeDataSetIsReadByWindows)
{
    plat::TClientDataSet grande;
    grande.AddField("NUM", plat::ftInteger);
    grande.CreateDataSet();
    // Values start at 0 like the model's rows, so row 70000 must show "70000", while record
    // numbers start at 1.
    grande.BeginLoad();
    for (int i = 0; i < 100000; ++i) {
        grande.LoadAppendRow();
        grande.LoadSetInteger(0, i);
    }
    grande.EndLoad();
    grande.SetRecNo(50);
    fuente.SetDataSet(&grande);
    EXPECT_EQ(m().rowCount(), 100000);
    const QModelIndex far = m().index(99999, 0);
    EXPECT_EQ(m().data(far, Qt::DisplayRole).toString(), "99999");
    // Jumps back from the last row, so the model has to fetch a distant part of the data again and
    // still leave record 50 current.
    EXPECT_EQ(m().data(m().index(70000, 0), Qt::DisplayRole).toString(), "70000");
    EXPECT_EQ(grande.RecNo(), 50);
    // The large dataset is local and dies with this test, so the source has to let go of it first.
    fuente.SetDataSet(&ds);
}

TEST_F(GridTest, EditedRecordShowsItsBufferAndChangesOfShapeFollow)
{
    ds.SetRecNo(3);
    // Read before Edit, so that the text of row 0 has already been fetched when it is asked for in
    // the middle of the edit.
    EXPECT_EQ(Texto(0, 0), "E1");
    ds.Edit();
    ds.FieldByName("NOM_EMPL").SetAsString("Cambiado");
    EXPECT_EQ(Texto(2, 1), "Cambiado");
    EXPECT_EQ(Texto(0, 0), "E1");  // another row, from the copied texts
    ds.Post();
    EXPECT_EQ(Texto(0, 0), "E1");
    // The new record counts as a row before it is posted: row 6 is current and blank, and Cancel
    // takes it away again.
    ds.Append();
    EXPECT_EQ(m().rowCount(), 7);
    EXPECT_EQ(m().FilaActual(), 6);
    EXPECT_EQ(Texto(6, 0), "");
    EXPECT_EQ(Texto(5, 0), "E6");
    ds.Cancel();
    EXPECT_EQ(m().rowCount(), 6);
    ds.Close();
    EXPECT_EQ(m().rowCount(), 0);
    // A closed dataset leaves the model without columns as well as without rows.
    EXPECT_EQ(m().columnCount(), 0);
}

TEST_F(GridTest, CellEditWritesTheFieldOnThatRecord)
{
    // Writing to row 4 moves the dataset to record 5 and leaves it in edit state: the change is in
    // the record buffer and still has to be posted.
    ASSERT_TRUE(grid.Modelo().setData(m().index(4, 1), QString("Nuevo"), Qt::EditRole));
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.State(), plat::dsEdit);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").AsString(), "Nuevo");
    grid.SetReadOnly(true);
    // Read-only works through the item flags, which is what keeps a view from opening an editor.
    EXPECT_FALSE(m().flags(m().index(4, 1)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, RejectedCellTextGoesToTheErrorHandler)
{
    QStringList errores;
    EstablecerManejadorErrores([&](QWidget*, const std::exception* e) { errores << ErrorText(e); });
    // VAL_SUEL is an integer field, so "abc" is refused. The failure is reported to the handler
    // and the call returns false; no exception comes out of the model.
    EXPECT_FALSE(grid.Modelo().setData(m().index(0, 2), QString("abc"), Qt::EditRole));
    // The handler refers to the local list, so it is removed before that list goes out of scope.
    EstablecerManejadorErrores({});
    EXPECT_EQ(errores.size(), 1);
}

TEST_F(GridTest, CurrentRowAndCurrentRecordFollowEachOther)
{
    ds.SetRecNo(4);
    // Rows count from 0 and records from 1: record 4 is row 3.
    EXPECT_EQ(grid.currentIndex().row(), 3);
    grid.setCurrentIndex(m().index(1, 2));
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Next();
    // Following the dataset changes the row alone; the column chosen before, 2, is kept.
    EXPECT_EQ(grid.currentIndex(), m().index(2, 2));
}

// --- colours ---------------------------------------------------------------

TEST_F(GridTest, DefaultColoursAlternateAndTheCurrentRowIsHighlighted)
{
    const QPalette p = QApplication::palette();
    ds.SetRecNo(2);
    EXPECT_EQ(Colores(0).fondo, QColor(Qt::white));
    // An invalid text colour means the cell keeps its normal one.
    EXPECT_FALSE(Colores(0).texto.isValid());
    EXPECT_EQ(Colores(2).fondo, QColor(Qt::white));  // record 3
    // Record 2 is current, so row 1 shows the highlight instead of its alternating colour; row 3
    // shows what an ordinary even record looks like.
    EXPECT_EQ(Colores(1).fondo, p.color(QPalette::Highlight));
    EXPECT_EQ(Colores(1).texto, grid.palette().color(QPalette::HighlightedText));
    EXPECT_EQ(Colores(3).fondo, p.color(QPalette::ToolTipBase));
    // Guards the test itself: with a white tooltip colour the alternation could not be told apart.
    EXPECT_NE(p.color(QPalette::ToolTipBase), QColor(Qt::white));
}

// The mark is read on each row's own record, the dataset stays where it
// was, and the focus still shows which row is current.
TEST_F(GridTest, MarkedRowsStandOutOutsideTheFocus)
{
    // Salaries are 1000 times the record number, so records 4, 5 and 6 are marked, which are rows
    // 3 to 5.
    grid.Modelo().RowMark = [](const plat::TClientDataSet& d) { return d.FieldByName("VAL_SUEL").AsInteger() >= 4000; };
    // Marks are remembered, so they have to be refreshed after the rule changes.
    grid.Modelo().RefreshMarks();
    ds.SetRecNo(5);
    movidas = 0;
    EXPECT_EQ(Colores(0).fondo, QColor(Qt::white));
    EXPECT_EQ(Colores(3).fondo, grid.MarkColor);
    EXPECT_EQ(Colores(3).texto, grid.MarkTextColor);
    EXPECT_EQ(Colores(5).fondo, grid.MarkColor);
    EXPECT_EQ(Colores(4).fondo, QApplication::palette().color(QPalette::Highlight)) << "the current row";
    // Row 4 is marked even though it is painted as the current row: the focus hides the mark's
    // colours, not the mark.
    EXPECT_TRUE(m().IsMarked(4));
    EXPECT_FALSE(m().IsMarked(2));
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(movidas, 0);

    grid.Modelo().RowMark = [](const plat::TClientDataSet&) { return false; };
    grid.Modelo().RefreshMarks();
    EXPECT_EQ(Colores(3).fondo, QApplication::palette().color(QPalette::ToolTipBase)) << "marks asked again";
}

TEST_F(GridTest, FormSettingsLeaveOnlyTheCurrentRowStandingOut)
{
    // With both alternating colours equal, row 0, where the dataset stands, is the one that
    // differs.
    grid.ColorFilaA = grid.ColorFilaB = Qt::white;
    grid.ColorFoco = Qt::blue;
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(Colores(row).fondo, row == 0 ? QColor(Qt::blue) : QColor(Qt::white)) << row;
}

TEST_F(GridTest, ReservedColumnColoursWinInEveryRow)
{
    // This grey is a reserved colour, so it beats both the alternating colours and the focus, and
    // its text goes back to the normal window colour. The colour given to column 2 is not reserved
    // and has no effect on painting.
    grid.SetColorColumna(1, QColor(128, 128, 128));
    grid.SetColorColumna(2, QColor(10, 20, 30));
    EXPECT_EQ(Colores(0, 1).fondo, QColor(128, 128, 128));
    EXPECT_EQ(Colores(0, 1).texto, grid.palette().color(QPalette::WindowText));
    EXPECT_EQ(Colores(1, 1).fondo, QColor(128, 128, 128));
    EXPECT_EQ(Colores(0, 2).fondo, grid.ColorFoco);  // not reserved
    EXPECT_EQ(Colores(1, 2).fondo, grid.ColorFilaB);
    EXPECT_TRUE(TVarunoDBgrid::ColorReservado(QColor(233, 233, 233)));
    EXPECT_FALSE(TVarunoDBgrid::ColorReservado(QColor()));
}

TEST_F(GridTest, EstablecerColoresByLetter)
{
    const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
    // The low byte is red: 0x0000FF becomes pure red and 0xFF0000 pure blue.
    grid.EstablecerColores(false, 'A', Variant(0x0000FF));  // platform colours are 0x00BBGGRR
    grid.EstablecerColores(false, 'B', Variant(0xFF0000));
    grid.EstablecerColores(false, 'F', Variant(0x00FF00));
    EXPECT_EQ(grid.ColorFilaA, QColor(255, 0, 0));
    EXPECT_EQ(grid.ColorFilaB, QColor(0, 0, 255));
    EXPECT_EQ(grid.ColorFoco, QColor(0, 255, 0));
    // A letter that names no colour is ignored; otherwise the 0 would have turned something black.
    grid.EstablecerColores(true, 'X', Variant(0));
    EXPECT_EQ(grid.ColorFilaA, QColor(255, 0, 0));
    // With true, G gives both alternating colours the same tooltip colour and leaves the focus
    // alone, so rows 1 and 2 look alike.
    grid.EstablecerColores(true, 'G', Variant());
    EXPECT_EQ(grid.ColorFilaA, tip);
    EXPECT_EQ(grid.ColorFilaB, tip);
    EXPECT_EQ(grid.ColorFoco, QColor(0, 255, 0));
    EXPECT_EQ(Colores(1).fondo, Colores(2).fondo);
    // With false, G restores all three defaults, the focus included.
    grid.EstablecerColores(false, 'G', Variant());
    EXPECT_EQ(grid.ColorFilaA, QColor(Qt::white));
    EXPECT_EQ(grid.ColorFilaB, tip);
    EXPECT_EQ(grid.ColorFoco, QApplication::palette().color(QPalette::Highlight));
}

// --- links -------------------------------------------------------------------

class GridLinkTest : public GridTest {
protected:
    // The base setup must run first, since it fills the dataset and connects the grid. The hooks
    // then replace the program launch, the browser and the parameter storage with recorders, and
    // showing the grid lays out the header whose positions the clicks use.
    void SetUp() override
    {
        GridTest::SetUp();
        grid.EjecutarComando = [this](const std::vector<std::string>& a) { comandos.push_back(a); };
        grid.AbrirNavegador = [this](const std::string& d) { direcciones.push_back(d); };
        grid.CargarParametros = [this] { ++parametros; };
        grid.show();
    }
    // The middle of a column's title in viewport coordinates, well away from the section borders
    // where a press would start a resize.
    QPoint Titulo(int column) const
    {
        const QHeaderView& h = *grid.horizontalHeader();
        return {h.sectionViewportPosition(column) + h.sectionSize(column) / 2, h.height() / 2};
    }
    // Sends press and release straight to the header's viewport, which is the widget that receives
    // a scroll area's mouse events. Delivery is synchronous, so the results can be checked on the
    // next line. The release reports no button as still held.
    void Clic(int column, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(QEvent::MouseButtonPress, Titulo(column), grid.horizontalHeader()->viewport()->mapToGlobal(Titulo(column)),
                      button, button, mods);
        QApplication::sendEvent(grid.horizontalHeader()->viewport(), &e);
        QMouseEvent r(QEvent::MouseButtonRelease, Titulo(column), grid.horizontalHeader()->viewport()->mapToGlobal(Titulo(column)),
                      button, Qt::NoButton, mods);
        QApplication::sendEvent(grid.horizontalHeader()->viewport(), &r);
    }
    // A move with no button held, so the header takes it for hovering and not for a drag.
    void Mover(int column)
    {
        QMouseEvent e(QEvent::MouseMove, Titulo(column), grid.horizontalHeader()->viewport()->mapToGlobal(Titulo(column)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.horizontalHeader()->viewport(), &e);
    }

    std::vector<std::vector<std::string>> comandos;
    std::vector<std::string> direcciones;
    int parametros = 0;
};

TEST_F(GridLinkTest, MismatchedListsDeclareNoLink)
{
    // Two columns against three targets: the whole declaration is dropped, not just the spare
    // target.
    grid.CrearVinculos({"COD_EMPL", "NOM_EMPL"}, Arreglo({"a", "b", "c"}));
    EXPECT_FALSE(grid.Vincular());
    Clic(0, Qt::RightButton);
    EXPECT_TRUE(comandos.empty());
}

TEST_F(GridLinkTest, RightClickOnALinkedTitleRunsTheTargetWithTheCondition)
{
    // Column names match without regard to case, and the condition carries the field's own
    // spelling. Targets follow this list and not the column order, so the title of column 2 runs
    // the second one.
    grid.CrearVinculos({"cod_empl", "VAL_SUEL", "NOM_EMPL"}, Arreglo({"/opt/x/emple", "/opt/x/sueldo", "nomina"}));
    ASSERT_TRUE(grid.Vincular());
    ds.SetRecNo(2);
    Clic(0, Qt::RightButton);
    Clic(2, Qt::RightButton);
    Clic(1, Qt::RightButton);  // an empty name: an empty condition
    // Text fields are compared through UPPER and numbers directly, with the values taken from the
    // current record, here number 2.
    EXPECT_EQ(comandos, (std::vector<std::vector<std::string>>{{"/opt/x/emple", "AND UPPER(COD_EMPL) = UPPER (E2)"},
                                                               {"/opt/x/sueldo", "AND VAL_SUEL=2000"},
                                                               {"nomina", ""}}));
}

TEST_F(GridLinkTest, LeftClickAndShiftRightClickDoNothingSpecial)
{
    grid.CrearVinculos({"COD_EMPL"}, Arreglo({"emple"}));
    Clic(0, Qt::LeftButton);
    Clic(0, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(comandos.empty());
}

TEST_F(GridLinkTest, HoveringALinkedTitleHighlightsItAlone)
{
    grid.CrearVinculos({"NOM_EMPL"}, Arreglo({"emple"}));
    Mover(1);
    EXPECT_EQ(m().TituloResaltado(), 1);
    EXPECT_EQ(m().headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(m().headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());
    // Column 0 has no link, so moving there clears the highlight, and the linked title goes back
    // to black.
    Mover(0);
    EXPECT_EQ(m().TituloResaltado(), -1);
    EXPECT_EQ(m().headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_TRUE(m().headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

TEST_F(GridLinkTest, WebTargetStoresTheParametersAndOpensTheEncodedAddress)
{
    // The block after K= is scrambled; its third part, 01x01, is where the company goes.
    const std::string destino = "http://intra/nomina.aspx?K=" + Codificar("u&p&01x01&q");
    grid.EmpresaSesion = [] { return 7; };
    grid.CrearVinculos({"VAL_SUEL"}, Arreglo({destino}));
    Clic(2, Qt::RightButton);
    ASSERT_EQ(direcciones.size(), 1u);
    EXPECT_EQ(parametros, 1);
    const std::string& d = direcciones[0];
    ASSERT_EQ(d.rfind("http://intra/nomina.aspx?K=", 0), 0u);
    // The dataset has no company field, so the session's 7 fills both halves of 7x7. The block had
    // three '&', so the quoted condition is added as a further part after another '&'.
    EXPECT_EQ(Decodificar(d.substr(d.find("K=") + 2)), "u&p&7x7&q&\"AND VAL_SUEL=1000\"");
}

TEST_F(GridLinkTest, CompanyOfTheRecordWinsOverTheSessions)
{
    plat::TClientDataSet conEmpresa;
    conEmpresa.AddField("COD_EMPR", plat::ftSmallint);
    conEmpresa.AddField("COD_EMPL", plat::ftString, 10);
    conEmpresa.CreateDataSet();
    conEmpresa.Append();
    conEmpresa.FieldByName("COD_EMPR").SetAsInteger(3);
    // An empty key gives an empty condition, which still reaches the address as a pair of quotes.
    conEmpresa.FieldByName("COD_EMPL").SetAsString("");
    conEmpresa.Post();
    fuente.SetDataSet(&conEmpresa);
    grid.EmpresaSesion = [] { return 7; };
    // The third part, 99, has no x and is replaced by the plain company number. It becomes the
    // record's 3 and not the session's 7.
    grid.CrearVinculos({"COD_EMPL"}, Arreglo({"HTTPS://x/a?k=" + Codificar("1&2&99&4&5&6&7")}));
    Clic(1, Qt::RightButton);
    ASSERT_EQ(direcciones.size(), 1u);
    // Six '&' already: the condition follows a blank. Lower-case "k=" is
    // found for the block but not for the prefix, which keeps one character.
    EXPECT_EQ(direcciones[0].substr(0, 1), "H");
    EXPECT_EQ(Decodificar(direcciones[0].substr(1)), "1&2&3&4&5&6&7 \"\"");
    // Reconnects the fixture's dataset before the local one is destroyed.
    fuente.SetDataSet(&ds);
}

TEST_F(GridLinkTest, MissingParametersLibraryStopsTheWebLink)
{
    grid.CargarParametros = [] { TVarunoDBgrid::GuardarParametros("VLuNoExiste.dll"); };
    grid.CrearVinculos({"COD_EMPL"}, Arreglo({"http://x/?K="}));
    try {
        // Called directly and not through a click, because an exception must not travel through
        // Qt's event delivery.
        grid.AbrirVinculo(0);
        FAIL() << "sin excepción";
    } catch (const plat::Exception& e) {
        // The text names VLuParams.dll whatever library name was passed in.
        EXPECT_STREQ(e.what(), "No ha sido posible encontrar la librería de parámetros Varuno Lunavex: VLuParams.dll\r"
                               "Verifique con el administrador del sistema por favor.");
    }
    // The parameters are stored before the browser is opened, so a failure there leaves no address
    // opened.
    EXPECT_TRUE(direcciones.empty());
}

// --- scrambler -----------------------------------------------------------------

struct CasoCodigo {
    const char* nombre;
    std::string texto;
};

class Scrambler : public ::testing::TestWithParam<CasoCodigo> {};

TEST_P(Scrambler, DecodingUndoesEncoding)
{
    const std::string& t = GetParam().texto;
    const std::string digits = Codificar(t);
    // Three digits per byte, not per letter: an accented letter stored as two bytes takes six. A
    // byte plus 100 lies between 100 and 355, so the groups have equal width and need no
    // separator.
    EXPECT_EQ(digits.size(), 3 * t.size());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(Decodificar(digits), t);
}

// Odd and even lengths matter because the characters are interleaved, and 255 is the longest text
// that is encoded whole.
INSTANTIATE_TEST_SUITE_P(Textos, Scrambler,
                         ::testing::Values(CasoCodigo{"Empty", ""}, CasoCodigo{"One", "a"},
                                           CasoCodigo{"Odd", "abc"}, CasoCodigo{"Even", "ab&12&x"},
                                           CasoCodigo{"Accents", "año ñ"},
                                           CasoCodigo{"Full", std::string(255, 'z')}),
                         [](const ::testing::TestParamInfo<CasoCodigo>& fila) { return std::string(fila.param.nombre); });

TEST(ScramblerRules, OrderIsInterleavedAndDecodingStopsAtTildeOrBadGroup)
{
    EXPECT_EQ(Codificar("ABC"), "165167166");  // A, C, then B; each code + 100
    // The tilde cuts the text after its order has been restored, which is why exactly "ab" is
    // left.
    EXPECT_EQ(Decodificar(Codificar("ab~cd")), "ab");
    EXPECT_EQ(Decodificar("165167166x"), "ABC");  // a partial group is ignored
    // Longer input is cut to 255 characters: 300 give 765 digits and not 900.
    EXPECT_EQ(Codificar(std::string(300, 'q')).size(), 3u * 255u);
}

TEST(LinkTexts, ConditionAndCommandArguments)
{
    EXPECT_EQ(CondicionVinculo("COD_EMPL", true, "E1"), "AND UPPER(COD_EMPL) = UPPER (E1)");
    // The value goes in exactly as the text it was given, with no quotes added and no number
    // conversion.
    EXPECT_EQ(CondicionVinculo("VAL_SUEL", false, "1.000,50"), "AND VAL_SUEL=1.000,50");
    EXPECT_EQ(CondicionVinculo("X", true, ""), "");
    // A value cannot add a command: it stays one argument, and no shell reads it.
    EXPECT_EQ(ArgumentosVinculo("\"/opt/mis programas/emple\" -e 1", "AND NOM_EMPL='x\"; rm -rf ~; \"'"),
              (std::vector<std::string>{"/opt/mis programas/emple", "-e", "1", "AND NOM_EMPL='x\"; rm -rf ~; \"'"}));
    // The scheme is recognised in any case and at the start of the target; a path that merely
    // contains "ht" is run as a program.
    EXPECT_TRUE(EsVinculoWeb("hTTp://a"));
    EXPECT_FALSE(EsVinculoWeb("/usr/bin/ht"));
}

}  // namespace
