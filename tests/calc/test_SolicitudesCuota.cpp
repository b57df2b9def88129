// A lender's batch without a server: the two readers, the request lines
// with their reasons, and the answers taken from a contract's available
// amount in file order.

#include "calc/LectorCsv.h"
#include "calc/LectorXlsx.h"
#include "calc/RespuestasSolicitudes.h"
#include "calc/SolicitudesCuota.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TClientDataSet.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Respuesta = SolicitudesCuota::Respuesta;

// Employee 10 has one contract with $ 1.000.000 available; 20 has two;
// 30 has a row without income.
std::vector<SolicitudesCuota::Contrato> Contratos()
{
    // Amounts are whole cents, so 100'000'000 is $ 1.000.000,00. The last member is the remark on
    // the contract's row, which ends up in the reason when nothing is available.
    return {{10, "A1", "ANA PEREZ", 100'000'000, ""},
            {20, "B1", "BETO RUIZ", 50'000'000, ""},
            {20, "B2", "BETO RUIZ", 20'000'000, ""},
            {30, "C1", "CARLOS DIAZ", 0, "!No Hay Ingresos"}};
}

// Takes the whole path from text to answers: the reader splits the text into numbered rows, Leer
// turns them into requests using the default number format, and Responder checks those against
// company 1. The contracts are built anew for each call, so nothing used up by one call is missing
// in the next. Errors of the readers pass through to the test.
std::vector<Respuesta> Responder(const std::string& csv)
{
    return SolicitudesCuota::Responder(SolicitudesCuota::Leer(LectorCsv::Leer(csv), plat::FormatSettings{}),
                                       Contratos(), 1);
}

TEST(SolicitudesCuotaTest, RequestsOnOneContractTakeFromItsAvailableInFileOrder)
{
    // In cents: 100'000'000 less 60'000'000 leaves 40'000'000. The second request asks for
    // 50'000'000, is refused and takes nothing. The third takes exactly the 40'000'000 left, so
    // the last one fails although it asks for a single cent.
    const std::vector<Respuesta> r = Responder("Identificacion;Cuota;Entidad\n"
                                               "10;600000;Banco Uno\n"
                                               "10;500000;Cooperativa Dos\n"
                                               "10;400000;Banco Tres\n"
                                               "10;0,01;Banco Cuatro\n");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_TRUE(r[0].Aprobada);
    EXPECT_EQ(*r[0].Antes, 100'000'000);
    EXPECT_EQ(*r[0].Despues, 40'000'000);
    EXPECT_FALSE(r[1].Aprobada) << "together they exceed the capacity";
    // The shortfall is 50'000'000 - 40'000'000 = 10'000'000 cents, written in the message as pesos
    // without decimals.
    EXPECT_EQ(r[1].Motivo, "La cuota supera el disponible en $ 100.000");
    EXPECT_EQ(*r[1].Antes, 40'000'000);
    EXPECT_EQ(*r[1].Despues, 40'000'000);
    EXPECT_TRUE(r[2].Aprobada) << "equal to what is left: it fits";
    EXPECT_EQ(*r[2].Despues, 0);
    EXPECT_FALSE(r[3].Aprobada);
    // With nothing left the reason is no longer a shortfall but the lack of capacity itself.
    EXPECT_EQ(r[3].Motivo, "Sin capacidad disponible");
    EXPECT_EQ(r[0].Nombre, "ANA PEREZ");
    EXPECT_EQ(r[0].Contrato, "A1");
    EXPECT_EQ(r[1].Entidad, "Cooperativa Dos");
}

// One bad line and the reason it must get. The name becomes part of the test's name, where
// GoogleTest accepts letters, digits and underscores.
struct LineaMala {
    const char* nombre;
    const char* linea;
    const char* motivo;  // the answer's reason starts with it
};

class LineaMalaTest : public testing::TestWithParam<LineaMala> {};

