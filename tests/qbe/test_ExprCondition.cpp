/*
 * Checks ExprCondition, which takes a condition as text plus the list of known fields and either
 * returns SQL in its own spelling or throws plat::EConvertError with a message in Spanish. Two
 * tables of Caso rows feed the parameterized tests: one compares the whole SQL, the other looks
 * for a fragment of the message. Separate tests cover what fits a table row badly: null characters
 * inside the text, nesting around the limit of 200 levels, and flat chains around the limit of 500
 * operators. They all share the constant field list kCampos.
 */
#include "qbe/ExprCondition.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<ExprField> kCampos{{"A.COD_EMPL", "I"}, {"A.NOM_EMPL", "S"}, {"A.APE_EMPL", "S"},
                                     {"B.SUE_BASI", "I"}, {"B.CON_FIJ1", "I"}, {"B.FEC_INGR", "D"},
                                     {"B.OBS_CONT", "M"}};

struct Caso {
    // Becomes the suffix of the test name, so within one suite it must be unique and hold just
    // letters, digits or underscores, as GoogleTest requires.
    const char* nombre;
    const char* texto;
    const char* esperado;  // the SQL, or a part of the message
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nombre;
}

class ExprAceptada : public testing::TestWithParam<Caso> {};

TEST_P(ExprAceptada, SeEscribe)
{
    // The whole string is compared, so blanks, the case of function names and the outer
    // parentheses all count.
    EXPECT_EQ(ExprCondition(GetParam().texto, kCampos), GetParam().esperado);
}

