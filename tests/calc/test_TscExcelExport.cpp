// The spreadsheet export: the workbook it writes (sheet, titles, values,
// number formats, widths), its refusals and limits, the wait window, the
// dataset's handlers, the file handling and the opener.

#include "LibroXlsx.h"

#include "calc/AbridorXdgOpen.h"
#include "calc/EMaxColumnsReached.h"
#include "calc/FormatosExcel.h"
#include "calc/IAbridorArchivo.h"
#include "calc/IVentanaEspera.h"
#include "calc/TscExcelExport.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TClientDataSet.h"
#include "platform/TRegistry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using xlsxtest::LibroXlsx;

// Failures raised once the export is under way carry this prefix; the precondition messages are
// expected without it.
const std::string kPrefijo = "Se produjo un error durante la exportación: ";

// Counts the calls instead of showing anything, so a window closed twice or never closed shows up
// as a count other than 1.
class VentanaGrabadora : public IVentanaEspera {
public:
    void SetTexto(const std::string& t) override { Texto = t; }
    void Mostrar() override { ++Mostrada; }
    void Cerrar() override { ++Cerrada; }
    void ProcesarMensajes() override { ++Mensajes; }
    std::string Texto;
    int Mostrada = 0, Cerrada = 0, Mensajes = 0;
};

// Keeps the paths it is asked to open and starts no program, so a test can tell both whether and
// with which file the opener was called.
class AbridorGrabador : public IAbridorArchivo {
public:
    void Abrir(const std::string& archivo) override { Abiertos.push_back(archivo); }
    std::vector<std::string> Abiertos;
};

// Entries of a folder, to see that nothing was left behind.
std::vector<std::string> Contenido(const fs::path& carpeta)
{
    // The iteration order of a folder is unspecified, so the result suits folders expected to hold
    // at most one entry; with more, sort it before comparing.
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(carpeta))
        nombres.push_back(e.path().filename().string());
    return nombres;
}

