/*
 * Checks how AsignarSQL turns the criteria typed in the query dialog into an SQL fragment,
 * conditions first and then the order by. A value has one of three outcomes: it becomes a
 * condition, it is left out without a message, or it raises EConvertError naming the criterion.
 * Each outcome has its own table of type, value and expected text, run through uno, which builds a
 * single-criterion call. The remaining tests cover what needs several criteria or another session
 * format: connectors, table prefixes, ambiguous dates, decimal marks and sorting.
 */
#include "qbe/AsignarSQL.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The struct is filled as reference, description, type, value, which is not the order of the
// parameters. The description comes last here so that it can default to "Campo", the name the
// error messages quote.
TArCampos criterio(std::string ref, std::string tipo, std::string valor, std::string desc = "Campo")
{
    return {std::move(ref), std::move(desc), std::move(tipo), std::move(valor)};
}

// One criterion on the reference "T.X" (a reference with "." is used as it
// is), conditions joined with " and ".
std::string uno(const std::string& tipo, const std::string& valor)
{
    // With 0 as the first option the fragment starts with " and " instead of " where ", which is
    // why the expected texts below begin that way. The table name is empty and nothing is sorted.
    return AsignarSQL({criterio("T.X", tipo, valor)}, {0, "", "dd/mm/yyyy", {}});
}

TEST(AsignarSQL, EjemploDelFragmentoCompleto)
{
    // Covers one criterion of each main type plus a sort entry. COD_EMPL is in the list, so the
    // table name is put before each plain reference, in the order by as well.
    const TArCamposList campos{criterio("COD_EMPL", "I", "> 100"), criterio("NOM_EMPL", "S", "JUAN%"),
                               criterio("FEC_NACI", "D", "01/02/1980")};
    EXPECT_EQ(AsignarSQL(campos, {1, "BI_EMPLE", "dd/mm/yyyy", {"NOM_EMPL - DESC"}}),
              " where  (BI_EMPLE.COD_EMPL > 100) and (UPPER(BI_EMPLE.NOM_EMPL) like UPPER('JUAN%')) and "
              "(BI_EMPLE.FEC_NACI = '01/02/1980') order by BI_EMPLE.NOM_EMPL DESC");
}

TEST(AsignarSQL, EjemploDeExpresion)
{
    // X.B has no value and adds no condition of its own, but the expression can refer to it
    // because it is in the list.
    const TArCamposList campos{criterio("X.A", "I", "EXPR(X.A > X.B)"), criterio("X.B", "I", "")};
    EXPECT_EQ(AsignarSQL(campos, {0, "X", "", {}}), " and (X.A > X.B)");
}

TEST(AsignarSQL, SinValoresNiOrdenElFragmentoEsVacio)
{
    // A date left at its format mask counts as blank. With nothing to write, the " where " must
    // not appear either.
    const TArCamposList campos{criterio("COD_EMPL", "I", ""), criterio("FEC_NACI", "D", "dd/mm/yyyy")};
    EXPECT_EQ(AsignarSQL(campos, {1, "BI_EMPLE", "dd/mm/yyyy", {}}), "");
}

TEST(AsignarSQL, ConectorSegunClausWhere)
{
    // The option affects just the start of the fragment; later conditions are joined with " and "
    // in both cases.
    const TArCamposList campos{criterio("T.A", "I", "1"), criterio("T.B", "I", "2")};
    EXPECT_EQ(AsignarSQL(campos, {1, "", "", {}}), " where  (T.A=1) and (T.B=2)");
    EXPECT_EQ(AsignarSQL(campos, {0, "", "", {}}), " and (T.A=1) and (T.B=2)");
}

TEST(AsignarSQL, PrefijoSoloConCodEmplYSinComa)
{
    // The prefix needs two things: COD_EMPL among the criteria, even without a value, and a table
    // text without a comma. "B" and "B." give the same result, so the point is not doubled, while
    // "B, C" names no single table and leaves the reference bare.
    const TArCamposList conCodigo{criterio("COD_EMPL", "I", ""), criterio("NOM_EMPL", "S", "A%")};
    const TArCamposList sinCodigo{criterio("NOM_EMPL", "S", "A%")};
    EXPECT_EQ(AsignarSQL(conCodigo, {0, "B", "", {}}), " and (UPPER(B.NOM_EMPL) like UPPER('A%'))");
    EXPECT_EQ(AsignarSQL(conCodigo, {0, "B.", "", {}}), " and (UPPER(B.NOM_EMPL) like UPPER('A%'))");
    EXPECT_EQ(AsignarSQL(sinCodigo, {0, "B", "", {}}), " and (UPPER(NOM_EMPL) like UPPER('A%'))");
    EXPECT_EQ(AsignarSQL(conCodigo, {0, "B, C", "", {}}), " and (UPPER(NOM_EMPL) like UPPER('A%'))");
}