// The rows fix the rewriting rules. A divisor is wrapped, so B.SUE_BASI / B.CON_FIJ1 gives NULL
// instead of an error when the divisor is 0. ROUND casts its first argument because PostgreSQL
// rounds to a number of decimals only for NUMERIC. Two signs in a row come out as -(-B.SUE_BASI),
// since two adjacent hyphens would start an SQL comment. LIKE puts both sides in upper case and
// names the backslash as escape unless the text names another. A single outer group keeps its
// parentheses; otherwise one pair is added around the result.
INSTANTIATE_TEST_SUITE_P(
    ExprCondition, ExprAceptada,
    testing::Values(
        Caso{"LikeSinCaja", "A.NOM_EMPL LIKE 'Juan%'", R"((UPPER(A.NOM_EMPL) LIKE UPPER('Juan%') ESCAPE '\'))"},
        Caso{"LikeDeUnaFuncion", "UPPER(A.NOM_EMPL) LIKE 'JUAN%'",
             R"((UPPER(UPPER(A.NOM_EMPL)) LIKE UPPER('JUAN%') ESCAPE '\'))"},
        Caso{"NotLikeConEscape", "a.nom_empl not like '10!%%' escape '!'",
             "(UPPER(A.NOM_EMPL) NOT LIKE UPPER('10!%%') ESCAPE '!')"},
        Caso{"LikeDeMemoYConcatenacion", "B.OBS_CONT || A.NOM_EMPL LIKE '%expr%'",
             R"((UPPER(B.OBS_CONT || A.NOM_EMPL) LIKE UPPER('%expr%') ESCAPE '\'))"},
        Caso{"Multiplicacion", "B.SUE_BASI > 2 * B.CON_FIJ1", "(B.SUE_BASI > 2 * B.CON_FIJ1)"},
        Caso{"DivisionEntreCeroNoEsError", "B.SUE_BASI / B.CON_FIJ1 >= 3",
             "(B.SUE_BASI / NULLIF(B.CON_FIJ1, 0) >= 3)"},
        Caso{"RestaSinBlancos", "B.SUE_BASI-1>0", "(B.SUE_BASI - 1 > 0)"},
        Caso{"SignoDeUnGrupo", "-(B.SUE_BASI - B.CON_FIJ1) < -1.5", "(-(B.SUE_BASI - B.CON_FIJ1) < -1.5)"},
        Caso{"DobleSignoNoEsComentario", "- -B.SUE_BASI > 0", "(-(-B.SUE_BASI) > 0)"},
        Caso{"RoundSobreNumeric", "ROUND(B.SUE_BASI / 3, 2) = 355875",
             "(ROUND(CAST(B.SUE_BASI / NULLIF(3, 0) AS NUMERIC), 2) = 355875)"},
        Caso{"NvlEsCoalesce", "NVL(B.CON_FIJ1, 0) = 0 OR coalesce(A.NOM_EMPL, A.APE_EMPL, '') = ''",
             "(COALESCE(B.CON_FIJ1, 0) = 0 OR COALESCE(A.NOM_EMPL, A.APE_EMPL, '') = '')"},
        Caso{"FuncionesDeTexto", "LENGTH(TRIM(A.NOM_EMPL)) > 4 AND SUBSTR(LOWER(A.NOM_EMPL), 1, 2) = 'in'",
             "(LENGTH(TRIM(A.NOM_EMPL)) > 4 AND SUBSTR(LOWER(A.NOM_EMPL), 1, 2) = 'in')"},
        Caso{"AbsDeUnaResta", "ABS(B.SUE_BASI - B.CON_FIJ1) <= 10", "(ABS(B.SUE_BASI - B.CON_FIJ1) <= 10)"},
        Caso{"FechaEnOtroFormatoSeEscribeIso", "B.FEC_INGR BETWEEN '2026/05/01' AND '2026-05-31'",
             "(B.FEC_INGR BETWEEN '2026-05-01' AND '2026-05-31')"},
        Caso{"FechaEnCoalesce", "COALESCE('2026/05/26', B.FEC_INGR) = B.FEC_INGR",
             "(COALESCE('2026-05-26', B.FEC_INGR) = B.FEC_INGR)"},
        Caso{"ListaNegadaYNulo", "A.COD_EMPL NOT IN (1, 2 + 1) AND NOT B.FEC_INGR IS NULL",
             "(A.COD_EMPL NOT IN (1, 2 + 1) AND NOT B.FEC_INGR IS NULL)"},
        Caso{"ComillaDoblada", "A.NOM_EMPL = 'O''Brien'", "(A.NOM_EMPL = 'O''Brien')"},
        Caso{"GrupoUnicoNoSeDuplica", "(A.COD_EMPL > 1 OR A.COD_EMPL < 0)", "(A.COD_EMPL > 1 OR A.COD_EMPL < 0)"},
        Caso{"VariosExprQuedanEnUnGrupo", "EXPR(A.COD_EMPL > 1) OR expr (A.COD_EMPL < 0)",
             "((A.COD_EMPL > 1) OR (A.COD_EMPL < 0))"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

class ExprRechazada : public testing::TestWithParam<Caso> {};

TEST_P(ExprRechazada, ConMensaje)
{
    // Only EConvertError is caught here; an exception of another type leaves the body and
    // GoogleTest reports it as a failure.
    try {
        const std::string sql = ExprCondition(GetParam().texto, kCampos);
        // FAIL returns from the test at once, and the SQL it prints shows how the text was
        // understood.
        FAIL() << "se aceptó: " << sql;
    } catch (const plat::EConvertError& e) {
        // A fragment is enough, so the rest of a message can be reworded without touching the
        // table, but the quoted part ties each row to its own reason for refusal.
        EXPECT_NE(std::string(e.what()).find(GetParam().esperado), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExprCondition, ExprRechazada,
    testing::Values(
        Caso{"Subconsulta", "A.COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE)", "«SELECT» no es un campo"},
        Caso{"PuntoYComa", "A.COD_EMPL > 1; DROP TABLE BI_EMPLE", "«;» no está permitido"},
        Caso{"ComentarioDeLinea", "A.COD_EMPL > 1 -- resto", "comentarios"},
        Caso{"ComentarioDeBloque", "A.COD_EMPL > 1 /* resto */", "comentarios"},
        Caso{"RestaPegadaEsComentario", "A.COD_EMPL--1 > 0", "comentarios"},
        Caso{"FuncionDesconocida", "pg_sleep(1) IS NULL", "la función «pg_sleep» no está permitida"},
        Caso{"FuncionCalificada", "pg_catalog.upper(A.NOM_EMPL) = 'A'", "no está permitida"},
        Caso{"IdentificadorDesconocido", "A.CLAVE = 'x'", "«A.CLAVE» no es un campo de la consulta"},
        Caso{"NombreEntreComillasDobles", "\"A\".NOM_EMPL = 'x'", "«\"» no está permitido"},
        Caso{"Conversion", "A.NOM_EMPL::int = 1", "«:» no está permitido"},
        Caso{"ParentesisSinCerrar", "(A.COD_EMPL > 1", "incompleta"},
        Caso{"ParentesisDeMas", "A.COD_EMPL > 1) OR (1 = 1", "no se esperaba aquí"},
        Caso{"LikeDeUnNumero", "B.SUE_BASI LIKE '10%'", "LIKE compara textos"},
        Caso{"LikeDeUnaFecha", "B.FEC_INGR LIKE '2026%'", "LIKE compara textos"},
        Caso{"EscapeDeLetra", "A.NOM_EMPL LIKE 'a' ESCAPE 'x'", "después de ESCAPE"},
        Caso{"EscapeDeDosCaracteres", "A.NOM_EMPL LIKE 'a' ESCAPE '!!'", "después de ESCAPE"},
        Caso{"PatronQueTerminaEnEscape", R"(A.NOM_EMPL LIKE 'a\')", "termina con el carácter de escape"},
        Caso{"TextoContraNumero", "A.NOM_EMPL = 5", "no se pueden comparar"},
        Caso{"NumeroEntreComillas", "B.SUE_BASI = '5'", "sin comillas"},
        Caso{"FechaContraNumero", "B.FEC_INGR > B.SUE_BASI", "no se pueden comparar"},
        Caso{"FechaInexistente", "B.FEC_INGR = '31/02/2026'", "no es una fecha válida"},
        Caso{"SumaDeUnTexto", "A.NOM_EMPL + 1 > 0", "«+» opera números"},
        Caso{"RestaDeFechas", "B.FEC_INGR - B.FEC_INGR > 0", "«-» opera números"},
        Caso{"ConcatenaUnNumero", "B.SUE_BASI || 'x' = 'y'", "«||» une textos"},
        Caso{"SinComparar", "B.SUE_BASI", "no una condición"},
        Caso{"CondicionComoValor", "UPPER(A.NOM_EMPL = 'A') = 'A'", "«A.NOM_EMPL = 'A'» es una condición"},
        Caso{"AndDeUnValor", "A.COD_EMPL > 1 AND B.SUE_BASI", "no una condición"},
        Caso{"NuloComoValor", "A.NOM_EMPL = NULL", "no se esperaba aquí"},
        Caso{"SubstrDesdeCero", "SUBSTR(A.NOM_EMPL, 0, 2) = 'a'", "desde 1"},
        Caso{"SubstrDesdeUnCampo", "SUBSTR(A.NOM_EMPL, A.COD_EMPL) = 'a'", "número entero escrito"},
        Caso{"RoundConDecimalesNegativos", "ROUND(B.SUE_BASI, -1) = 0", "desde 0"},
        Caso{"ArgumentosDeMas", "UPPER(A.NOM_EMPL, 1) = 'A'", "UPPER no lleva 2 argumentos"},
        Caso{"NvlDeTresArgumentos", "NVL(A.NOM_EMPL, 'a', 'b') = 'a'", "NVL no lleva 3 argumentos"},
        Caso{"CoalesceMezclado", "COALESCE(A.NOM_EMPL, 0) = 'a'", "no se pueden comparar"},
        Caso{"ComaDecimal", "B.SUE_BASI > 1067625,5", "el separador decimal es el punto"},
        Caso{"NumeroConExponente", "B.SUE_BASI > 1e5", "no es un número válido"},
        Caso{"PuntoDeMiles", "B.SUE_BASI > 1.500", "«1.500» es ambiguo: escriba 1500 sin separador de miles, o 1.5000"},
        Caso{"CadenaSinCerrar", "A.NOM_EMPL = 'x", "falta cerrar la comilla"},
        Caso{"Vacia", "", "incompleta"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

// The explicit lengths matter: built from a plain literal, the string would stop at the first null
// character. The second text would then be A.NOM_EMPL = 'a', a valid condition, and nothing would
// be thrown.
TEST(ExprCondition, TextoConCaracterNuloSeRechaza)
{
    EXPECT_THROW(ExprCondition(std::string("A.NOM_EMPL = 'a\0b'", 19), kCampos), plat::EConvertError);
    EXPECT_THROW(ExprCondition(std::string("A.NOM_EMPL = 'a'\0", 17), kCampos), plat::EConvertError);
}

// Each level nests on the stack: millions of parentheses, NOT, signs or
// calls must be refused, not overflow it.
TEST(ExprCondition, AnidamientoProfundoSeRechaza)
{
    // Writes veces copies of antes, then centro, then veces copies of despues: "(", "A.COD_EMPL >
    // 5", ")" and 2 give ((A.COD_EMPL > 5)).
    const auto repetida = [](std::string_view antes, std::string_view centro, std::string_view despues,
                             std::size_t veces) {
        std::string out;
        for (std::size_t i = 0; i < veces; ++i)
            out += antes;
        out += centro;
        for (std::size_t i = 0; i < veces; ++i)
            out += despues;
        return out;
    };
    // Exactly 200 levels still pass; the first text of the loop below has 201 and is the smallest
    // that is refused.
    EXPECT_NO_THROW(ExprCondition(repetida("(", "A.COD_EMPL > 5", ")", 200), kCampos));
    // Apart from its depth each text is well formed, so no other rule can refuse it first. The
    // sign is repeated as "- " with a blank because adjacent hyphens would be refused as a
    // comment, and the UPPER chain ends in = 'A' to make it a condition.
    for (const std::string& texto :
         {repetida("(", "A.COD_EMPL > 5", ")", 201), repetida("(", "A.COD_EMPL > 5", ")", 1'000'000),
          repetida("NOT ", "A.COD_EMPL > 5", "", 1'000'000), repetida("- ", "A.COD_EMPL > 5", "", 1'000'000),
          repetida("UPPER(", "A.NOM_EMPL", ")", 1'000'000) + " = 'A'"}) {
        try {
            ExprCondition(texto, kCampos);
            ADD_FAILURE() << "se aceptó";
        } catch (const plat::EConvertError& e) {
            // The full message is compared, so a refusal for another reason does not count as a
            // pass.
            EXPECT_STREQ(e.what(), "la expresión anida más de 200 paréntesis, NOT o signos");
        }
    }
}

// A long flat chain is no nesting: it is read in one pass. SQLite nests
// each of its operators once more and refuses past 1000 levels, so a chain
// past the limit is refused here, with its own message, on both engines.
TEST(ExprCondition, CadenaLargaDeCondiciones)
{
    // Joins terminos comparisons with terminos - 1 operators: 3 and " OR " give A.COD_EMPL = 0 OR
    // A.COD_EMPL = 1 OR A.COD_EMPL = 2.
    const auto cadena = [](int terminos, const std::string& op) {
        std::string texto = "A.COD_EMPL = 0";
        for (int i = 1; i < terminos; ++i)
            texto += op + "A.COD_EMPL = " + std::to_string(i);
        return texto;
    };
    // 501 terms hold 500 operators, the largest number accepted; 502 terms in the loop below hold
    // 501.
    const std::string admitida = cadena(501, " OR ");
    // The text is already in the spelling ExprCondition writes, so the result grows only by the
    // two outer parentheses.
    EXPECT_EQ(ExprCondition(admitida, kCampos).size(), admitida.size() + 2);
    // With one term cadena adds no operator, so this starts as A.COD_EMPL = 0 and the loop appends
    // 501 additions, one past the limit.
    std::string sumas = cadena(1, "");
    for (int i = 0; i < 501; ++i)
        sumas += " + 1";
    // 300 terms hold 299 operators, which is within the limit. Joined by OR, the two halves make
    // 299 + 1 + 299 = 599, so the text is refused only if the count runs across AND and OR
    // together.
    const std::string ands = cadena(300, " AND ");
    for (const std::string& texto : {cadena(502, " OR "), cadena(100'000, " OR "), ands + " OR " + ands, sumas}) {
        try {
            ExprCondition(texto, kCampos);
            ADD_FAILURE() << "se aceptó";
        } catch (const plat::EConvertError& e) {
            EXPECT_STREQ(e.what(), "la expresión une más de 500 términos con OR, AND, ||, +, -, * o /; para muchos "
                                   "valores use IN (...)");
        }
    }
}

}  // namespace
