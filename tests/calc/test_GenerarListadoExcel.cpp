// The data module's Excel listing: a seeded company's result rows as the
// "Nivel Endeudamiento" workbook, and the refusal of an empty result.

#include "LibroXlsx.h"
#include "DemoModule.h"
#include "NmQolbaServerFixture.h"

#include "calc/FormatosExcel.h"
#include "calc/IAbridorArchivo.h"
#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qolbatest::Motor;
using qolbatest::NmQolbaServerTest;
using xlsxtest::LibroXlsx;

// Records each path it is asked to open instead of launching anything, so the tests can assert
// both that the workbook was opened and that it was not.
class AbridorGrabador : public IAbridorArchivo {
public:
    void Abrir(const std::string& archivo) override { Abiertos.push_back(archivo); }
    std::vector<std::string> Abiertos;
};

// Listed in sheet order: the title at index i belongs in column i + 1, so these sixteen cover A to
// P. A change in the visible fields has to be made here too, and it shifts the column letters used
// in the tests below.
const std::vector<std::string> kTitulos = {
    "Identificación", "Apellido", "Nombre", "Contrato", "Cargo", "Centro de Costo", "Ingresos", "Egresos",
    "Valor Máximo", "Porcentaje Máximo", "Valor Disponible", "Porcentaje Disponible", "Nivel de Endeudamiento",
    "Observaciones", "Fecha de Ingreso", "Egresos Ley 1527"};

class ListadoExcel : public NmQolbaServerTest {
protected:
    void SetUp() override
    {
        NmQolbaServerTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function. Without
        // this check the code would go on to dereference conexion.
        if (IsSkipped() || HasFatalFailure())
            return;
        qolbatest::OpenDemoModule(dm, *conexion, plat::EncodeDate(2026, 5, 1), plat::EncodeDate(2026, 6, 30));
        dm.GenerarDatosReporte();
        // The tests read row 2 of the sheet and position on the first row, so an empty or tiny run
        // must stop here rather than weaken them.
        ASSERT_GT(dm.cdsQolbe.RecordCount(), 10);
        dm.gStArchivoExcel = folder + "/listado.xlsx";
        dm.AbridorArchivo = &abridor;
    }

    // lib must stay declared before dm: members are constructed in declaration order and dm is
    // initialised with it.
    TDtmGnLibre lib;
    TDtmNmQolba dm{lib};
    AbridorGrabador abridor;
};

TEST_P(ListadoExcel, EveryResultRowWithTheVisibleFieldsEvenWhenFiltered)
{
    // Taken before the filter is set, so it is the full number of result rows. The filter matches
    // no contract, which means an export that respected it would find nothing to write.
    const int filas = dm.cdsQolbe.RecordCount();
    dm.cdsQolbe.SetFilter("NRO_CONT = 'NINGUNO'");
    dm.cdsQolbe.SetFiltered(true);
    dm.gBoAbrirExcel = false;
    dm.GenerarListadoExcel();

    // The export has to drop the filter to reach every row, and it leaves the dataset that way,
    // with the filter text emptied as well.
    EXPECT_FALSE(dm.cdsQolbe.Filtered());
    EXPECT_EQ(dm.cdsQolbe.Filter(), "");
    EXPECT_TRUE(abridor.Abiertos.empty()) << "the choice was not to open it";
    const LibroXlsx libro(dm.gStArchivoExcel);
    EXPECT_EQ(libro.NombreHoja(), "Nivel Endeudamiento");
    // The extra row is the header.
    ASSERT_EQ(static_cast<int>(libro.Filas().size()), filas + 1);
    // Index 0 checks A1 and index 15 checks P1; 16384 is passed as the highest column allowed.
    for (std::size_t i = 0; i < kTitulos.size(); ++i)
        EXPECT_EQ(libro.Leer(FormatosExcel::LetrasColumna(static_cast<int>(i) + 1, 16384) + "1").Texto, kTitulos[i]);
    EXPECT_FALSE(libro.Leer("Q1").Existe) << "the ordinary deductions are hidden";

    // The first row as the dataset holds it, in key order.
    dm.cdsQolbe.First();
    const xlsxtest::Celda id = libro.Leer("A2");
    // Both sides are compared as numbers, so the way the cell spells the identification does not
    // matter.
    EXPECT_EQ(std::stod(id.Texto), dm.cdsQolbe.FieldByName("COD_EMPL").AsFloat());
    EXPECT_EQ(id.Formato, "General") << "identification numbers without grouping";
    EXPECT_EQ(libro.Leer("B2").Texto, plat::Trim(dm.cdsQolbe.FieldByName("APE_EMPL").AsString()));
    EXPECT_EQ(libro.Leer("B2").Formato, "@");
    const xlsxtest::Celda ingresos = libro.Leer("G2");
    EXPECT_DOUBLE_EQ(std::stod(ingresos.Texto), dm.cdsQolbe.FieldByName("VAL_INGR").AsFloat());
    EXPECT_EQ(ingresos.Formato, "##0.00");
    EXPECT_EQ(libro.Leer("J2").Formato, "##0.00%");
    const xlsxtest::Celda ingreso = libro.Leer("O2");
    // The cell stores the date as a serial day number equal to the TDateTime value; only the cell
    // format turns it into a date.
    EXPECT_EQ(std::stod(ingreso.Texto), dm.cdsQolbe.FieldByName("FEC_INGR").AsDateTime());
    EXPECT_EQ(ingreso.Formato, "dd/mm/yyyy");
    EXPECT_NEAR(libro.Ancho(5), 41, 1) << "Cargo, 40 characters";
    EXPECT_NEAR(libro.Ancho(14), 255, 1) << "Observaciones, capped at the widest column";
}