// Each test gets its own folder, registry file and exporter, wired to the recording window and
// opener. Tests change only the properties they are about.
class ExcelExport : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and the
        // final name is read back from the same string.
        std::string plantilla = (fs::temp_directory_path() / "varuno-excel-XXXXXX").string();
        ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
        carpeta = plantilla;
        // This folder holds nothing but exported workbooks. The registry file and the temporary
        // folder live beside it, so any extra entry found here was left by an export.
        fs::create_directory(carpeta / "libros");
        // A registry without version keys makes detection answer 99, which has the large limits.
        // Tests that need the old limits add a key with VersionInstalada.
        registro = std::make_unique<plat::TRegistry>((carpeta / "registry.ini").string());
        destino = (carpeta / "libros" / "listado.xlsx").string();

        exportador.Dataset = &ds;
        exportador.FileName = destino;
        exportador.WorkSheetTitle = "Nivel Endeudamiento";
        exportador.ShowExcelAfterExport = false;
        exportador.VentanaEspera = &ventana;
        exportador.Abridor = &abridor;
        // The exporter receives plain pointers to the fixture's objects. It is the last member
        // declared and so the first destroyed, before anything it points to.
        exportador.Registro = registro.get();
        exportador.CarpetaTemporal = (carpeta / "temporal").string();
        fs::create_directory(exportador.CarpetaTemporal);
    }

    void TearDown() override
    {
        // The overload with an error code does not throw on a filesystem error, so a failed
        // cleanup does not hide the test's own outcome.
        std::error_code ignorado;
        fs::remove_all(carpeta, ignorado);
    }

    // The fields of a listing of every kind the export knows.
    void DefinirCampos()
    {
        ds.AddField("COD_EMPL", plat::ftFloat).SetDisplayLabel("Identificación");
        ds.AddField("NOMBRE", plat::ftString, 40).SetDisplayLabel("Nombre");
        ds.AddField("VALOR", plat::ftFloat).DisplayFormat = "##0.00";
        ds.AddField("CANTIDAD", plat::ftInteger);
        ds.AddField("GRANDE", plat::ftLargeint);  // not exportable: takes no column
        ds.AddField("FECHA", plat::ftDate).SetDisplayLabel("Fecha de Ingreso");
        ds.AddField("NOTA", plat::ftMemo);
        ds.AddField("ACTIVO", plat::ftBoolean);
        ds.AddField("PRECIO", plat::ftCurrency);
        ds.AddField("IMAGEN", plat::ftBlob);
        ds.CreateDataSet();
        // This order fixes the cell addresses used by the tests. With GRANDE skipped, A is
        // COD_EMPL, B NOMBRE, C VALOR, D CANTIDAD, E FECHA, F NOTA, G ACTIVO and H PRECIO. IMAGEN
        // is defined but left out, because a binary field makes the export refuse.
        for (const char* c : {"COD_EMPL", "NOMBRE", "VALOR", "CANTIDAD", "GRANDE", "FECHA", "NOTA", "ACTIVO", "PRECIO"})
            exportador.Campos.push_back(c);
    }

    // Record i ends up in sheet row i + 1, below the titles. Values derive from i, so an expected
    // cell can be worked out: record 2 has VALOR 2469 in C3.
    void AgregarFilas(int cuantas)
    {
        for (int i = 1; i <= cuantas; ++i) {
            ds.Append();
            ds.FieldByName("COD_EMPL").SetAsFloat(1000000 + i);
            // The surrounding spaces must not reach the sheet; "  Ana 21  " is expected as "Ana
            // 21".
            ds.FieldByName("NOMBRE").SetAsString("  Ana " + std::to_string(i) + "  ");
            ds.FieldByName("VALOR").SetAsFloat(1234.5 * i);
            ds.FieldByName("CANTIDAD").SetAsInteger(i);
            ds.FieldByName("GRANDE").SetAsLargeInt(i);
            // Keeps the day between 1 and 28 for any count. Record 1 falls on 2 January and record
            // 28 on the 1st.
            ds.FieldByName("FECHA").SetAsDateTime(plat::EncodeDate(2026, 1, i % 28 + 1));
            ds.FieldByName("NOTA").SetAsString(" nota ");
            ds.FieldByName("ACTIVO").SetAsBoolean(i % 2 == 0);
            ds.FieldByName("PRECIO").SetAsFloat(10.25);
            ds.Post();
        }
    }

    // A one-column dataset of n rows, loaded without events.
    void CargarColumna(int filas)
    {
        ds.AddField("NUMERO", plat::ftInteger);
        ds.CreateDataSet();
        // Loading in bulk keeps tests with tens of thousands or a million rows quick. Rows are
        // appended and filled only between BeginLoad and EndLoad.
        ds.BeginLoad();
        ds.LoadReserve(static_cast<std::size_t>(filas));
        for (int i = 0; i < filas; ++i) {
            ds.LoadAppendRow();
            // Values count from 0, so the last of 65536 rows holds 65535.
            ds.LoadSetInteger(0, i);
        }
        ds.EndLoad();
        exportador.Campos = {"NUMERO"};
    }

    // Creates the key that version detection looks for. Call it before exporting, since the limits
    // depend on the version found.
    void VersionInstalada(const char* version)
    {
        registro->CreateKey(std::string("\\Software\\Microsoft\\Office\\") + version + "\\Excel");
    }

    // The export's message; "" when it did not raise.
    std::string MensajeDeExportar()
    {
        // Only the platform's exceptions are turned into text; any other type escapes and fails
        // the test. Tests that care about the exception's class must catch it themselves.
        try {
            exportador.ExportDataSet();
        } catch (const plat::Exception& e) {
            return e.what();
        }
        return {};
    }

    fs::path carpeta;
    std::string destino;
    std::unique_ptr<plat::TRegistry> registro;
    plat::TClientDataSet ds{"cdsPrueba"};
    VentanaGrabadora ventana;
    AbridorGrabador abridor;
    TscExcelExport exportador;
};