// Each case follows a good line "10;A1;100;12;Banco" in its own file.
TEST_P(LineaMalaTest, IsRejectedWithItsOwnReason)
{
    const std::vector<Respuesta> r =
        Responder(std::string("Identificación,Contrato,Cuota,Meses,Entidad\n10,A1,100,12,Banco\n") + GetParam().linea +
                  "\n10,A1,50,,Banco\n");
    ASSERT_EQ(r.size(), 3u) << "nothing skipped";
    EXPECT_TRUE(r[0].Aprobada);
    EXPECT_FALSE(r[1].Aprobada);
    EXPECT_EQ(r[1].Linea, 3);
    // Compares the beginning only, so a case may leave out the rest of a longer reason.
    EXPECT_EQ(r[1].Motivo.rfind(GetParam().motivo, 0), 0u) << r[1].Motivo;
    EXPECT_TRUE(r[2].Aprobada) << "a bad line takes nothing from the contract";
    EXPECT_EQ(*r[2].Antes, 100'000'000 - 10'000);
}

INSTANTIATE_TEST_SUITE_P(
    Lineas, LineaMalaTest,
    testing::Values(
        LineaMala{"Vacia", "", "Línea vacía"},
        LineaMala{"SoloSeparadores", ",,,,", "Línea vacía"},
        LineaMala{"Repetida", "10,a1,100.00,12,BANCO", "Línea repetida: igual a la línea 2"},
        LineaMala{"IdentificacionDesconocida", "99,,100,,Banco", "La identificación 99 no tiene contratos activos en la empresa 1"},
        LineaMala{"VariosContratosSinIndicar", "20,,100,,Banco", "El empleado tiene varios contratos activos (B1, B2): indique el contrato"},
        LineaMala{"ContratoDeOtraEmpresa", "10,Z9,100,,Banco", "El contrato «Z9» no es un contrato activo del empleado en la empresa 1"},
        LineaMala{"FaltaIdentificacion", ",A1,100,,Banco", "Falta la identificación"},
        LineaMala{"IdentificacionConPuntos", "10.508,A1,100,,Banco", "La identificación «10.508» no es un número"},
        LineaMala{"FaltaCuota", "10,A1,,,Banco", "Falta la cuota"},
        LineaMala{"CuotaNoNumero", "10,A1,cien,,Banco", "La cuota «cien» no es un valor válido"},
        LineaMala{"CuotaNegativa", "10,A1,-100,,Banco", "La cuota «-100» no es un valor válido: debe ser mayor que cero"},
        LineaMala{"CuotaCero", "10,A1,0,,Banco", "La cuota «0» no es un valor válido: debe ser mayor que cero"},
        LineaMala{"SeparadorDeMiles", "10,A1,\"1.500.000\",,Banco", "La cuota «1.500.000» no es un valor válido"},
        LineaMala{"MilesQueCambiaElValor", "10,A1,1.500,,Banco", "La cuota «1.500» no es un valor válido"},
        LineaMala{"MesesCero", "10,A1,100,0,Banco", "Los meses «0» no son un número entero"},
        LineaMala{"MesesConDecimales", "10,A1,100,\"1,5\",Banco", "Los meses «1,5» no son un número entero"},
        LineaMala{"MasCamposQueElEncabezado", "10,A1,100,12,Banco,sobra", "La línea tiene más campos que el encabezado"},
        LineaMala{"SinCapacidad", "30,,100,,Banco", "Sin capacidad disponible: !No Hay Ingresos"}),
    [](const testing::TestParamInfo<LineaMala>& i) { return std::string(i.param.nombre); });

TEST(SolicitudesCuotaTest, TheSessionsDecimalMarkAndThePointBothRead)
{
    // The decimal comma of the session gives 1000,5 = 100'050 cents, and the point gives 1000.25 =
    // 100'025 cents. The titles match whatever their letter case. The three amounts differ, so
    // none is a repetition, and their sum fits the contract.
    const std::vector<Respuesta> r = Responder("identificacion;CUOTA\n10;\"1000,5\"\n10;1000.25\n10;1000\n");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(*r[0].Cuota, 100'050);
    EXPECT_EQ(*r[1].Cuota, 100'025);
    EXPECT_EQ(*r[2].Cuota, 100'000);
    for (const Respuesta& x : r)
        EXPECT_TRUE(x.Aprobada) << x.Motivo;
}

TEST(SolicitudesCuotaTest, AFileWithoutTheColumnsNamesTheOnesExpected)
{
    // Neither column, one of the two, and no text at all must lead to the same message. FAIL
    // returns from the test, so a reader that does not throw is reported at once.
    for (const char* archivo : {"Nombre;Valor\nx;1\n", "Identificacion;Valor\n10;1\n", ""}) {
        try {
            Responder(archivo);
            FAIL() << archivo;
        } catch (const plat::EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("se esperan Identificacion y Cuota, y si se quiere Contrato, Meses y "
                                                 "Entidad"),
                      std::string::npos)
                << e.what();
        }
    }
    // Titles are compared without regard to case, so Cuota and cuota are one column given twice,
    // and the file is refused instead of one of them being picked.
    EXPECT_THROW(Responder("Cuota;Identificacion;cuota\n1;10;2\n"), plat::EConvertError);
    try {
        // Blank lines are answered when the file also holds a request, but a file with nothing
        // except blank lines after its titles is an error. The line with a lone separator counts
        // as blank too.
        Responder("Identificacion;Cuota\n\n;\n");
        FAIL() << "a file with titles only";
    } catch (const plat::EConvertError& e) {
        EXPECT_STREQ(e.what(), "El archivo no tiene solicitudes después de la línea de los títulos");
    }
}

// --- The readers -------------------------------------------------------------------

std::vector<std::vector<std::string>> Celdas(const std::vector<FilaTexto>& filas)
{
    std::vector<std::vector<std::string>> celdas;
    for (const FilaTexto& f : filas)
        celdas.push_back(f.Celdas);
    return celdas;
}

TEST(LectorCsvTest, QuotesSeparatorsLineEndsAndTheByteOrderMark)
{
    // The literal is split after the byte order mark because the letter a that follows is a
    // hexadecimal digit and would be read as part of the last escape. The text mixes both line
    // endings, a doubled quote inside a quoted field, and a line break inside quotes.
    const std::vector<FilaTexto> filas =
        LectorCsv::Leer("\xEF\xBB\xBF" "a;\"b;c\";\"d \"\"e\"\"\"\r\n\"lí\nnea\";;\n\nf\n");
    EXPECT_EQ(Celdas(filas), (std::vector<std::vector<std::string>>{
                                 {"a", "b;c", "d \"e\""}, {"lí\nnea", "", ""}, {""}, {"f"}}));
    EXPECT_EQ(filas[2].Linea, 4) << "a quoted line end counts as a line";
    // With a comma and a semicolon in the line, the comma separates here and the semicolon remains
    // text.
    EXPECT_EQ(Celdas(LectorCsv::Leer("x,y;z\n")), (std::vector<std::vector<std::string>>{{"x", "y;z"}}));
}

TEST(LectorCsvTest, MalformedTextNamesItsLine)
{
    const struct {
        const char* texto;
        const char* mensaje;
    } casos[] = {
        {"a;b\n\"abierta;c\n", "línea 2: las comillas abiertas no se cierran"},
        {"a;b\n\"x\"y;c\n", "línea 2: hay texto después de la comilla"},
        {"a;b\nx\"y;c\n", "línea 2: hay una comilla dentro de un campo sin comillas"},
        {"a;b\nx;\xC3\n", "línea 2: no está escrito en UTF-8"},
    };
    for (const auto& c : casos) {
        try {
            LectorCsv::Leer(c.texto);
            FAIL() << c.texto;
        } catch (const plat::EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
        }
    }
}

// The same requests as a workbook: numbers as numbers, texts shared or
// (constant-memory mode) inline, rich text, a row left out between two.
std::string LibroSolicitudes(bool enLinea)
{
    const TempFolder carpeta;
    const std::string ruta = carpeta / (enLinea ? "enlinea.xlsx" : "compartidas.xlsx");
    lxw_workbook_options opciones{};
    // In constant-memory mode libxlsxwriter writes a row out once a later one is begun, so the
    // cells below have to be written row by row from top to bottom.
    opciones.constant_memory = enLinea ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* libro = workbook_new_opt(ruta.c_str(), &opciones);
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Solicitudes");
    const char* titulos[] = {"IDENTIFICACIÓN", "Contrato", "Cuota", "Meses", "Entidad"};
    for (lxw_col_t c = 0; c < 5; ++c)
        worksheet_write_string(hoja, 0, c, titulos[c], nullptr);
    worksheet_write_number(hoja, 1, 0, 10, nullptr);
    worksheet_write_number(hoja, 1, 2, 600000, nullptr);
    worksheet_write_number(hoja, 1, 3, 12, nullptr);
    // The lender's name in two runs of rich text.
    lxw_format* negrita = workbook_add_format(libro);
    format_set_bold(negrita);
    // Each run pairs a format with its text, and a null format means the default one. The list of
    // runs has to end with a null pointer.
    lxw_rich_string_tuple banco{nullptr, const_cast<char*>("Banco ")}, uno{negrita, const_cast<char*>("Uno")};
    lxw_rich_string_tuple* partes[] = {&banco, &uno, nullptr};
    worksheet_write_rich_string(hoja, 1, 4, partes, nullptr);
    worksheet_write_number(hoja, 3, 0, 20, nullptr);
    worksheet_write_string(hoja, 3, 1, "B2", nullptr);
    // The sum is stored as 0.30000000000000004 and has to come out as the same 30 cents that the
    // text 0.3 gives in the CSV.
    worksheet_write_number(hoja, 3, 2, 0.1 + 0.2, nullptr);
    worksheet_write_string(hoja, 3, 4, "Coop", nullptr);
    worksheet_write_number(hoja, 4, 0, 10, nullptr);
    // An amount typed as text goes through the same reading as a CSV field, decimal comma
    // included.
    worksheet_write_string(hoja, 4, 2, "500000,5", nullptr);
    // Closing is what writes the file and frees the workbook, so the bytes can be read only after
    // it.
    workbook_close(libro);
    return TempFolder::Read(ruta);
}

TEST(LectorXlsxTest, AWorkbookGivesTheAnswersOfTheSameCsv)
{
    const std::string csv = "Identificacion;Contrato;Cuota;Meses;Entidad\n"
                            "10;;600000;12;Banco Uno\n"
                            "\n"
                            "20;B2;0.3;;Coop\n"
                            "10;;\"500000,5\";;\n";
    const std::vector<Respuesta> esperadas = Responder(csv);
    ASSERT_EQ(esperadas.size(), 4u);
    EXPECT_EQ(esperadas[1].Motivo, "Línea vacía");
    for (const bool enLinea : {false, true}) {
        const std::vector<Respuesta> r = SolicitudesCuota::Responder(
            SolicitudesCuota::Leer(LectorXlsx::Leer(LibroSolicitudes(enLinea)), plat::FormatSettings{}),
            Contratos(), 1);
        ASSERT_EQ(r.size(), esperadas.size()) << enLinea;
        for (std::size_t i = 0; i < r.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r[i].Linea, esperadas[i].Linea);
            EXPECT_EQ(r[i].Aprobada, esperadas[i].Aprobada);
            EXPECT_EQ(r[i].Motivo, esperadas[i].Motivo);
            // The optional values are compared without being dereferenced, so a missing amount
            // matches a missing one and nothing else.
            EXPECT_EQ(r[i].Cuota, esperadas[i].Cuota);
            EXPECT_EQ(r[i].Despues, esperadas[i].Despues);
            EXPECT_EQ(r[i].Meses, esperadas[i].Meses);
            EXPECT_EQ(r[i].Entidad, esperadas[i].Entidad);
        }
    }
}

TEST(LectorXlsxTest, AFileThatIsNoWorkbookIsRefused)
{
    // A CSV under the wrong reader, a text that starts with the ZIP signature but holds no
    // archive, and no bytes at all. The length 10 takes in the literal's closing zero byte.
    for (const std::string& bytes : {std::string("Identificacion;Cuota\n10;5\n"), std::string("PK\x03\x04 roto", 10),
                                    std::string()}) {
        EXPECT_THROW(LectorXlsx::Leer(bytes), plat::EConvertError);
    }
}

// The answer workbook read back: one row per request, the texts and amounts as answered.
TEST(RespuestasSolicitudesTest, TheWorkbookHoldsEveryAnswerAndNoTemporaryStays)
{
    const TempFolder carpeta;
    const std::string ruta = carpeta / "respuestas.xlsx";
    plat::TClientDataSet ds("cdsSolicitudes");
    // The order is fixed: define the columns, fill in the answers, then write the workbook from
    // the dataset.
    RespuestasSolicitudes::Definir(ds);
    RespuestasSolicitudes::Llenar(ds, Responder("Identificacion;Cuota;Meses\n10;600000,5;12\n99;1;\n"));
    RespuestasSolicitudes::Guardar(ds, ruta);
    const std::vector<FilaTexto> filas = LectorXlsx::Leer(TempFolder::Read(ruta));
    ASSERT_EQ(filas.size(), 3u);
    EXPECT_EQ(filas[0].Celdas.front(), "Línea");
    EXPECT_EQ(filas[0].Celdas.back(), "Disponible después");
    // The amounts appear in pesos, not cents: 1000000 less 600000.5 leaves 399999.5. The blank
    // between contract and months is the lender, absent from this file, and the one after the
    // decision is the reason, empty for an approval.
    EXPECT_EQ(filas[1].Celdas, (std::vector<std::string>{"2", "10", "ANA PEREZ", "A1", "", "12", "1000000",
                                                         "600000.5", "Aprobada", "", "399999.5"}));
    EXPECT_EQ(filas[2].Celdas[8], "Rechazada");
    EXPECT_EQ(filas[2].Celdas[9], "La identificación 99 no tiene contratos activos en la empresa 1");
    // Counts the folder's entries. Any helper file that saving left beside the workbook would make
    // it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(carpeta.Path()), fs::directory_iterator()), 1);
}

}  // namespace