// NIV_ENDE stores "P" and "A" as a fraction and the others as the level
// itself; every row of the sheet reads as the same kind of percentage.
TEST_P(ListadoExcel, LevelReadsAsAPercentageForEveryType)
{
    struct Caso {
        const char* tipo;
        double nivEnde;
        double celda;
    };
    // "P" and "A" go to the cell unchanged, while "V" is divided by 100: 6.82 becomes 0.0682,
    // which the percent format shows as 6.82%. The lower-case "p" is not taken for "P", so its 8
    // is a level and becomes 0.08.
    const Caso casos[] = {{"P", 0.08, 0.08}, {"A", 0.4189, 0.4189}, {"V", 6.82, 0.0682}, {"p", 8, 0.08}};
    dm.gBoAbrirExcel = false;
    dm.QryNmContr.AutoApply = false;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("TIP_ENDE '") + c.tipo + "'");
        dm.QryNmContr.First();
        dm.QryNmContr.Edit();
        dm.QryNmContr.FieldByName("TIP_ENDE").SetAsString(c.tipo);
        dm.QryNmContr.Post();
        dm.cdsQolbe.First();
        // The type is edited in one dataset and the level in the other, each on its first row. If
        // those rows were different contracts, the level would be read through the wrong type and
        // the case would prove nothing.
        ASSERT_EQ(dm.cdsQolbe.FieldByName("NRO_CONT").AsString(), dm.QryNmContr.FieldByName("NRO_CONT").AsString());
        dm.cdsQolbe.Edit();
        dm.cdsQolbe.FieldByName("NIV_ENDE").SetAsFloat(c.nivEnde);
        dm.cdsQolbe.Post();
        dm.GenerarListadoExcel();
        const xlsxtest::Celda nivel = LibroXlsx(dm.gStArchivoExcel).Leer("M2");
        // The tolerance absorbs the binary rounding of a division such as 6.82 / 100.
        EXPECT_NEAR(std::stod(nivel.Texto), c.celda, 1e-12);
        EXPECT_EQ(nivel.Formato, "##0.00%");
        // Go back to the edited row before reading it. The scaling must happen only on the way to
        // the cell: were it written back, a second export would divide by 100 again.
        dm.cdsQolbe.First();
        EXPECT_DOUBLE_EQ(dm.cdsQolbe.FieldByName("NIV_ENDE").AsFloat(), c.nivEnde) << "the stored value stays";
    }
}

// The rows without capacity stand out by a rule of the sheet over every
// written row, not by another column or another value.
TEST_P(ListadoExcel, RowsWithoutCapacityStandOutByAConditionalFormat)
{
    dm.gBoAbrirExcel = false;
    dm.GenerarListadoExcel();
    pugi::xml_document hoja;
    ASSERT_TRUE(hoja.load_string(xlsxtest::LeerParte(dm.gStArchivoExcel, "xl/worksheets/sheet1.xml").c_str()));
    const pugi::xml_node formato = hoja.child("worksheet").child("conditionalFormatting");
    ASSERT_TRUE(formato) << "no conditional format in the sheet";
    // The range starts below the header and ends at the last written row: 12 results give
    // "A2:P13".
    EXPECT_EQ(std::string(formato.attribute("sqref").value()), "A2:P" + std::to_string(dm.cdsQolbe.RecordCount() + 1));
    const pugi::xml_node regla = formato.child("cfRule");
    EXPECT_EQ(std::string(regla.attribute("type").value()), "expression");
    // The column is fixed by "$" and the row is relative, so every cell of row 5 tests K5 and the
    // whole row is marked together. Rounding to two decimals makes 0.004 count as nothing
    // available.
    EXPECT_EQ(std::string(regla.child_value("formula")), "ROUND($K2,2)<=0") << "K: Valor Disponible";
    pugi::xml_document estilos;
    ASSERT_TRUE(estilos.load_string(xlsxtest::LeerParte(dm.gStArchivoExcel, "xl/styles.xml").c_str()));
    // Conditional formats take their look from the differential styles in dxfs, not from the
    // ordinary cell styles.
    EXPECT_TRUE(estilos.child("styleSheet").child("dxfs").child("dxf").child("fill")) << "the mark fills the row";
}

TEST_P(ListadoExcel, OpensTheWorkbookWhenAsked)
{
    // gBoAbrirExcel is not touched here, so the test also fixes its default, which is to open.
    // Comparing the whole vector demands exactly one opening, with the path that was written.
    dm.GenerarListadoExcel();
    EXPECT_EQ(abridor.Abiertos, std::vector<std::string>{dm.gStArchivoExcel});
}

INSTANTIATE_TEST_SUITE_P(Motores, ListadoExcel, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         qolbatest::NombreMotor);

// Needs no database: dm is never opened and no data is generated, so the result has no rows.
TEST(ListadoExcelVacio, AnEmptyResultWritesNoFile)
{
    TDtmGnLibre lib;
    TDtmNmQolba dm(lib);
    // The process id keeps test processes running at the same time from sharing a file name.
    const fs::path archivo = fs::temp_directory_path() / ("varuno-vacio-" + std::to_string(::getpid()) + ".xlsx");
    dm.gStArchivoExcel = archivo.string();
    try {
        dm.GenerarListadoExcel();
        ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "La consulta no contiene registros para exportar.");
    }
    // The refusal must come before the file is created, so that no empty workbook is left behind.
    EXPECT_FALSE(fs::exists(archivo));
}

}  // namespace
