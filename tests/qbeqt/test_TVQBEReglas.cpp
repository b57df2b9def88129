/*
 * Checks the rules behind the query dialog as plain functions, with no widget involved. A picked
 * date goes through two of them: it is first rewritten in the field's format and then merged into
 * what the cell already holds. The others decide whether the dialog may close, find a field by its
 * description, clean up typed text and convert indicator flags to letters and back. The last tests
 * cover the ordering list, which keeps its entries as text in priority order.
 */
#include "qbe/qt/QbeOrden.h"
#include "qbe/qt/QbeReglas.h"

#include "tests/qbe/QbeFixtures.h"

#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(QbeReglas, OperadoresEnElOrdenDeLasListas)
{
    // Positions matter here: entries 9 and 12 are looked up by number, so an operator inserted
    // before them shifts what those positions mean.
    const auto& ops = QbeOperadores();
    EXPECT_EQ(ops.front().Codigo, "=");
    EXPECT_EQ(ops[9].Nombre, "Entre");
    EXPECT_EQ(ops[9].Codigo, "between    and");
    EXPECT_EQ(ops[12].Codigo, "EXPR( )");
    EXPECT_EQ(ops.back().Patron, "x=y AND x=z");
}

TEST(QbeReglas, LetrasDeIndicadorEnOrdenAIPJB)
{
    // Flags 0 and 3 of A, I, P, J, B are set, which gives "AJ". The way back accepts the letters
    // in any order, so "JA" sets the same two flags.
    EXPECT_EQ(QbeLetrasMarcadas({true, false, false, true, false}), "AJ");
    EXPECT_EQ(QbeLetrasMarcadas({}), "");
    const std::array<bool, 5> ja = QbeIndicadoresDe("JA");
    EXPECT_EQ(ja, (std::array<bool, 5>{true, false, false, true, false}));
    EXPECT_EQ(QbeIndicadoresDe("   "), (std::array<bool, 5>{}));
}

// One date case. The name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
struct CasoFecha {
    const char* nombre;
    const char* valor;
    const char* formato;
    const char* esperado;
};

class QbeFechaElegida : public testing::TestWithParam<CasoFecha> {};

// The pick is 05/03/2021 in the process's short date format, placeholder dd/mm/yyyy.
TEST_P(QbeFechaElegida, ValorDeLaCelda)
{
    FormatoProceso formato;
    plat::FormatSettings fs = plat::CurrentFormatSettings();
    // Fixes how the picked text is parsed: 05/03/2021 is 5 March here, while a month-first format
    // would make it 3 May.
    fs.shortDateFormat = "dd/mm/yyyy";
    plat::SetDefaultFormatSettings(fs);
    const CasoFecha& c = GetParam();
    EXPECT_EQ(QbeValorConFecha(c.valor, "dd/mm/yyyy", QbeFormatearFecha("05/03/2021", c.formato)), c.esperado);
}

// The date gets quotes when it follows a between and goes in bare when the cell is empty or held
// the placeholder. With yyyyddmm the day comes before the month, so 5 March gives 20210503.
INSTANTIATE_TEST_SUITE_P(
    Casos, QbeFechaElegida,
    testing::Values(CasoFecha{"CeldaVaciaRecibeLaFechaSola", "", "yyyy-mm-dd", "2021-03-05"},
                    CasoFecha{"TrasBetweenVaEntreComillas", "between", "yyyy-mm-dd", "between '2021-03-05'"},
                    CasoFecha{"SegundaFechaCompletaElRango", "between '2021-03-01' and ", "yyyy-mm-dd",
                              "between '2021-03-01' and '2021-03-05'"},
                    CasoFecha{"ElMarcadorSeBorraAntes", "dd/mm/yyyy", "dd/mm/yyyy", "05/03/2021"},
                    CasoFecha{"MesAbreviado", "", "yyyy-mmm-dd", "2021-mar-05"},
                    CasoFecha{"SinSeparadores", "", "yyyyddmm", "20210503"}),
    [](const testing::TestParamInfo<CasoFecha>& i) { return std::string(i.param.nombre); });

TEST(QbeReglas, UnaFechaQueNoConvierteNoSeEscribe)
{
    // Text that is no date gives an empty string instead of an exception.
    EXPECT_EQ(QbeFormatearFecha("Unknown", "dd/mm/yyyy"), "");
}