TEST_F(ExcelExport, WritesTitlesAndOneRowPerRecordFromRowTwo)
{
    DefinirCampos();
    AgregarFilas(21);
    exportador.ExportDataSet();

    const LibroXlsx libro(destino);
    EXPECT_EQ(libro.NombreHoja(), "Nivel Endeudamiento");
    std::vector<int> esperadas;
    for (int fila = 1; fila <= 22; ++fila)
        esperadas.push_back(fila);
    // Comparing the whole list of row numbers, 1 for the titles and 2 to 22 for the 21 records,
    // catches a gap, a repeated row and a trailing extra one at once.
    EXPECT_EQ(libro.Filas(), esperadas);
    // Display labels, else the field name; the large integer takes no column.
    const std::vector<std::string> titulos = {"Identificación", "Nombre", "VALOR", "CANTIDAD", "Fecha de Ingreso",
                                              "NOTA", "ACTIVO", "PRECIO"};
    for (std::size_t i = 0; i < titulos.size(); ++i)
        EXPECT_EQ(libro.Leer(FormatosExcel::LetrasColumna(static_cast<int>(i) + 1, 16384) + "1").Texto, titulos[i]);
    // Eight titles end at H. A ninth would mean that the large integer had taken a column after
    // all.
    EXPECT_FALSE(libro.Leer("I1").Existe);
    EXPECT_EQ(libro.Leer("B22").Texto, "Ana 21");
    EXPECT_EQ(libro.Leer("D22").Texto, "21");
    EXPECT_EQ(exportador.ArchivoGenerado(), destino);
    EXPECT_EQ(Contenido(carpeta / "libros"), std::vector<std::string>{"listado.xlsx"}) << "no temporary left";
}

TEST_F(ExcelExport, EachColumnGetsTheFormatOfItsKind)
{
    DefinirCampos();
    AgregarFilas(2);
    // Appending left the cursor on the last record; the edits below are meant for the first, which
    // is sheet row 2.
    ds.First();
    ds.Edit();
    ds.FieldByName("VALOR").Clear();
    // The length shows the order of the two steps. Cutting to 30000 first keeps the 2 spaces and
    // 29998 letters, and trimming then leaves 29998. Trimming first would have left 30000 letters.
    ds.FieldByName("NOTA").SetAsString("  " + std::string(30005, 'x'));
    ds.Post();
    exportador.ExportDataSet();

    const LibroXlsx libro(destino);
    struct Caso {
        const char* Celda;
        const char* Tipo;
        std::string Texto;
        const char* Formato;
    };
    // The cell type matters as much as the text: numbers and dates must be stored as "n" to stay
    // usable in calculations, and the date is the serial number of its day, shown through the
    // format.
    const std::vector<Caso> casos = {
        {"A2", "n", "1000001", "General"},  // identification: no grouping
        {"B2", "inlineStr", "Ana 1", "@"},
        {"C3", "n", "2469", "##0.00"},
        {"D2", "n", "1", "0"},
        {"E2", "n", std::to_string(static_cast<int>(plat::EncodeDate(2026, 1, 2))), "dd/mm/yyyy"},
        {"F2", "inlineStr", std::string(30000 - 2, 'x'), "@"},  // cut to 30000, then trimmed
        {"F3", "inlineStr", "nota", "@"},
        {"G2", "b", "0", "General"},
        {"G3", "b", "1", "General"},
        {"H2", "n", "10.25", "$ #,##0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Celda);
        const xlsxtest::Celda celda = libro.Leer(c.Celda);
        EXPECT_EQ(celda.Tipo, c.Tipo);
        EXPECT_EQ(celda.Texto, c.Texto);
        EXPECT_EQ(celda.Formato, c.Formato);
    }
    // A null value leaves an empty cell that still carries the column's format.
    const xlsxtest::Celda vacia = libro.Leer("C2");
    EXPECT_TRUE(vacia.Existe);
    EXPECT_EQ(vacia.Texto, "");
    EXPECT_EQ(vacia.Formato, "##0.00");
    // Widths only for data sizes above 30 (the string's 40 and its terminator).
    EXPECT_NEAR(libro.Ancho(2), 41, 1);
    EXPECT_EQ(libro.Ancho(1), 0);
    EXPECT_EQ(libro.Ancho(6), 0) << "a memo's value lives outside the record";
}

TEST_F(ExcelExport, BlankTitleNamesTheSheetAfterTheDataset)
{
    DefinirCampos();
    AgregarFilas(1);
    // Spaces alone count as no title, so the sheet's name has to be built from the dataset's name,
    // here cdsPrueba.
    exportador.WorkSheetTitle = "   ";
    exportador.ExportDataSet();
    EXPECT_EQ(LibroXlsx(destino).NombreHoja(), "Varuno - cdsPrueba");
}

TEST_F(ExcelExport, PreconditionsRaiseBeforeAnythingIsShown)
{
    struct Caso {
        const char* Nombre;
        std::function<void()> Preparar;
        std::string Mensaje;
    };
    // The cases share one exporter and dataset, and each breaks a single condition. A closed
    // dataset is reported with the same message as an empty one.
    const std::vector<Caso> casos = {
        {"SinDataset", [this] { exportador.Dataset = nullptr; }, "Propiedad Dataset no ha sido asignada."},
        {"SinCampos", [this] { exportador.Campos.clear(); }, "Los campos a Exportar no han sido asignados."},
        {"SinRegistros", [this] { ds.EmptyDataSet(); }, "La consulta no contiene registros para exportar."},
        {"Cerrado", [this] { ds.Close(); }, "La consulta no contiene registros para exportar."},
        {"CampoBinario", [this] { exportador.Campos.push_back("IMAGEN"); },
         "La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor."},
    };
    DefinirCampos();
    const auto campos = exportador.Campos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        // Undoes what the previous case broke: a closed dataset is created again, an emptied one
        // gets a row, and the pointer and field list are restored. Without this, a case could fail
        // for its predecessor's reason.
        if (!ds.Active())
            ds.CreateDataSet();
        if (ds.IsEmpty())
            AgregarFilas(1);
        exportador.Dataset = &ds;
        exportador.Campos = campos;
        c.Preparar();
        EXPECT_EQ(MensajeDeExportar(), c.Mensaje);
        // No window and no file: the checks must run before the export has any visible effect.
        EXPECT_EQ(ventana.Mostrada, 0);
        EXPECT_FALSE(fs::exists(destino));
    }
}

