/*
 * Checks how the additional filters of a query become SQL. AgregarCondicion receives a table, a
 * column and the value typed for it, and appends an AND group to the join text; a value it cannot
 * accept raises plat::EConvertError and leaves the join as it was. The two tables of Caso rows
 * cover both outcomes. The last tests check the filter table, whose order separates contract
 * columns from employee columns, the quoted list of indicator letters, and the values kept in
 * TFiltrosAdicionales.
 */
#include "qbe/TFiltrosAdicionales.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Caso {
    const char* nombre;
    const char* tabla;
    const char* columna;
    const char* valor;
    // For Condicion this is the exact text appended to the join; for CondicionInsegura it is the
    // start of the error message, which names the filter.
    const char* esperado;
};

void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nombre;
}

class Condicion : public testing::TestWithParam<Caso> {};

TEST_P(Condicion, SeAgrega)
{
    // Starting from " X" instead of an empty string shows that the condition is appended and the
    // existing text is kept.
    std::string join = " X";
    AgregarCondicion(GetParam().tabla, join, GetParam().columna, GetParam().valor);
    EXPECT_EQ(join, std::string(" X") + GetParam().esperado);
}

// The column decides the form: COD_CARG is matched with LIKE, COD_CCOS is compared as a number and
// FEC_INGR as a quoted date. A value without an operator gets =, so 100 becomes COD_CCOS=100,
// while "> 5" keeps its own. The comma in 1,5 is a decimal separator and is written as a point,
// but in IN (1,2) it still separates two values. 01/02/2020 stays as typed, whereas 2026/05/26 is
// rewritten in ISO form. An empty or blank value adds nothing.
INSTANTIATE_TEST_SUITE_P(
    AgregarCondicion, Condicion,
    testing::Values(
        Caso{"TextoConLike", "NM_CONTR", "COD_CARG", "ing%", " AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('ing%'))"},
        // A typed backslash means itself on PostgreSQL too.
        Caso{"TextoConBarraInvertida", "NM_CONTR", "COD_CARG", "a\\b%",
             " AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('a\\\\b%') ESCAPE '\\')"},
        Caso{"TextoConComilla", "BI_EMPLE", "APE_EMPL", "O'NEIL", " AND (UPPER (BI_EMPLE.APE_EMPL) LIKE UPPER ('O''NEIL'))"},
        Caso{"Valor", "NM_CONTR", "COD_CCOS", "100", " AND (NM_CONTR.COD_CCOS=100)"},
        Caso{"ValorNegativo", "NM_CONTR", "COD_NIV1", "-3", " AND (NM_CONTR.COD_NIV1=-3)"},
        Caso{"ValorConOperador", "NM_CONTR", "COD_CCOS", "> 5", " AND (NM_CONTR.COD_CCOS > 5)"},
        Caso{"ValorLista", "NM_CONTR", "COD_CCOS", "IN (1,2)", " AND (NM_CONTR.COD_CCOS IN (1,2))"},
        Caso{"FechaDeContratoCitada", "NM_CONTR", "FEC_INGR", "01/02/2020", " AND (NM_CONTR.FEC_INGR='01/02/2020')"},
        Caso{"FechaDeNacimientoCitada", "BI_EMPLE", "FEC_NACI", "01/02/1980", " AND (BI_EMPLE.FEC_NACI='01/02/1980')"},
        Caso{"FechaConOperador", "NM_CONTR", "FEC_INGR", "> '01/01/2020'", " AND (NM_CONTR.FEC_INGR > '01/01/2020')"},
        Caso{"FechaDeOtroFormatoEnIso", "NM_CONTR", "FEC_INGR", "2026/05/26", " AND (NM_CONTR.FEC_INGR='2026-05-26')"},
        Caso{"FechaDeOtroFormatoConOperador", "BI_EMPLE", "FEC_NACI", "< '05/26/1980'",
             " AND (BI_EMPLE.FEC_NACI < '1980-05-26')"},
        Caso{"ValorConComaDecimal", "NM_CONTR", "COD_AREA", "1,5", " AND (NM_CONTR.COD_AREA=1.5)"},
        Caso{"Vacio", "NM_CONTR", "COD_CCOS", "", ""},
        Caso{"Blancos", "NM_CONTR", "COD_CARG", "   ", ""}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

class CondicionInsegura : public testing::TestWithParam<Caso> {};

TEST_P(CondicionInsegura, SeRechazaSinTocarElJoin)
{
    std::string join = " X";
    try {
        AgregarCondicion(GetParam().tabla, join, GetParam().columna, GetParam().valor);
        FAIL() << "se esperaba un error";
    } catch (const plat::EConvertError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(GetParam().esperado)) << e.what();
    }
    // Reached only after the catch, since FAIL returns. The value must therefore be validated
    // before anything is appended, or a half-written condition would remain in the join.
    EXPECT_EQ(join, " X");
}

// Pasted unchanged, 100) OR (1=1 would close the group and add a second one that holds for every
// row. 1.067.625 is refused, not read as a number with thousands separators.
INSTANTIATE_TEST_SUITE_P(
    AgregarCondicion, CondicionInsegura,
    testing::Values(Caso{"ParentesisInyectado", "NM_CONTR", "COD_CCOS", "100) OR (1=1", "Filtro «Centro de Costo»: "},
                    Caso{"SentenciaDetras", "NM_CONTR", "COD_CCOS", "100; DROP TABLE NM_CONTR", "Filtro «Centro de Costo»: "},
                    Caso{"FechaInyectada", "NM_CONTR", "FEC_INGR", "01/02/2020' OR '1'='1", "Filtro «Fecha de Contrato»: "},
                    Caso{"CampoAjeno", "NM_CONTR", "COD_CCOS", "> BI_EMPLE.COD_EMPL", "Filtro «Centro de Costo»: "},
                    Caso{"SeparadorDeMiles", "NM_CONTR", "COD_AREA", "1.067.625", "Filtro «Area de Riesgo»: "},
                    Caso{"FechaEnFormatoNoOfrecido", "NM_CONTR", "FEC_INGR", "26-05-2026", "Filtro «Fecha de Contrato»: "}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

TEST(FiltrosAdicionales, TablaEnElOrdenDelDialogo)
{
    const auto& t = FiltrosAdicionales();
    EXPECT_EQ(t.front().Columna, "COD_CARG");
    // kFiltrosContrato must equal the number of leading NM_CONTR rows: the last of them is
    // FEC_INGR and the next row, NOM_EMPL, belongs to BI_EMPLE. A filter added on either side has
    // to keep that split.
    EXPECT_EQ(t[kFiltrosContrato - 1].Columna, "FEC_INGR");
    EXPECT_EQ(t[kFiltrosContrato].Columna, "NOM_EMPL");
    EXPECT_EQ(t.back().Columna, "EST_CIVI");
    for (std::size_t k = 0; k < t.size(); ++k)
        EXPECT_EQ(t[k].Tabla, k < kFiltrosContrato ? "NM_CONTR" : "BI_EMPLE") << t[k].Columna;
}

TEST(FiltrosAdicionales, IndicadoresEnOrdenFijo)
{
    // The order of the result is A, I, P, J, B whatever order the letters are given in, and an
    // unknown letter such as X is dropped.
    EXPECT_EQ(ListaIndicadores("PA"), "'A','P'");
    EXPECT_EQ(ListaIndicadores("JA"), "'A','J'");
    EXPECT_EQ(ListaIndicadores("BJPIA"), "'A','I','P','J','B'");
    EXPECT_EQ(ListaIndicadores("X"), "");
}

TEST(FiltrosAdicionales, ValoresPorColumna)
{
    TFiltrosAdicionales f;
    EXPECT_FALSE(f.HayValorContrato());
    // Valor returns a reference that can be assigned, and finds the column without regard to case.
    f.Valor("cod_ccos") = "100";
    EXPECT_TRUE(f.HayValorContrato());
    EXPECT_FALSE(f.HayValorEmpleado());
    f.Valor("EST_CIVI") = " ";
    EXPECT_FALSE(f.HayValorEmpleado());
    // Neither letter is a known indicator, so a text that is not empty still counts as no
    // indicator.
    f.FStValorIndicador = "XZ";
    EXPECT_FALSE(f.HayIndicador());
    EXPECT_THROW(f.Valor("NO_EXISTE"), plat::Exception);
}

}  // namespace