// Shared by three tables. In esperado the first holds the whole fragment and ValoresInseguros a
// part of the message; ValoresQueNoEscriben does not read it.
struct Caso {
    const char* nombre;
    const char* tipo;
    const char* valor;
    const char* esperado;
};

// Makes GoogleTest print a failing row by its name.
void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nombre;
}

class ReglasPorTipo : public testing::TestWithParam<Caso> {};

TEST_P(ReglasPorTipo, Condicion)
{
    EXPECT_EQ(uno(GetParam().tipo, GetParam().valor), GetParam().esperado);
}

// Numbers reach the SQL with a decimal point, whatever the session's mark: "-2,5" becomes -2.5.
// Inside a list the comma separates items, so "IN (1,5)" keeps two values. Dates already in the
// session's format or in full ISO form stay as typed, and other spellings are rewritten as ISO.
// Plain text becomes a case-blind like, text that is a number becomes an equality, and memo text
// is matched without UPPER. A typed backslash is doubled and an ESCAPE clause added, so that it
// matches itself.
INSTANTIATE_TEST_SUITE_P(
    AsignarSQL, ReglasPorTipo,
    testing::Values(
        Caso{"NumeroIgual", "I", "5", " and (T.X=5)"},
        Caso{"NumeroNegativoEsNumero", "I", "-5", " and (T.X=-5)"},
        Caso{"NumeroDecimalConPunto", "I", " 2.5 ", " and (T.X=2.5)"},
        Caso{"NumeroConPuntoYOtrasCifras", "I", "1.0676", " and (T.X=1.0676)"},
        Caso{"NumeroComaDecimalDeLaSesion", "I", "1067625,0", " and (T.X=1067625.0)"},
        Caso{"NumeroNegativoConComa", "I", "-2,5", " and (T.X=-2.5)"},
        Caso{"NumeroMayorQueConComa", "I", "> 1,5", " and (T.X > 1.5)"},
        Caso{"NumeroEntreConComa", "I", "between 1,5 and 2,25", " and (T.X between 1.5 and 2.25)"},
        Caso{"NumeroListaSeSeparaConComa", "I", "IN (1,5)", " and (T.X IN (1,5))"},
        Caso{"NumeroMayorQue", "I", "> 100", " and (T.X > 100)"},
        Caso{"NumeroMenorOIgual", "I", "<= 7", " and (T.X <= 7)"},
        Caso{"NumeroEntre", "I", "between 1 and 5", " and (T.X between 1 and 5)"},
        Caso{"NumeroNoEntre", "I", "not between 1 and 5", " and (T.X not between 1 and 5)"},
        Caso{"NumeroLista", "I", "IN (1, 2, 3)", " and (T.X IN (1, 2, 3))"},
        Caso{"NumeroNulo", "I", "IS NULL", " and (T.X IS NULL)"},
        Caso{"NumeroOConOtroCampo", "I", "= 5 or T.X = 6", " and (T.X = 5 or T.X = 6)"},
        Caso{"FechaIgualSeCita", "D", "01/02/1980", " and (T.X = '01/02/1980')"},
        Caso{"FechaFormatoIso", "D", "1980-02-01", " and (T.X = '1980-02-01')"},
        // Every other way of writing a date reaches the statement in ISO form,
        // the one both databases read as that date.
        Caso{"FechaConHoraEnIso", "D", "01/02/1980 10:30", " and (T.X = '1980-02-01 10:30:00')"},
        Caso{"FechaSinCerosEnIso", "D", "1/2/1980", " and (T.X = '1980-02-01')"},
        Caso{"FechaIsoSinCeros", "D", "1980-2-1", " and (T.X = '1980-02-01')"},
        Caso{"FechaAnioPrimeroConBarras", "D", "2026/05/26", " and (T.X = '2026-05-26')"},
        Caso{"FechaMesPrimero", "D", "05/26/2026", " and (T.X = '2026-05-26')"},
        Caso{"FechaSinSeparadores", "D", "20260526", " and (T.X = '2026-05-26')"},
        Caso{"FechaAnioDiaMes", "D", "20262605", " and (T.X = '2026-05-26')"},
        Caso{"FechaConNombreDeMes", "D", "2021/mar/05", " and (T.X = '2021-03-05')"},
        Caso{"FechaConNombreDeMesYGuiones", "D", "2021-DIC-05", " and (T.X = '2021-12-05')"},
        Caso{"FechaMayorQue", "D", "> '01/02/1980'", " and (T.X > '01/02/1980')"},
        Caso{"FechaEntre", "D", "between '01/01/2020' and '31/12/2020'",
             " and (T.X between '01/01/2020' and '31/12/2020')"},
        Caso{"FechaEntreEnOtrosFormatos", "D", "between '2026/05/01' and '05/31/2026'",
             " and (T.X between '2026-05-01' and '2026-05-31')"},
        Caso{"FechaListaEnOtroFormato", "D", "IN ('20260526', '01/02/1980')",
             " and (T.X IN ('2026-05-26', '01/02/1980'))"},
        Caso{"TextoComodines", "S", "JUAN%", " and (UPPER(T.X) like UPPER('JUAN%'))"},
        Caso{"TextoSeUsaComoSeEscribe", "S", " ANA ", " and (UPPER(T.X) like UPPER(' ANA '))"},
        Caso{"TextoQueEsNumero", "S", "123", " and (T.X = '123')"},
        Caso{"TextoNumeroConComaDecimal", "S", "12,5", " and (T.X = '12,5')"},
        Caso{"TextoNuloEnMayusculas", "S", "IS NULL", " and (UPPER(T.X) IS NULL)"},
        Caso{"TextoNuloEnMinusculasVaAlLike", "S", "is null", " and (UPPER(T.X) like UPPER('is null'))"},
        Caso{"TextoIgual", "S", "= 'ANA'", " and (T.X = 'ANA')"},
        Caso{"TextoDistinto", "S", "<> 'ANA'", " and (T.X <> 'ANA')"},
        Caso{"TextoLista", "S", "in ('A','B')", " and (T.X in ('A','B'))"},
        Caso{"TextoQueEmpiezaPorInNoEsOperador", "S", "INGRID%", " and (UPPER(T.X) like UPPER('INGRID%'))"},
        Caso{"TextoInConTildeNoEsOperador", "S", "Inés", " and (UPPER(T.X) like UPPER('Inés'))"},
        Caso{"TextoInConTildeYComodin", "S", "inés%", " and (UPPER(T.X) like UPPER('inés%'))"},
        Caso{"TextoExprConTildeNoEsExpresion", "S", "Exprés (1)", " and (UPPER(T.X) like UPPER('Exprés (1)'))"},
        Caso{"TextoNullDentroDePalabraConTilde", "S", "NULLÁ%", " and (UPPER(T.X) like UPPER('NULLÁ%'))"},
        Caso{"TextoComillaDuplicada", "S", "O'BRIEN", " and (UPPER(T.X) like UPPER('O''BRIEN'))"},
        Caso{"TextoMayorQueVaAlLike", "S", "> 'M'", " and (UPPER(T.X) like UPPER('> ''M'''))"},
        Caso{"MemoLikeSinMayusculas", "M", "texto%", " and (T.X like 'texto%')"},
        Caso{"TextoBarraInvertidaEsElla", "S", "C:\\Ana%", " and (UPPER(T.X) like UPPER('C:\\\\Ana%') ESCAPE '\\')"},
        Caso{"MemoBarraInvertidaEsElla", "M", "a\\_b", " and (T.X like 'a\\\\_b' ESCAPE '\\')"},
        Caso{"MemoNulo", "M", "IS NOT NULL", " and (T.X IS NOT NULL)"},
        Caso{"ExpresionEnMinusculas", "S", "expr (T.X > 'M')", " and (T.X > 'M')"},
        Caso{"ExpresionLikeSinCaja", "S", "EXPR(T.X LIKE 'Juan%')", R"( and (UPPER(T.X) LIKE UPPER('Juan%') ESCAPE '\'))"},
        Caso{"ExpresionConFuncion", "S", "EXPR(UPPER(T.X) = 'A')", " and (UPPER(T.X) = 'A')"},
        Caso{"ExpresionAritmetica", "I", "EXPR(T.X > 2 * T.X - 1)", " and (T.X > 2 * T.X - 1)"},
        Caso{"ExpresionConPalabraExprEnUnTexto", "S", "EXPR(T.X = 'expr (x)')", " and (T.X = 'expr (x)')"},
        Caso{"ExpresionConComillasDobles", "S", "EXPR(T.X = 'O''B')", " and (T.X = 'O''B')"},
        Caso{"ExpresionConOrQuedaAgrupada", "I", "EXPR(T.X > 1) OR (T.X < 0)", " and ((T.X > 1) OR (T.X < 0))"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

// Values that are dropped without an error: the fragment comes out empty, as if the field had been
// left blank.
class ValoresQueNoEscriben : public testing::TestWithParam<Caso> {};

TEST_P(ValoresQueNoEscriben, FragmentoVacio)
{
    EXPECT_EQ(uno(GetParam().tipo, GetParam().valor), "");
}

// A refused word drops the value even inside a longer word and in either case, as in "> 1
// updated". A date mask still counts as unfilled when just part of it was replaced, such as
// "01/mm/yyyy". The last row differs by type: a memo beginning with "in" writes nothing, while the
// same form on a text field is a valid list.
INSTANTIATE_TEST_SUITE_P(
    AsignarSQL, ValoresQueNoEscriben,
    testing::Values(Caso{"Vacio", "S", "", ""},
                    Caso{"BlancosEnNumero", "I", "   ", ""},
                    Caso{"BlancosEnFecha", "D", "  ", ""},
                    Caso{"PalabraRechazada", "S", "x'; DELETE FROM BI_EMPLE; --", ""},
                    Caso{"PalabraRechazadaDentroDeOtra", "S", "BORDER%", ""},
                    Caso{"PalabraRechazadaEnMinusculas", "I", "> 1 updated", ""},
                    Caso{"MarcadorDeFecha", "D", "dd/mm/yyyy", ""},
                    Caso{"MarcadorDeFechaOtraCaja", "D", "DD/MM/YYYY", ""},
                    Caso{"MarcadorEnTexto", "S", "dd/mm/yyyy", ""},
                    Caso{"MarcadorParcialDia", "D", "01/mm/yyyy", ""},
                    Caso{"MarcadorParcialAnio", "D", "01/02/yyyy", ""},
                    Caso{"TextoConDosApostrofes", "S", "O''BRIEN", ""},
                    Caso{"MemoEmpiezaPorIn", "M", "in ('a')", ""}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

class ValoresInseguros : public testing::TestWithParam<Caso> {};

// `esperado` is a part of the message.
TEST_P(ValoresInseguros, SeRechazan)
{
    // The exception is caught by hand because its message is checked too; reaching FAIL means that
    // the value was accepted.
    try {
        uno(GetParam().tipo, GetParam().valor);
        FAIL() << "se esperaba un error";
    } catch (const plat::EConvertError& e) {
        const std::string msg = e.what();
        // The prefix carries the criterion's description, so the user can tell which field to
        // correct.
        EXPECT_TRUE(msg.starts_with("Criterio «Campo»: ")) << msg;
        EXPECT_NE(msg.find(GetParam().esperado), std::string::npos) << msg;
    }
}

// A number followed by other text is refused whole; its leading digits are not used alone. Point
// and three digits is ambiguous in a session that groups thousands with the point, so "1.500"
// raises, whereas "1.0676" in the earlier table has four digits and passes. After an operator, a
// date or text must be quoted: unquoted text is taken for a field name, and names outside the
// criteria list are refused.
INSTANTIATE_TEST_SUITE_P(
    AsignarSQL, ValoresInseguros,
    testing::Values(Caso{"NumeroConCola", "I", "1; TRUNCATE TABLE BI_EMPLE", "no es un número válido"},
                    Caso{"NumeroConSeparadorDeMiles", "I", "1.067.625", "sin separador de miles y «,» o «.»"},
                    Caso{"NumeroConMilesYComa", "I", "1.067.625,5", "no es un número válido"},
                    Caso{"NumeroConMilesEnComparacion", "I", ">= 1.067.625", "sin separador de miles"},
                    Caso{"NumeroConComaYPunto", "I", "> 1,5.2", "no se esperaba aquí"},
                    // The session writes 1.500 for 1500: the point before three digits is refused.
                    Caso{"NumeroConPuntoDeMiles", "I", "1.500", "escriba 1500 sin separador de miles, o 1,500 si son"},
                    Caso{"NumeroConPuntoDeMilesEnComparacion", "I", "> 1.500", "es ambiguo"},
                    Caso{"NumeroConPuntoDeMilesEnLista", "I", "IN (1.500, 2)", "es ambiguo"},
                    Caso{"FechaEnFormatoNoOfrecido", "D", "26-05-2026", "en uno de «Formato Fecha» (mm/dd/yyyy"},
                    Caso{"FechaNoOfrecidaEnComparacion", "D", "> '26.05.2026'", "no es una fecha válida"},
                    Caso{"FechaConPalabraNoEsMarcador", "D", "01/DÍA/2020", "no es una fecha válida"},
                    Caso{"HoraSolaNoEsFecha", "D", "10:30", "no es una fecha válida"},
                    Caso{"NumeroConOr", "I", "5 or 1=1", "no es un número válido"},
                    Caso{"CampoDesconocido", "I", "> OTRO.CAMPO", "no es un campo de la consulta"},
                    Caso{"ParentesisQueCierraAntes", "I", "= 1) or (1=1", "no se esperaba aquí"},
                    Caso{"FechaInexistente", "D", "31/02/1980", "no es una fecha válida"},
                    Caso{"FechaInyectada", "D", "01/02/1980' OR '1'='1", "no es una fecha válida"},
                    Caso{"FechaSinComillas", "D", "> 01/02/1980", "debe ir entre comillas simples"},
                    Caso{"TextoSinComillas", "S", "= ANA", "no es un campo de la consulta"},
                    Caso{"TextoConPuntoYComa", "S", "= 'ANA'; TRUNCATE TABLE T", "no está permitido"},
                    Caso{"ComillaSinCerrar", "S", "= 'ANA", "falta cerrar la comilla"},
                    Caso{"Comentario", "S", "= 'A' -- resto", "no está permitido"},
                    Caso{"OperadorAjeno", "I", "!= 5", "no está permitido"},
                    Caso{"ExpresionConSentencia", "I", "EXPR(1=1); TRUNCATE TABLE T (A)", "no está permitido"},
                    Caso{"ExpresionConFuncionAjena", "S", "EXPR(REVERSE(T.X) = 'A')", "no está permitida"},
                    Caso{"ExpresionConComentario", "I", "EXPR(T.X > 1 /* y */)", "comentarios"},
                    Caso{"ExpresionDeTextoContraNumero", "S", "EXPR(T.X > 1)", "no se pueden comparar"},
                    Caso{"Incompleta", "I", "between 1", "incompleta"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

// The dialog's "Formato Fecha" decides the order of an ambiguous date; the
// session's order applies without one.
TEST(AsignarSQL, FechaAmbiguaSeLeeConElFormatoDelDialogo)
{
    // 06/05/2026 can be read both ways; the second criterion has a bound, 06/30, that makes sense
    // only with the month first.
    const TArCamposList campos{criterio("T.X", "D", "06/05/2026"), criterio("T.Y", "D", "between '06/01/2026' and '06/30/2026'")};
    // With the month first, 06/05 is 5 June and is rewritten as 2026-06-05. Without the extra
    // argument, below, the same text is already in session order and stays as typed.
    EXPECT_EQ(AsignarSQL(campos, {0, "", "dd/mm/yyyy", {}}, "mm/dd/yyyy"),
              " and (T.X = '2026-06-05') and (T.Y between '2026-06-01' and '2026-06-30')");
    EXPECT_EQ(AsignarSQL({campos[0]}, {0, "", "dd/mm/yyyy", {}}), " and (T.X = '06/05/2026')");
    EXPECT_EQ(AsignarSQL({criterio("T.X", "D", "26/05/2026")}, {0, "", "dd/mm/yyyy", {}}, "mm/dd/yyyy"),
              " and (T.X = '26/05/2026')")
        << "no month 26: the session's order";
}

// A session with the decimal point: the comma is no decimal mark there, and
// the point before three digits is no thousands separator.
TEST(AsignarSQL, SesionConPuntoDecimal)
{
    // Starting from the current settings keeps the date format and the rest as they were; only the
    // two separators are exchanged.
    plat::FormatSettings punto = plat::CurrentFormatSettings();
    punto.decimalSeparator = '.';
    punto.thousandSeparator = ',';
    const plat::FormatSettingsScope sesion(punto);
    // The same text raises in a session with a decimal comma. Here the point can only be the
    // decimal mark, so the value passes as typed.
    EXPECT_EQ(uno("I", "1.500"), " and (T.X=1.500)");
    for (const char* coma : {"1,5", "> 1,5"}) {
        try {
            uno("I", coma);
            // ADD_FAILURE lets the loop go on to the next value, where FAIL would end the test.
            ADD_FAILURE() << coma << " se aceptó";
        } catch (const plat::EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("sin separador de miles y «.» antes de los decimales (1067625.5)"),
                      std::string::npos)
                << e.what();
        }
    }
}

// An accented letter continues a word: "Iné..." is no IN, "Exprí..." no
// EXPR, "NULLÑ..." no NULL.
TEST(AsignarSQL, LetrasDelEspanolContinuanLaPalabra)
{
    // These letters take two bytes in UTF-8. A check that knew only ASCII letters would see the
    // word end after "In" or "NULL" and read an operator there.
    for (const std::string letra : {"á", "é", "í", "ó", "ú", "ü", "ñ", "Á", "É", "Í", "Ó", "Ú", "Ü", "Ñ"}) {
        SCOPED_TRACE(letra);
        for (const std::string& valor : {"In" + letra + "s", "in" + letra + "%", "expr" + letra + " (1)", "NULL" + letra})
            EXPECT_EQ(uno("S", valor), " and (UPPER(T.X) like UPPER('" + valor + "'))");
    }
}

TEST(AsignarSQL, TextoQueIntentaCerrarLaComillaQuedaDentroDelLiteral)
{
    // The apostrophe is doubled, so the literal runs on to the closing quote that AsignarSQL adds
    // and the rest is searched for as text.
    EXPECT_EQ(uno("S", "x'; TRUNCATE TABLE BI_EMPLE; --"),
              " and (UPPER(T.X) like UPPER('x''; TRUNCATE TABLE BI_EMPLE; --'))");
}

TEST(AsignarSQL, UnOrDelUsuarioQuedaDentroDeSuCondicion)
{
    // The parentheses around each condition keep this OR from combining with the conditions next
    // to it, since AND binds tighter in SQL.
    EXPECT_EQ(uno("S", "= 'a' OR 'a'='a'"), " and (T.X = 'a' OR 'a'='a')");
}

// A list of sort entries, the option that picks the connector, and the expected fragment.
struct CasoOrden {
    const char* nombre;
    std::vector<std::string> orden;
    int clauswhere;
    const char* esperado;
};

void PrintTo(const CasoOrden& c, std::ostream* os)
{
    *os << c.nombre;
}

class Ordenamiento : public testing::TestWithParam<CasoOrden> {};

TEST_P(Ordenamiento, Fragmento)
{
    // The values are blank, so the fragment holds nothing but the order by. COD_EMPL switches the
    // "B" prefix on, and C.NOM_CARG keeps its own because it already has a point.
    const TArCamposList campos{criterio("COD_EMPL", "I", ""), criterio("NOM_EMPL", "S", ""),
                               criterio("C.NOM_CARG", "S", "")};
    EXPECT_EQ(AsignarSQL(campos, {GetParam().clauswhere, "B", "", GetParam().orden}), GetParam().esperado);
}

// An entry has the form "field - ASC" or "field - DESC", and the order of the entries is kept. One
// without a direction is skipped, and commas are placed between written entries, so a skipped
// first entry leaves none behind. The connector option makes no difference when there are no
// conditions.
INSTANTIATE_TEST_SUITE_P(
    AsignarSQL, Ordenamiento,
    testing::Values(
        CasoOrden{"UnaEntradaConPrefijo", {"NOM_EMPL - ASC"}, 0, " order by B.NOM_EMPL ASC"},
        CasoOrden{"SinWherePropio", {"NOM_EMPL - DESC"}, 1, " order by B.NOM_EMPL DESC"},
        CasoOrden{"VariasEnOrden", {"C.NOM_CARG - DESC", "COD_EMPL - ASC"}, 0,
                  " order by C.NOM_CARG DESC,B.COD_EMPL ASC"},
        CasoOrden{"SinDireccionSeSalta", {"NOM_EMPL"}, 0, ""},
        CasoOrden{"LaSaltadaNoDejaComa", {"NOM_EMPL", "COD_EMPL - DESC"}, 0, " order by B.COD_EMPL DESC"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

TEST(AsignarSQL, OrdenPorCampoAjenoSeRechaza)
{
    // The part before " - " must be the reference of a criterion in the list. This entry does have
    // a direction, so it is not skipped like "NOM_EMPL" alone but raises.
    const TArCamposList campos{criterio("NOM_EMPL", "S", "")};
    EXPECT_THROW(AsignarSQL(campos, {0, "", "", {"NOM_EMPL; DROP TABLE X - ASC"}}), plat::EConvertError);
}

}  // namespace