TEST_F(ExcelExport, AUnknownFieldIsAnErrorWhileWriting)
{
    DefinirCampos();
    AgregarFilas(1);
    exportador.Campos.push_back("NO_EXISTE");
    // Unlike a binary field, an unknown name is discovered after the window has opened. The
    // message therefore has the prefix, and the window must still be closed.
    EXPECT_EQ(MensajeDeExportar(), kPrefijo + "Campo 'NO_EXISTE' no encontrado");
    EXPECT_EQ(ventana.Cerrada, 1);
    EXPECT_FALSE(fs::exists(destino));
}

TEST_F(ExcelExport, WaitWindowIsShownWithItsTextAndClosed)
{
    DefinirCampos();
    AgregarFilas(3);
    exportador.ExportDataSet();
    EXPECT_EQ(ventana.Texto, "Exportando a Excel, espere por favor.");
    EXPECT_EQ(ventana.Mostrada, 1);
    EXPECT_EQ(ventana.Cerrada, 1);
    EXPECT_GE(ventana.Mensajes, 3) << "the window is painted between records";
}

TEST_F(ExcelExport, VersionElevenRefusesTheRowAfterItsLast)
{
    VersionInstalada("11.0");
    // One record more than the 65536 that version 11 allows.
    CargarColumna(65537);
    EXPECT_EQ(MensajeDeExportar(),
              kPrefijo + "Se ha sobrepasado la cantidad de registros permitidos para la versión de Excel.");
    EXPECT_EQ(exportador.Version(), 11);
    EXPECT_EQ(ventana.Cerrada, 1);
    EXPECT_TRUE(Contenido(carpeta / "libros").empty()) << "neither the target nor a temporary";
}

TEST_F(ExcelExport, VersionElevenHoldsItsLastRow)
{
    VersionInstalada("11.0");
    CargarColumna(65536);
    exportador.ExportDataSet();
    // The titles take row 1 and the values start at 0, so record 65536 holds 65535 and sits in row
    // 65537.
    EXPECT_EQ(LibroXlsx(destino).Leer("A65537").Texto, "65535");
}