TEST(QbeReglas, CierreRestringidoCuentaElMarcadorComoValor)
{
    // The second argument is the restriction and the third allows the question about fetching all
    // rows. With both off, a dialog without criteria simply closes; one real value such as "> 5"
    // is enough to close without asking.
    EXPECT_EQ(QbeRevisarCierre({"", "dd/mm/yyyy"}, true, true, "dd/mm/yyyy"), QbeCierre::Cerrar);
    EXPECT_EQ(QbeRevisarCierre({"", ""}, true, true, "dd/mm/yyyy"), QbeCierre::Restringido);
    // Without the restriction the placeholder is no value: ask before all rows.
    EXPECT_EQ(QbeRevisarCierre({"", "dd/mm/yyyy"}, false, true, "dd/mm/yyyy"), QbeCierre::PreguntarTodos);
    EXPECT_EQ(QbeRevisarCierre({"", "dd/mm/yyyy"}, false, false, "dd/mm/yyyy"), QbeCierre::Cerrar);
    EXPECT_EQ(QbeRevisarCierre({"> 5", "dd/mm/yyyy"}, false, true, "dd/mm/yyyy"), QbeCierre::Cerrar);
}

TEST(QbeReglas, BuscarCampoPorDescripcionSinMayusculas)
{
    const std::vector<std::string> d{"Código", "Nombre del Empleado", "Fecha de Nacimiento", "NOMBRE CORTO"};
    // "nomb" fits entries 1 and 3 and the first match wins. The search looks inside the text, so
    // "corto" finds entry 3, and case folding covers accented letters too.
    EXPECT_EQ(QbeBuscarCampo(d, "nomb"), 1u);
    EXPECT_EQ(QbeBuscarCampo(d, "CÓDIGO"), 0u);
    EXPECT_EQ(QbeBuscarCampo(d, "corto"), 3u);
    EXPECT_FALSE(QbeBuscarCampo(d, "salario"));
}

TEST(QbeReglas, SaltosDeLineaYMarcadores)
{
    // A run of line breaks becomes a single blank, and the break at the end leaves one as well,
    // since nothing is trimmed here.
    EXPECT_EQ(QbeSinSaltos("in (1,\r\n\r\n2)\n"), "in (1, 2) ");
    EXPECT_TRUE(QbePareceMarcador("dd/mm/yyyy"));
    EXPECT_TRUE(QbePareceMarcador("01/MM/2021"));
    EXPECT_FALSE(QbePareceMarcador("01/02/1980"));
    // Without separators the format does not count as a placeholder, although it holds the letters
    // mm.
    EXPECT_FALSE(QbePareceMarcador("yyyymmdd"));
    EXPECT_FALSE(QbePareceMarcador("2021/mar/05")) << "a month name, in an offered format";
    EXPECT_FALSE(QbePareceMarcador("2021/dic/05"));
    EXPECT_EQ(QbeSinAceleradores("yyyy/&mm/dd"), "yyyy/mm/dd");
}

// --- The ordering list ---------------------------------------------------

TEST(QbeOrdenLista, UnCampoCortoSeOrdenaUnaSolaVez)
{
    QbeOrden orden;
    EXPECT_TRUE(orden.Agregar("NOM_EMPL", false));
    // The direction plays no part in the comparison: NOM_EMPL is already listed as ascending, so
    // adding it as descending is refused.
    EXPECT_FALSE(orden.Agregar("NOM_EMPL", true));
    // Only the first eight characters are compared: a prefixed reference comes twice.
    EXPECT_TRUE(orden.Agregar("BI_EMPLE.NOM_EMPL", false));
    EXPECT_TRUE(orden.Agregar("BI_EMPLE.NOM_EMPL", true));
    EXPECT_EQ(orden.Entradas(), (std::vector<std::string>{"NOM_EMPL - ASC", "BI_EMPLE.NOM_EMPL - ASC",
                                                          "BI_EMPLE.NOM_EMPL - DESC"}));
}

TEST(QbeOrdenLista, DireccionYPrioridad)
{
    QbeOrden orden;
    orden.Agregar("A", false);
    orden.Agregar("B", true);
    orden.Agregar("C", false);
    orden.CambiarDireccion(1, false);
    orden.CambiarDireccion(0, true);
    // Moving returns the entry's new position. C goes from 2 to 1, giving A, C, B; the first entry
    // cannot go up nor the last one down, so those calls return the position they were given.
    EXPECT_EQ(orden.Subir(2), 1u);
    EXPECT_EQ(orden.Subir(0), 0u);
    EXPECT_EQ(orden.Bajar(2), 2u);
    EXPECT_EQ(orden.Entradas(), (std::vector<std::string>{"A - DESC", "C - ASC", "B - ASC"}));
    orden.Borrar(0);
    // A position past the end is ignored.
    orden.Borrar(7);
    EXPECT_EQ(orden.Entradas(), (std::vector<std::string>{"C - ASC", "B - ASC"}));
    EXPECT_EQ(QbeReferenciaDeOrden("X.NOM - DESC"), "X.NOM");
}

}  // namespace
