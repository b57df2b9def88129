/*
 * Exercises the debt level calculation of one contract without a server: the fixture supplies the
 * base and the statutory lookup as callbacks and records their use. A test alters the fixture's
 * fields, calls calcular, which builds a new input through entrada, and compares figures,
 * observation and detail rows. The default contract has income 1000 and deductions 300, hence a
 * level of 30, and many expected numbers derive from those. Two parameterized suites cover the
 * maximum by type and the prorating of a fixed amount, and a separate test covers reading the
 * percentage flag's text.
 */
#include "calc/CalcNivEndeud.h"

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace plat;

namespace {

// Compared whole, so the line break must stay CR LF.
constexpr const char* kSinIngresos =
    "!No Hay Ingresos o Conceptos de Ingreso Que Afectan Nivel de Endeudamiento\r\n"
    "Dentro del Prototipo para el Período Seleccionado!";

constexpr int16_t kSueldo = 1, kBono = 2, kPension = 10, kPrestamo = 11, kCuota = 12;

class Progreso : public IProgresoCalculo {
public:
    // Joins text and record number, as in "1001 - 1 #7", so that one comparison covers both.
    void Informar(const std::string& texto, int recNo) override { llamadas.push_back(texto + " #" + std::to_string(recNo)); }
    std::vector<std::string> llamadas;
};

// A contract of employee 1001 whose prototype lists two income concepts and
// three deductions; kPension is the only statutory one. By default: income
// 1000, deductions 300 of which 100 (kPrestamo) are not statutory, type "P"
// with P = 50, VAL_ENDE 600, switch on, March 2024 as the period.
class CalcNivEndeudTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so the input must not outlive it. They see base and ley
    // as they are when called, not as they were when the input was built.
    TEntradaNivEndeud entrada()
    {
        TEntradaNivEndeud e;
        e.Contrato.CodEmpl = 1001;
        e.Contrato.NroCont = "C-01";
        e.Contrato.RecNo = 7;
        e.Parametro = parametro;
        e.ValDdly = valDdly;
        e.DoDigifPorEnde = digif;
        e.Conceptos = conceptos;
        e.FecInic = fecInic;
        e.FecFina = fecFina;
        e.PedirBase = [this] {
            ++basesPedidas;
            return base;
        };
        // Recording the codes in the order asked shows which concepts were looked up and, by their
        // absence, which were not.
        e.EsConceptoLey = [this](int16_t cod) {
            consultados.push_back(cod);
            return ley.contains(cod);
        };
        return e;
    }
    // The result is new for each call, but basesPedidas, consultados and progreso keep adding up
    // within a test.
    TResultadoNivEndeud calcular()
    {
        TResultadoNivEndeud r;
        CalcNivEndeud(entrada(), r, &progreso);
        return r;
    }

    std::vector<TConceptoProto> conceptos{
        {kSueldo, "  Sueldo básico ", "I"}, {kBono, "Bono", "I"},         {kPension, "Pensión", "E"},
        {kPrestamo, "Préstamo", "E"},      {kCuota, "Cuota club", "E"},
    };
    // kBono and kCuota have no row, so the five concepts give three detail rows by default.
    // Deductions are 200 + 100 = 300, which over an income of 1000 is the level of 30.
    TBaseCalculo base{1, "", {{kSueldo, 30, 1000, 1000}, {kPension, 1, 200, 1000}, {kPrestamo, 1, 100, 0}}};
    std::optional<TParametroEndeud> parametro = TParametroEndeud{600, "P", 50};
    std::string valDdly = "S";
    double digif = 0;
    TDateTime fecInic = EncodeDate(2024, 3, 1);
    TDateTime fecFina = EncodeDate(2024, 3, 31);
    std::set<int16_t> ley{kPension};
    int basesPedidas = 0;
    std::vector<int16_t> consultados;
    Progreso progreso;
};

// The figures are long double while EXPECT_NEAR compares doubles; the tolerance absorbs the
// rounding of inexact quotients such as the thirds of a day in ValorFijo.
void expectFigura(long double actual, double expected, const char* name)
{
    EXPECT_NEAR(static_cast<double>(actual), expected, 1e-9) << name;
}

// --- the maximum by type -------------------------------------------------------

struct CasoMaximo {
    const char* nombre;
    const char* tipEnde;
    double porEnde;
    double digif;
    const char* valDdly;
    double valEgro, valMaxi, porMaxi, valDisp, porDisp;
};

// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const CasoMaximo& c, std::ostream* os) { *os << c.nombre; }

class MaximoPorTipo : public CalcNivEndeudTest, public ::testing::WithParamInterface<CasoMaximo> {};

TEST_P(MaximoPorTipo, FollowsTheTypeTable)
{
    // With the switch on, ValEgro is the statutory part, 300 - 100 = 200, and "P" gives (1000 -
    // 200) * 50% = 400. With it off, ValEgro is 300 and the maximum 350. For "A" the percentage is
    // the share left out: (1000 - 300) * 80% = 560 with the switch, 1000 * 80% = 800 without.
    const CasoMaximo& c = GetParam();
    parametro = TParametroEndeud{600, c.tipEnde, c.porEnde};
    // A positive flag replaces the parameter's percentage. For "P" its complement applies: 40
    // gives 60, and 800 * 60% = 480. For "A" it applies as it is: 10 gives 1000 * 90% = 900. Zero
    // and negative flags change nothing.
    digif = c.digif;
    valDdly = c.valDdly;
    const TResultadoNivEndeud r = calcular();
    // The sums and the level do not depend on the type, the flag or the switch, so they are
    // constants here and not columns of the table.
    expectFigura(r.Cifras.ValIngr, 1000, "ValIngr");
    expectFigura(r.Cifras.ValEgre, 300, "ValEgre");
    expectFigura(r.Cifras.ExEgrnley, 100, "ExEgrnley");
    expectFigura(r.Cifras.NivEnde, 30, "NivEnde");
    expectFigura(r.Cifras.ValEgro, c.valEgro, "ValEgro");
    // A letter outside the table, "X", still gets the sums above, but its maximum and available
    // figures stay at zero.
    expectFigura(r.Cifras.ValMaxi, c.valMaxi, "ValMaxi");
    expectFigura(r.Cifras.PorMaxi, c.porMaxi, "PorMaxi");
    expectFigura(r.Cifras.ValDisp, c.valDisp, "ValDisp");
    // The available percentage is the maximum one less the level: 50 - 30 = 20 for "P", and 20 -
    // 30 = -10 for "A", so it may be negative here.
    expectFigura(r.Cifras.PorDisp, c.porDisp, "PorDisp");
    expectFigura(r.Cifras.ValDeli, 0, "ValDeli");
    EXPECT_EQ(r.ObsErva, "");
}