// The marked rows' range stops at the sheet's last row: a listing longer
// than the sheet fails on its rows, as an unmarked one does.
TEST_F(ExcelExport, AMarkedListingPastTheLastRowFailsOnItsRows)
{
    // One record past the 1048576 that apply when no version key is found.
    CargarColumna(1048577);
    exportador.CampoMarcado = "NUMERO";
    const std::string mensaje = MensajeDeExportar();
    EXPECT_NE(mensaje, "");
    // Marking happens over a range of rows and has its own error text. Its absence shows that the
    // failure came from writing the rows and not from an oversized range.
    EXPECT_EQ(mensaje.find("marcar"), std::string::npos) << mensaje;
    EXPECT_TRUE(Contenido(carpeta / "libros").empty());
}

TEST_F(ExcelExport, TooManyColumnsForTheVersionKeepTheirClass)
{
    VersionInstalada("11.0");
    for (int i = 1; i <= 257; ++i)
        ds.AddField("C" + std::to_string(i), plat::ftString, 5);
    // A single record with no values is enough to get past the check for an empty listing, so the
    // column limit is what stops the export.
    ds.CreateDataSet();
    ds.Append();
    ds.Post();
    for (int i = 1; i <= 257; ++i)
        exportador.Campos.push_back("C" + std::to_string(i));
    {
        // The inner block closes the stream, so the old content is on disk before the export runs.
        std::ofstream previo(destino);
        previo << "anterior";
    }
    // Caught by hand because MensajeDeExportar returns only the text. Adding the prefix must not
    // turn the exception into a more general class.
    try {
        exportador.ExportDataSet();
        ADD_FAILURE() << "no exception";
    } catch (const EMaxColumnsReached& e) {
        EXPECT_EQ(std::string(e.what()), kPrefijo + "El número máximo de columnas (256) ha sido alcanzado.");
    }
    std::ifstream previo(destino);
    std::string contenido;
    std::getline(previo, contenido);
    EXPECT_EQ(contenido, "anterior") << "a failed export leaves the old workbook alone";
    EXPECT_EQ(Contenido(carpeta / "libros"), std::vector<std::string>{"listado.xlsx"});
}

TEST_F(ExcelExport, UnwritableTargetGivesThePrefixedMessage)
{
    DefinirCampos();
    AgregarFilas(1);
    exportador.FileName = (carpeta / "no-existe" / "listado.xlsx").string();
    // Opening is requested on purpose; otherwise an empty list of opened files would prove nothing
    // about the failure.
    exportador.ShowExcelAfterExport = true;
    const std::string mensaje = MensajeDeExportar();
    // Searching backwards from position 0 tests only whether the message starts this way. The rest
    // is the reason for the failure, whose wording is left open.
    EXPECT_EQ(mensaje.rfind(kPrefijo + "No se puede escribir el archivo " + exportador.FileName + ": ", 0), 0u)
        << mensaje;
    EXPECT_TRUE(abridor.Abiertos.empty());
    EXPECT_EQ(ventana.Cerrada, 1);
}

TEST_F(ExcelExport, ScrollHandlersAndControlsComeBackAfterSuccessAndFailure)
{
    DefinirCampos();
    AgregarFilas(5);
    // Both handlers add to one counter, so a single move with both in place counts 2 and a lost
    // handler leaves it at 1.
    int desplazamientos = 0;
    ds.AfterScroll = [&](plat::TClientDataSet&) { ++desplazamientos; };
    ds.BeforeScroll = [&](plat::TClientDataSet&) { ++desplazamientos; };
    // The first target succeeds and the second fails because its folder does not exist. The
    // handlers and controls have to be restored on both paths.
    for (const char* archivo : {"listado.xlsx", "no-existe/listado.xlsx"}) {
        SCOPED_TRACE(archivo);
        desplazamientos = 0;
        exportador.FileName = (carpeta / "libros" / archivo).string();
        // The message is ignored; the call serves to keep the expected failure of the second
        // target from ending the test.
        MensajeDeExportar();
        EXPECT_EQ(desplazamientos, 0) << "the walk through the rows is silent";
        EXPECT_FALSE(ds.ControlsDisabled());
        ds.First();
        EXPECT_EQ(desplazamientos, 2) << "both handlers are back";
    }
}

