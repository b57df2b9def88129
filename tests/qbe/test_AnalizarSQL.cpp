/*
 * Checks what AnalizarSQL learns from the text of a SELECT: the name or alias that qualifies the
 * first table, whether there are several tables, whether aliases are used, and which of two known
 * tables appear in the FROM list. Each row of the table is one statement with its expected
 * findings. ParteFrom, which cuts a statement at its FROM, is checked on its own.
 */
#include "qbe/AnalizarSQL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One statement and its expected analysis; campos matters only in rows where join is true.
struct Caso {
    const char* nombre;
    const char* sql;
    const char* tabla;
    bool join, alias, nmContr, biEmple;
    std::vector<std::string> campos;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nombre;
}

class Analisis : public testing::TestWithParam<Caso> {};

TEST_P(Analisis, Sentencia)
{
    const Caso& c = GetParam();
    const TAnalisisSQL a = AnalizarSQL(c.sql);
    EXPECT_EQ(a.StTabEmpr, c.tabla);
    EXPECT_EQ(a.ExJoin, c.join);
    EXPECT_EQ(a.ExAlias, c.alias);
    EXPECT_EQ(a.BoNmContr, c.nmContr);
    EXPECT_EQ(a.BoBiEmple, c.biEmple);
    // The column list is compared for joins alone, so the empty lists in the single-table rows
    // assert nothing.
    if (c.join) {
        EXPECT_EQ(a.Campos, c.campos);
    }
}

// An alias replaces the table name, so "BI_EMPLE B" gives "B". In a join, a column renamed with AS
// is listed by its new name.
INSTANTIATE_TEST_SUITE_P(
    AnalizarSQL, Analisis,
    testing::Values(
        Caso{"TablaSola", "SELECT * FROM BI_EMPLE", "BI_EMPLE", false, false, false, true, {}},
        Caso{"TablaConAlias", "SELECT * FROM BI_EMPLE B WHERE B.COD_EMPR = 1", "B", false, true, false, true, {}},
        Caso{"PalabrasEnMinusculas", "select * from nm_contr c where c.ind_acti = 'A'", "c", false, true, true, false,
             {}},
        Caso{"TablaSoloEnElWhereNoCuenta", "SELECT * FROM BI_EMPLE WHERE EXISTS (SELECT 1 FROM NM_CONTR)",
             "BI_EMPLE", false, false, false, true, {}},
        Caso{"TabuladoresYSaltos", "SELECT\tX\r\nFROM\tBI_EMPLE\r\n  E", "E", false, true, false, true, {}},
        Caso{"Join", "SELECT B.COD_EMPL, C.NRO_CONT FROM BI_EMPLE B, NM_CONTR C WHERE B.COD_EMPL = C.COD_EMPL",
             "B", true, true, true, true, {"B.COD_EMPL", "C.NRO_CONT"}},
        Caso{"JoinConNombreDeColumnaYSaltos", "SELECT B.COD_EMPL AS CODIGO,\r\n B.NOM_EMPL FROM\r\nBI_EMPLE B, GN_CCOST G",
             "B", true, true, false, true, {"CODIGO", "B.NOM_EMPL"}},
        Caso{"JoinDistinctNoCorreLosCampos", "SELECT DISTINCT B.COD_EMPL, B.NOM_EMPL FROM BI_EMPLE B, NM_CONTR C",
             "B", true, true, true, true, {"B.COD_EMPL", "B.NOM_EMPL"}},
        Caso{"JoinSinAlias", "SELECT * FROM BI_EMPLE, NM_CONTR", "BI_EMPLE", true, false, true, true, {"*"}},
        Caso{"SinFrom", "SELECT 1", "", false, false, false, false, {}}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

TEST(AnalizarSQL, ParteFrom)
{
    // The keyword is found in either case and the text is returned as written.
    EXPECT_EQ(ParteFrom("SELECT * from BI_EMPLE WHERE X = 1"), "from BI_EMPLE WHERE X = 1");
    EXPECT_EQ(ParteFrom("SELECT 1"), "");
}

}  // namespace