// Type "A" has VAL_ENDE 600 too: the fixed amount changes none of its figures.
INSTANTIATE_TEST_SUITE_P(
    Tipos, MaximoPorTipo,
    ::testing::Values(
        CasoMaximo{"PorcentajeDespuesDeLey", "P", 50, 0, "S", 200, 400, 50, 400, 20},
        CasoMaximo{"PorcentajeSinSwitch", "P", 50, 0, "N", 300, 350, 50, 350, 20},
        CasoMaximo{"SwitchEnBlancoEsNo", "P", 50, 0, "  ", 300, 350, 50, 350, 20},
        CasoMaximo{"MinusculasYBlancos", " p", 50, 0, " s", 200, 400, 50, 400, 20},
        CasoMaximo{"DigiflagReemplazaPorcentaje", "P", 50, 40, "S", 200, 480, 60, 480, 30},
        CasoMaximo{"DigiflagNegativoNoReemplaza", "P", 50, -5, "S", 200, 400, 50, 400, 20},
        CasoMaximo{"AmbosConSwitchUsaTodosLosEgresos", "A", 20, 0, "S", 200, 560, 20, 560, -10},
        CasoMaximo{"AmbosSinSwitchUsaElIngreso", "A", 20, 0, "N", 300, 800, 20, 800, -10},
        CasoMaximo{"AmbosConDigiflag", "A", 20, 10, "N", 300, 900, 10, 900, -20},
        CasoMaximo{"OtraLetraDejaCeros", "X", 50, 0, "S", 200, 0, 0, 0, 0}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

// --- the percentage flag ---------------------------------------------------------

// Whatever the session's decimal separator: the flag's text is the suite's.
TEST(LeerPorcentajeDigif, ReadsAPointOrACommaAndKeepsWhatIsNoNumber)
{
    // With a comma for decimals and a point for thousands, reading by the session's rules would
    // treat "35.5" and "35,5" differently; both must give 35.5.
    FormatSettings coma;
    coma.decimalSeparator = ',';
    coma.thousandSeparator = '.';
    FormatSettingsScope alcance(coma);
    // Grouped thousands, an exponent, a percent sign and a lone sign or separator are all
    // unreadable: the value is 0 and the text comes back as given.
    const struct {
        const char* texto;
        double valor;
        const char* ilegible;  // nullptr: read
    } casos[] = {
        {"35", 35, nullptr},        {"35.5", 35.5, nullptr},     {"35,5", 35.5, nullptr},
        {" 35.5 ", 35.5, nullptr},  {"0", 0, nullptr},           {".5", 0.5, nullptr},
        {"-5", -5, nullptr},        {"+40", 40, nullptr},        {"treinta", 0, "treinta"},
        {"", 0, ""},                {"1.000,5", 0, "1.000,5"},   {"35 %", 0, "35 %"},
        {"3.5e1", 0, "3.5e1"},      {"-", 0, "-"},               {",", 0, ","},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const TPorcentajeDigif p = LeerPorcentajeDigif(c.texto);
        EXPECT_EQ(p.Valor, c.valor);
        // An unreadable empty text comes back as an optional that holds an empty string. The
        // marker, which no case uses, tells that apart from an optional with no value.
        EXPECT_EQ(p.Ilegible.value_or("(leído)"), c.ilegible != nullptr ? c.ilegible : "(leído)");
    }
}

// The rows whose maximum the flag would have bounded (types "P" and "A")
// say why the parameter's percentage bounds them; the others keep theirs.
TEST_F(CalcNivEndeudTest, UnreadableFlagIsNamedWhereThePercentageBounds)
{
    const struct {
        const char* tipo;
        bool sinIngresos;
        bool avisa;
    } casos[] = {{"P", false, true}, {"A", false, true}, {"V", false, false}, {"N", false, false}, {"P", true, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + (c.sinIngresos ? " sin ingresos" : ""));
        parametro = TParametroEndeud{600, c.tipo, 50};
        // Row 0 is the salary and kBono has no row, so zeroing it removes all income. The row then
        // carries the no-income observation and says nothing of the flag.
        base.Filas[0].ValReto = c.sinIngresos ? 0 : 1000;
        TEntradaNivEndeud e = entrada();
        e.DigifIlegible = "treinta";
        TResultadoNivEndeud r;
        CalcNivEndeud(e, r);
        if (c.avisa)
            EXPECT_EQ(r.ObsErva, "La bandera V0000116 («treinta») no es un número: se aplicó el porcentaje del parámetro");
        else
            EXPECT_EQ(r.ObsErva.find("V0000116"), std::string::npos) << r.ObsErva;
        // The parameter's own 50 must stay in force, not just be named in the observation.
        if (std::string(c.tipo) == "P" && !c.sinIngresos)
            expectFigura(r.Cifras.PorMaxi, 50, "PorMaxi");
    }
}

// --- type "V": the fixed amount ----------------------------------------------------

struct CasoValorFijo {
    const char* nombre;
    TDateTime inicio, fin;
    double valFijo;
};

void PrintTo(const CasoValorFijo& c, std::ostream* os) { *os << c.nombre; }

class ValorFijo : public CalcNivEndeudTest, public ::testing::WithParamInterface<CasoValorFijo> {};

TEST_P(ValorFijo, ProratesPartOfOneMonthOnThirtyDays)
{
    // A month counts as thirty days, so 600 is 20 a day. From 16 to 25 March both ends count: 10
    // days, 200. From 16 to 29 February is 14 days, 280.
    const CasoValorFijo& c = GetParam();
    parametro = TParametroEndeud{600, "V", 50};
    fecInic = c.inicio;
    fecFina = c.fin;
    const TResultadoNivEndeud r = calcular();
    expectFigura(r.Cifras.ValFijo, c.valFijo, "ValFijo");
    expectFigura(r.Cifras.ValMaxi, 0, "ValMaxi");
    // For 16 to 25 March: 200 * 100 / 1000 = 20 here, then 1000 - 300 - 200 = 500 available, which
    // over 1000 - 200 = 800 is 62.5 percent. ValMaxi stays zero because ValFijo holds the bound.
    expectFigura(r.Cifras.PorMaxi, c.valFijo * 100 / 1000, "PorMaxi");
    expectFigura(r.Cifras.ValDisp, 1000 - 300 - c.valFijo, "ValDisp");
    expectFigura(r.Cifras.PorDisp, (1000 - 300 - c.valFijo) / (1000 - c.valFijo) * 100, "PorDisp");
}

// The full 600 applies when the period starts at midnight on the first, ends in another month or
// reaches the month's last instant. The time of day matters: a start at 8:00 on the first leaves
// 24 - 1/3 + 1 days, about 493.33, and an end at midnight on the 31st counts as 16 days, 320.
INSTANTIATE_TEST_SUITE_P(
    Periodos, ValorFijo,
    ::testing::Values(
        CasoValorFijo{"Del16Al25", EncodeDate(2024, 3, 16), EncodeDate(2024, 3, 25), 200},
        CasoValorFijo{"DesdeElPrimeroALas0", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 25), 600},
        CasoValorFijo{"DesdeElPrimeroConHora", EncodeDateTime(2024, 3, 1, 8, 0, 0, 0), EncodeDate(2024, 3, 25),
                      (24 - 1.0 / 3 + 1) * 20},
        CasoValorFijo{"TerminaEnOtroMes", EncodeDate(2024, 3, 16), EncodeDate(2024, 4, 10), 600},
        CasoValorFijo{"HastaElUltimoDiaSinHora", EncodeDate(2024, 3, 16), EncodeDate(2024, 3, 31), 320},
        CasoValorFijo{"HastaElUltimoInstante", EncodeDate(2024, 3, 16),
                      EncodeDateTime(2024, 3, 31, 23, 59, 59, 999), 600},
        CasoValorFijo{"FebreroBisiesto", EncodeDate(2024, 2, 16), EncodeDate(2024, 2, 29), 280}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

TEST_F(CalcNivEndeudTest, ValueTypeWithIncomeEqualToFixedAmountLeavesAvailableShareZero)
{
    // The period is all of March from midnight on the first, so nothing is prorated. The available
    // share would divide by 1000 - 1000 = 0, and zero is expected in its place.
    parametro = TParametroEndeud{1000, "V", 50};
    const TResultadoNivEndeud r = calcular();
    expectFigura(r.Cifras.ValFijo, 1000, "ValFijo");
    expectFigura(r.Cifras.PorMaxi, 100, "PorMaxi");
    expectFigura(r.Cifras.ValDisp, -300, "ValDisp");
    expectFigura(r.Cifras.PorDisp, 0, "PorDisp");
}

// --- no calculation ----------------------------------------------------------------

TEST_F(CalcNivEndeudTest, TypeNoneStopsBeforeAskingAnything)
{
    const struct {
        const char* nombre;
        std::optional<TParametroEndeud> parametro;
    } casos[] = {
        {"blank type", TParametroEndeud{600, "  ", 50}},
        {"type N", TParametroEndeud{600, "N", 50}},
        {"lower-case n", TParametroEndeud{600, "n", 50}},
        {"no parameter row", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        parametro = c.parametro;
        const TResultadoNivEndeud r = calcular();
        EXPECT_EQ(r.Tipo, "N");
        expectFigura(r.Cifras.ValIngr, 0, "ValIngr");
        expectFigura(r.Cifras.ValEgre, 0, "ValEgre");
        expectFigura(r.Cifras.NivEnde, 0, "NivEnde");
        EXPECT_EQ(r.ObsErva, "");
        EXPECT_TRUE(r.Detalle.empty());
        EXPECT_FALSE(r.ExValDesliTextResumen.has_value());
    }
    // The counters are not reset between cases, so these three checks cover all four: no base
    // requested, no concept looked up, no progress reported.
    EXPECT_EQ(basesPedidas, 0);
    EXPECT_TRUE(consultados.empty());
    EXPECT_TRUE(progreso.llamadas.empty());
}

TEST_F(CalcNivEndeudTest, LibranzaTextsAreZeroWithTheSessionsMask)
{
    // The texts take their decimal sign from the session, so it is set here to make "0.00" hold
    // whatever the default is.
    FormatSettings punto;
    punto.decimalSeparator = '.';
    FormatSettingsScope scope(punto);
    TResultadoNivEndeud r = calcular();
    EXPECT_EQ(r.ExValDesliText, "0.00");
    EXPECT_EQ(r.ExValDesliTextResumen.value_or("unset"), "0.00");

    parametro = std::nullopt;  // stops before the concepts: only the detailed template's text
    r = calcular();
    EXPECT_EQ(r.ExValDesliText, "0.00");
    EXPECT_FALSE(r.ExValDesliTextResumen.has_value());
}

TEST_F(CalcNivEndeudTest, AllIncomeAtZeroGivesTheNoIncomeObservation)
{
    // Income rows that are worth zero count as no income. The deduction is still summed and keeps
    // its detail row, but no level follows, as 200 over 0 has no value.
    base.Filas = {{kSueldo, 30, 0, 1000}, {kBono, 1, 0, 0}, {kPension, 1, 200, 1000}};
    const TResultadoNivEndeud r = calcular();
    EXPECT_EQ(r.ObsErva, kSinIngresos);
    expectFigura(r.Cifras.ValEgre, 200, "ValEgre");
    expectFigura(r.Cifras.NivEnde, 0, "NivEnde");
    expectFigura(r.Cifras.ValMaxi, 0, "ValMaxi");
    ASSERT_EQ(r.Detalle.size(), 1u);
    EXPECT_EQ(r.Detalle[0].TipConc, "E");
}

TEST_F(CalcNivEndeudTest, NoIncomeIsTestedBeforeTheServersFailure)
{
    // The base fails with a message and also lacks income, so the observation shows which of the
    // two conditions is tested first.
    base.Resultado = 0;
    base.Mensaje = "No se pudo calcular la base";
    base.Filas = {{kPension, 1, 200, 1000}};
    EXPECT_EQ(calcular().ObsErva, kSinIngresos);
}

TEST_F(CalcNivEndeudTest, ServersFailureMessageBecomesTheObservation)
{
    base.Resultado = 0;
    base.Mensaje = "No se pudo calcular la base";
    // The failure is applied after the concepts are summed: income keeps its 1000 while the level
    // and the maximum are not computed.
    const TResultadoNivEndeud r = calcular();
    EXPECT_EQ(r.ObsErva, "No se pudo calcular la base");
    expectFigura(r.Cifras.ValIngr, 1000, "ValIngr");
    expectFigura(r.Cifras.NivEnde, 0, "NivEnde");
    expectFigura(r.Cifras.ValMaxi, 0, "ValMaxi");
    EXPECT_EQ(r.Detalle.size(), 3u);  // the rows already made stay
}

TEST_F(CalcNivEndeudTest, FailureWithoutMessageOrMessageWithoutFailureStillCalculates)
{
    // Only a result of 0 together with a message stops the calculation. Either one alone is
    // ignored and the usual maximum of 400 follows.
    for (const auto& [resultado, mensaje] : {std::pair{0, ""}, std::pair{1, "aviso"}}) {
        SCOPED_TRACE(mensaje);
        base.Resultado = resultado;
        base.Mensaje = mensaje;
        const TResultadoNivEndeud r = calcular();
        EXPECT_EQ(r.ObsErva, "");
        expectFigura(r.Cifras.ValMaxi, 400, "ValMaxi");
    }
}

// --- the detail rows -------------------------------------------------------------

TEST_F(CalcNivEndeudTest, DetailRowsFollowTheConceptListAndSkipConceptsWithoutValue)
{
    // Neither code is in ley, so both count as not statutory. The blanks and the lower case check
    // that the type is trimmed and raised before use.
    conceptos.push_back({20, "Sin tipo", "  "});
    conceptos.push_back({21, "Minúscula", " e "});
    // The rows come in another order than the concepts, so the detail's order can only come from
    // the concept list. kBono has a row worth zero and must give no detail.
    base.Filas = {{kPrestamo, 1, 100, 0}, {kSueldo, 30, 1000, 1000}, {kBono, 0, 0, 0},
                  {kPension, 1, 200, 1000}, {20, 1, 5, 0},           {21, 1, 7, 0},
                  {kSueldo, 1, 999, 0}};  // a repeated code: the first row counts
    const TResultadoNivEndeud r = calcular();

    const struct {
        int16_t cod;
        const char* nom;
        const char* tip;
        const char* egrNley;
        double valAcum, texValo;
    } esperados[] = {
        {kSueldo, "Sueldo básico", "I", "N", 1000, 1000}, {kPension, "Pensión", "E", "N", 200, -200},
        {kPrestamo, "Préstamo", "E", "S", 100, -100},     {20, "Sin tipo", " ", "S", 5, -5},
        {21, "Minúscula", "E", "S", 7, -7},
    };
    ASSERT_EQ(r.Detalle.size(), std::size(esperados));
    for (std::size_t i = 0; i < r.Detalle.size(); ++i) {
        SCOPED_TRACE(i);
        const TDetalleNivEndeud& d = r.Detalle[i];
        EXPECT_EQ(d.CodEmpl, 1001);
        EXPECT_EQ(d.NroCont, "C-01");
        EXPECT_EQ(d.CodConc, esperados[i].cod);
        EXPECT_EQ(d.NomConc, esperados[i].nom);
        EXPECT_EQ(d.TipConc, esperados[i].tip);
        EXPECT_EQ(d.EgrNley, esperados[i].egrNley);
        EXPECT_EQ(d.DesLibr, "N");
        EXPECT_EQ(d.ValAcum, esperados[i].valAcum);
        EXPECT_EQ(d.TexValo, esperados[i].texValo);
    }
    // A blank type counts as a deduction; only deductions with a value are looked up.
    expectFigura(r.Cifras.ValEgre, 312, "ValEgre");
    // The deductions are 200 + 100 + 5 + 7 = 312; without the statutory 200, 112 remain.
    expectFigura(r.Cifras.ExEgrnley, 112, "ExEgrnley");
    // kSueldo is absent because it is income, and kCuota because it has no value.
    EXPECT_EQ(consultados, (std::vector<int16_t>{kPension, kPrestamo, 20, 21}));
}

TEST_F(CalcNivEndeudTest, NegativeValuesAddTheirAbsoluteValueAndKeepTheirSign)
{
    // The totals add absolute values: 1000 + 50 = 1050 and 200 + 100 = 300. In the detail, TexValo
    // reverses the sign of a deduction, so -100 becomes 100, while income keeps its -50.
    base.Filas = {{kSueldo, 30, 1000, 1000}, {kBono, 1, -50, 0}, {kPension, 1, 200, 1000}, {kPrestamo, 1, -100, 0}};
    const TResultadoNivEndeud r = calcular();
    expectFigura(r.Cifras.ValIngr, 1050, "ValIngr");
    expectFigura(r.Cifras.ValEgre, 300, "ValEgre");
    expectFigura(r.Cifras.ExEgrnley, 100, "ExEgrnley");
    ASSERT_EQ(r.Detalle.size(), 4u);
    EXPECT_EQ(r.Detalle[1].ValAcum, -50);
    EXPECT_EQ(r.Detalle[1].TexValo, -50);
    EXPECT_EQ(r.Detalle[3].ValAcum, -100);
    EXPECT_EQ(r.Detalle[3].TexValo, 100);
}

TEST_F(CalcNivEndeudTest, ReportsEveryConceptWithTheContractsRecordNumber)
{
    calcular();
    // Codes 2 and 12 have no base row and are reported all the same, so progress counts concepts
    // and not detail rows.
    EXPECT_EQ(progreso.llamadas,
              (std::vector<std::string>{"1001 - 1 #7", "1001 - 2 #7", "1001 - 10 #7", "1001 - 11 #7", "1001 - 12 #7"}));
    // The base is requested once for the whole contract, not once per concept.
    EXPECT_EQ(basesPedidas, 1);
}

TEST_F(CalcNivEndeudTest, FailingConceptQueryKeepsTheRowsMadeBeforeIt)
{
    TEntradaNivEndeud e = entrada();
    // The salary needs no lookup, kBono has no value and the pension's lookup succeeds, so two
    // rows exist when kPrestamo throws. The exception reaches the caller, who can still read those
    // rows in r.
    e.EsConceptoLey = [](int16_t cod) -> bool {
        if (cod == kPrestamo)
            throw std::runtime_error("fallo de consulta");
        return true;
    };
    TResultadoNivEndeud r;
    EXPECT_THROW(CalcNivEndeud(e, r), std::runtime_error);
    ASSERT_EQ(r.Detalle.size(), 2u);
    EXPECT_EQ(r.Detalle[1].CodConc, kPension);
}

TEST_F(CalcNivEndeudTest, EachCalculationStartsFromZero)
{
    // One result object serves both calls. The second stops at the missing parameter, so the rows
    // and figures of the first would survive if the calculation did not clear them before
    // stopping.
    TResultadoNivEndeud r;
    CalcNivEndeud(entrada(), r);
    parametro = std::nullopt;
    CalcNivEndeud(entrada(), r);
    EXPECT_TRUE(r.Detalle.empty());
    expectFigura(r.Cifras.ValIngr, 0, "ValIngr");
    expectFigura(r.Cifras.ValMaxi, 0, "ValMaxi");
}

}  // namespace