TEST_F(ExcelExport, OpensTheWorkbookOnlyWhenAsked)
{
    DefinirCampos();
    AgregarFilas(1);
    exportador.ExportDataSet();
    EXPECT_TRUE(abridor.Abiertos.empty());
    exportador.ShowExcelAfterExport = true;
    // The second export writes over the workbook of the first, so this also covers replacing an
    // existing file. The list holds one path because the first run opened nothing.
    exportador.ExportDataSet();
    EXPECT_EQ(abridor.Abiertos, std::vector<std::string>{destino});
}

TEST_F(ExcelExport, WithoutFileNameATemporaryWorkbookIsAlwaysOpened)
{
    DefinirCampos();
    AgregarFilas(2);
    exportador.FileName.clear();
    // With no file name this setting has no effect: the user would otherwise have no way of
    // knowing where the workbook went.
    exportador.ShowExcelAfterExport = false;
    exportador.ExportDataSet();
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(abridor.Abiertos.size(), 1u);
    const std::string abierto = abridor.Abiertos[0];
    EXPECT_EQ(abierto, exportador.ArchivoGenerado());
    EXPECT_EQ(fs::path(abierto).parent_path(), fs::path(exportador.CarpetaTemporal));
    EXPECT_EQ(fs::path(abierto).extension(), ".xlsx");
    EXPECT_EQ(LibroXlsx(abierto).Leer("B3").Texto, "Ana 2");
    // The workbook itself is the only entry, so no working file may stay next to it.
    EXPECT_EQ(Contenido(exportador.CarpetaTemporal).size(), 1u);
}

// ---- Version detection ------------------------------------------------------------

TEST_F(ExcelExport, VersionIsTheFirstOfficeKeyFound)
{
    struct Caso {
        std::vector<const char*> Claves;
        int Version;
    };
    // With several versions installed the highest wins, as 15 does over 11. When no known key
    // exists the answer is 99, which LimitesDeVersion treats like the recent versions.
    const std::vector<Caso> casos = {
        {{}, 99}, {{"8.0"}, 8}, {{"9.0"}, 9}, {{"11.0"}, 11}, {{"12.0"}, 12},
        {{"16.0"}, 16}, {{"11.0", "15.0"}, 15}, {{"13.0"}, 99},  // there never was a 13
    };
    for (const Caso& c : casos) {
        // The loop variable refers into the vector, so subtracting the start gives the case's
        // index. A registry file for each index keeps the keys of one case out of the next.
        plat::TRegistry hive((carpeta / ("reg-" + std::to_string(&c - casos.data()) + ".ini")).string());
        std::string nombre;
        for (const char* clave : c.Claves) {
            hive.CreateKey(std::string("\\Software\\Microsoft\\Office\\") + clave + "\\Excel");
            nombre += std::string(clave) + " ";
        }
        SCOPED_TRACE(nombre);
        EXPECT_EQ(TscExcelExport::DetectarVersion(hive), c.Version);
    }
}

TEST(ExcelLimites, RowsColumnsAndTextByVersion)
{
    struct Caso {
        int Version, Filas, Columnas, Texto;
    };
    // Rows and columns change together between 11 and 12. The text limit does not follow that
    // line: 9 has the long one, while 8 and 11 have 910.
    for (const Caso& c : std::vector<Caso>{{8, 65536, 256, 910},
                                           {9, 65536, 256, 99999},
                                           {11, 65536, 256, 910},
                                           {12, 1048576, 16384, 99999},
                                           {99, 1048576, 16384, 99999}}) {
        SCOPED_TRACE(c.Version);
        const TscExcelExport::TLimites l = TscExcelExport::LimitesDeVersion(c.Version);
        EXPECT_EQ(l.MaxFilas, c.Filas);
        EXPECT_EQ(l.MaxColumnas, c.Columnas);
        EXPECT_EQ(l.MaxLongitudTexto, c.Texto);
    }
}

// ---- Columns and formats ----------------------------------------------------------

