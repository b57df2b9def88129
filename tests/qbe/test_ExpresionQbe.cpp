/*
 * Checks the validation of a criterion whose left side is implied: the text starts with an
 * operator, as in ">= 5", and ValidarComparacion receives the type of the field it applies to and
 * the names that may appear in it. It returns normally when the text is acceptable and throws
 * plat::EConvertError otherwise, so the two tables of Expr rows need no expected text. The
 * remaining tests cover the nesting limit and two helpers, FechaSql for dates and Citar for
 * quoting text.
 */
#include "qbe/ExpresionQbe.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One name is qualified and the other is not, so both forms are looked up; b.cod_empl in a row
// below shows that case is ignored.
const std::vector<std::string> kCampos{"B.COD_EMPL", "NOM_EMPL"};

struct Expr {
    const char* nombre;
    const char* texto;
    // Type of the implied field on the left, not of the value written in texto.
    TTipoOperando tipo;
};

void PrintTo(const Expr& e, std::ostream* os)
{
    *os << e.nombre;
}

class ComparacionValida : public testing::TestWithParam<Expr> {};

TEST_P(ComparacionValida, SeAcepta)
{
    EXPECT_NO_THROW(ValidarComparacion(GetParam().texto, GetParam().tipo, kCampos));
}

using T = TTipoOperando;

// After AND or OR the implied field is no longer available, so a further comparison names its own:
// "= 5 or b.cod_empl = 6" passes, while "= 5 or = 6" is in the refused table. A quoted text
// against a numeric field is accepted here, unlike in ExprCondition.
INSTANTIATE_TEST_SUITE_P(
    ExpresionQbe, ComparacionValida,
    testing::Values(Expr{"Operadores", ">= 5", T::Numero}, Expr{"Distinto", "<>'A'", T::Texto},
                    Expr{"Nulo", "is not null", T::Numero}, Expr{"Lista", "NOT IN (1, -2, 3.5)", T::Numero},
                    Expr{"Rango", "between 1 and 5", T::Numero},
                    Expr{"RangoFechas", "between '01/01/2020' and '2020-12-31'", T::Fecha},
                    Expr{"ComillaDoblada", "= 'O''Brien'", T::Texto},
                    Expr{"OtroCampoSinImportarCaja", "= 5 or b.cod_empl = 6", T::Numero},
                    Expr{"ConParentesisYNot", "= 1 and not (NOM_EMPL = 'A' or NOM_EMPL IS NULL)", T::Texto},
                    Expr{"TextoEnCampoNumerico", "= 'S'", T::Numero}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

class ComparacionInvalida : public testing::TestWithParam<Expr> {};

TEST_P(ComparacionInvalida, SeRechaza)
{
    EXPECT_THROW(ValidarComparacion(GetParam().texto, GetParam().tipo, kCampos), plat::EConvertError);
}

INSTANTIATE_TEST_SUITE_P(
    ExpresionQbe, ComparacionInvalida,
    testing::Values(Expr{"SinOperador", "5", T::Numero}, Expr{"DosSentencias", "= 5; DROP TABLE X", T::Numero},
                    Expr{"ComentarioDeBloque", "= 1 /* x */", T::Numero},
                    Expr{"ComillasDobles", "= \"X\"", T::Texto}, Expr{"Union", "= 5 UNION SELECT 1", T::Numero},
                    Expr{"OperadorSinSegundoLado", "= 5 or = 6", T::Numero},
                    Expr{"ListaAbierta", "IN (1, 2", T::Numero}, Expr{"NumeroMalFormado", "= 1.", T::Numero},
                    Expr{"NumeroHexadecimal", "= 0x1F", T::Numero}, Expr{"NullComoValor", "= NULL", T::Numero},
                    Expr{"FechaSinComillas", "> 5", T::Fecha}, Expr{"FechaInexistente", "= '30/02/2020'", T::Fecha}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

// Each level nests on the stack: a criterion of millions of parentheses
// or NOT must be refused, not overflow it.
TEST(ExpresionQbe, AnidamientoProfundoSeRechaza)
{
    // With 2 levels this gives = 1 and ((B.COD_EMPL > 5)); the leading comparison is needed
    // because the text must start with an operator.
    const auto anidada = [](std::size_t niveles) {
        return "= 1 and " + std::string(niveles, '(') + "B.COD_EMPL > 5" + std::string(niveles, ')');
    };
    // The boundary lies between 199 and 200 written parentheses, one lower than in ExprCondition,
    // where 200 pass.
    EXPECT_NO_THROW(ValidarComparacion(anidada(199), T::Numero, kCampos));
    std::string niegaMucho = "= 1 and ";
    for (int i = 0; i < 1'000'000; ++i)
        niegaMucho += "not ";
    // NOM_EMPL IS NULL completes the chain of NOT, so depth is the only reason left to refuse it.
    for (const std::string& texto : {anidada(200), anidada(1'000'000), niegaMucho + "NOM_EMPL IS NULL"}) {
        try {
            ValidarComparacion(texto, T::Numero, kCampos);
            ADD_FAILURE() << "se aceptó";
        } catch (const plat::EConvertError& e) {
            EXPECT_STREQ(e.what(), "la expresión anida más de 200 paréntesis o NOT");
        }
    }
}

TEST(ExpresionQbe, Fechas)
{
    // Only acceptance is checked, not the date produced. 12/31/2020 must be read month first
    // because there is no month 31, and 20213105 as year, day, month for the same reason. 29/02
    // passes in 2020 and fails in 2021, which is not a leap year.
    const struct {
        const char* texto;
        bool valida;
    } casos[] = {
        {"01/02/1980", true},   {"1/2/1980", true},         {"29/02/2020", true},  {"29/02/2021", false},
        {"12/31/2020", true},   {"2021-03-05", true},       {"2021/03/05", true},  {"20210305", true},
        {"20213105", true},     {"2021/mar/05", true},      {"2021-MAR-05", true}, {"01/02/1980 10:30", true},
        {"hola", false},        {"01/02/1980' OR '1'='1", false}, {"2021/xyz/05", false}, {"", false},
    };
    for (const auto& c : casos) {
        // Adds the text of the row to a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.texto);
        if (c.valida)
            EXPECT_NO_THROW(FechaSql(c.texto));
        else
            EXPECT_THROW(FechaSql(c.texto), plat::EConvertError);
    }
}

TEST(ExpresionQbe, CitarDoblaComillasYRechazaNulo)
{
    EXPECT_EQ(Citar("O'Brien"), "'O''Brien'");
    // Length 3 keeps the null character in the string; without it Citar would receive just "a".
    EXPECT_THROW(Citar(std::string("a\0b", 3)), plat::EConvertError);
    EXPECT_THROW(ValidarComparacion(std::string("= 'a\0b'", 7), T::Texto, kCampos), plat::EConvertError);
}

}  // namespace