TEST(ExcelColumnas, LettersInBijectiveBaseTwentySix)
{
    struct Caso {
        int Columna;
        const char* Letras;
    };
    // There is no zero digit, so the cases sit on both sides of each carry: 26 is Z and 27 is AA;
    // 702 is 26 * 26 + 26, ZZ, and 703 starts the three-letter names.
    for (const Caso& c : std::vector<Caso>{{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                           {256, "IV"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}}) {
        SCOPED_TRACE(c.Columna);
        EXPECT_EQ(FormatosExcel::LetrasColumna(c.Columna, 16384), c.Letras);
    }
    // The second argument is the highest column allowed and is itself valid; only the one after it
    // raises.
    EXPECT_EQ(FormatosExcel::LetrasColumna(256, 256), "IV");
    EXPECT_THROW(FormatosExcel::LetrasColumna(257, 256), EMaxColumnsReached);
}

TEST(ExcelColumnas, IdentificationColumnsByNameOrLabel)
{
    struct Caso {
        const char* Nombre;
        const char* Etiqueta;
        bool Identificacion;
    };
    // The name is compared whole and without regard to case, so COD_EMPLEADO does not match
    // COD_EMPL. The label only has to contain the word, with or without the accent, as "Nro.
    // IDENTIFICACIÓN" shows.
    const std::vector<Caso> casos = {
        {"cod_empl", "", true},
        {"Cod_Resp", "Responsable", true},
        {"COD_FREP", "", true},
        {"VALOR", "Identificacion", true},
        {"VALOR", "Nro. IDENTIFICACIÓN", true},
        {"VALOR", "Identificación", false},  // "ó" is not turned to upper case
        {"COD_EMPLEADO", "Código", false},
    };
    plat::TClientDataSet ds;
    // Several cases use VALOR, so the index is added to keep the field names distinct: VALOR3,
    // VALOR4 and VALOR5. The other names must stay exact because they are what is being tested.
    for (const Caso& c : casos)
        ds.AddField(std::string(c.Nombre) + (std::string(c.Nombre) == "VALOR" ? std::to_string(&c - casos.data()) : ""),
                    plat::ftFloat)
            .SetDisplayLabel(c.Etiqueta);
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(std::string(casos[i].Nombre) + " / " + casos[i].Etiqueta);
        EXPECT_EQ(FormatosExcel::EsColumnaIdentificacion(ds.Fields(static_cast<int>(i))), casos[i].Identificacion);
    }
}

struct CasoFecha {
    const char* Nombre;
    const char* Formato;
    char SeparadorFecha;
    const char* Esperado;
};

class ExcelFormatoFecha : public testing::TestWithParam<CasoFecha> {};

TEST_P(ExcelFormatoFecha, InTheWorkbooksCodes)
{
    // Within this test fs is the format settings and hides the filesystem alias of the same name.
    plat::FormatSettings fs;
    fs.dateSeparator = GetParam().SeparadorFecha;
    EXPECT_EQ(FormatosExcel::FormatoFecha(GetParam().Formato, fs), GetParam().Esperado);
}

// The slash in a mask stands for the session's separator, and a point is escaped to be shown
// literally. Minutes written as n become m, single quotes become double, and the AM/PM mark moves
// to the end, leaving its space behind in " h:mm AM/PM". The last argument names each case; those
// names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExcelFormatoFecha,
    testing::Values(CasoFecha{"FechaCorta", "dd/mm/yyyy", '/', "dd/mm/yyyy"},
                    CasoFecha{"Mayusculas", "DD/MM/YYYY", '/', "dd/mm/yyyy"},
                    CasoFecha{"SeparadorGuion", "dd/mm/yyyy", '-', "dd-mm-yyyy"},
                    CasoFecha{"SeparadorPuntoEscapado", "dd/mm/yyyy", '.', "dd\\.mm\\.yyyy"},
                    CasoFecha{"MinutosConN", "hh:nn:ss", '/', "hh:mm:ss"},
                    CasoFecha{"AmPmAlFinal", "hh:nn AM/PM", '/', "hh:mm AM/PM"},
                    CasoFecha{"AmPmAdelante", "ampm h:nn", '/', " h:mm AM/PM"},
                    CasoFecha{"TextoCitado", "d 'de' mmmm", '/', "d \"de\" mmmm"}),
    [](const testing::TestParamInfo<CasoFecha>& caso) { return std::string(caso.param.Nombre); });

TEST(ExcelFormatoColumna, NumberFormatsByKind)
{
    plat::FormatSettings fs;  // es-CO: masks keep "." and "," whatever the session shows
    plat::TClientDataSet ds;
    ds.AddField("DECIMAL", plat::ftFloat);
    ds.AddField("MASCARA", plat::ftFloat).DisplayFormat = "##0.00%";
    ds.AddField("ENTERO", plat::ftSmallint);
    ds.AddField("ENTERO_MASCARA", plat::ftInteger).DisplayFormat = "#,##0";
    ds.AddField("MONEDA", plat::ftCurrency).DisplayFormat = "0.0";  // currency ignores it
    ds.AddField("BCD", plat::ftBCD);
    ds.AddField("HORA", plat::ftTime);
    ds.AddField("MOMENTO", plat::ftDateTime);
    ds.AddField("TEXTO", plat::ftString, 10);
    ds.AddField("SI_NO", plat::ftBoolean);
    ds.CreateDataSet();
    // MOMENTO's format depends on the value in the current record, so a row has to exist before
    // the formats are asked for.
    ds.Append();
    ds.FieldByName("MOMENTO").SetAsDateTime(plat::EncodeDateTime(2026, 3, 1, 8, 30, 0, 0));
    ds.Post();

    struct Caso {
        const char* Campo;
        std::string Formato;
    };
    for (const Caso& c : std::vector<Caso>{{"DECIMAL", "#,##0.00"},
                                           {"MASCARA", "##0.00%"},
                                           {"ENTERO", "0"},
                                           {"ENTERO_MASCARA", "#,##0"},
                                           {"MONEDA", "$ #,##0.00"},
                                           {"BCD", "#,##0.00"},
                                           {"HORA", "hh:mm:ss"},
                                           {"MOMENTO", "dd/mm/yyyy hh:mm:ss"},
                                           {"TEXTO", "@"},
                                           {"SI_NO", ""}}) {
        SCOPED_TRACE(c.Campo);
        EXPECT_EQ(FormatosExcel::FormatoColumna(ds.FieldByName(c.Campo), fs), c.Formato);
    }

    // The same field at midnight loses the time part. The column's format is therefore not fixed
    // by the field's type alone, and the record on which it is asked matters.
    ds.Edit();
    ds.FieldByName("MOMENTO").SetAsDateTime(plat::EncodeDate(2026, 3, 1));
    ds.Post();
    EXPECT_EQ(FormatosExcel::FormatoColumna(ds.FieldByName("MOMENTO"), fs), "dd/mm/yyyy") << "no time part";
    // The settings are read on each call, so changing them here takes effect at once. The number
    // of currency decimals governs the plain decimal field too, and a currency text of several
    // letters is quoted so that its letters are not read as format codes.
    fs.currencyDecimals = 0;
    fs.currencyString = "COP";
    EXPECT_EQ(FormatosExcel::FormatoColumna(ds.FieldByName("MONEDA"), fs), "\"COP\" #,##0.");
    EXPECT_EQ(FormatosExcel::FormatoColumna(ds.FieldByName("DECIMAL"), fs), "#,##0.");
}

// ---- The desktop opener -----------------------------------------------------------

TEST(AbridorXdgOpenTest, StartsTheProgramOrSaysWhyNot)
{
    // The standard command true ignores its arguments and ends at once, so neither a desktop nor
    // the named file is needed.
    EXPECT_NO_THROW(AbridorXdgOpen("true").Abrir("/tmp/x.xlsx"));
    try {
        // A program that cannot be found must be reported to the caller as an exception naming the
        // file, and not fail silently in the child process.
        AbridorXdgOpen("varuno-no-existe").Abrir("/tmp/x.xlsx");
        ADD_FAILURE() << "no exception";
    } catch (const plat::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("No se puede abrir el archivo /tmp/x.xlsx: ", 0), 0u) << e.what();
    }
}

}  // namespace
