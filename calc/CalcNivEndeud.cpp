/*
 * Computes a contract's indebtedness in stages: settle the type, ask the caller for the
 * calculation base, walk the concepts to build details and totals, then derive the maximum and the
 * available amount. The stages share the result's figures, and later ones read what earlier ones
 * stored, so their order matters. The type picks one formula from a table. A type of "N", a lack
 * of income or a reported base failure ends the run early, leaving the figures not yet reached at
 * zero.
 */
#include "calc/CalcNivEndeud.h"

#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using namespace plat;

constexpr const char* kSinIngresos =
    "!No Hay Ingresos o Conceptos de Ingreso Que Afectan Nivel de Endeudamiento\r\n"
    "Dentro del Prototipo para el Período Seleccionado!";
constexpr const char* kMascaraLibranza = "##0.00;(##0.00)";

// What the maximum of a type is computed from.
struct TBaseMaximo {
    long double Porcentaje = 0;  // P
    bool DespuesDeLey = false;   // the company validates after the statutory deductions
};

bool esNumeroDecimal(std::string_view texto);
std::string primeraLetra(std::string_view texto);
std::string tipoMaximo(const std::optional<TParametroEndeud>& parametro);
long double porcentaje(const TEntradaNivEndeud& entrada);
std::string textoLibranza();
void recorrerConceptos(const TEntradaNivEndeud& entrada, const TBaseCalculo& base, TResultadoNivEndeud& resultado,
                       IProgresoCalculo* progreso);
void calcularMaximo(const TEntradaNivEndeud& entrada, const TBaseMaximo& base, TResultadoNivEndeud& resultado);

}  // namespace

TPorcentajeDigif LeerPorcentajeDigif(std::string_view texto)
{
    const std::string limpio = Trim(texto);
    // Checking the form first rejects text that from_chars would read only in part, and guarantees
    // that limpio is not empty when front() is called below.
    if (!esNumeroDecimal(limpio))
        return {0, limpio};
    // from_chars accepts a minus but no leading plus, so the plus is removed: " +12,5 " is trimmed
    // to "+12,5", becomes "12.5" and reads 12.5.
    std::string numero = limpio.substr(limpio.front() == '+' ? 1 : 0);
    std::replace(numero.begin(), numero.end(), ',', '.');
    double valor = 0;
    // Well-formed text can still fail here when the number is out of range for a double; it is
    // then reported as unreadable too.
    if (std::from_chars(numero.data(), numero.data() + numero.size(), valor, std::chars_format::fixed).ec != std::errc())
        return {0, limpio};
    return {valor, std::nullopt};
}

void CalcNivEndeud(const TEntradaNivEndeud& entrada, TResultadoNivEndeud& resultado, IProgresoCalculo* progreso)
{
    resultado = TResultadoNivEndeud{};
    resultado.ExValDesliText = textoLibranza();

    resultado.Tipo = tipoMaximo(entrada.Parametro);
    // Only "N", which also stands for a missing parameter or a blank type, stops before the
    // callbacks are used. An unknown letter goes on and still gets details, totals and a level.
    if (resultado.Tipo == "N")
        return;

    const TBaseMaximo baseMaximo{porcentaje(entrada), primeraLetra(entrada.ValDdly) == "S"};
    const TBaseCalculo base = entrada.PedirBase();
    recorrerConceptos(entrada, base, resultado, progreso);
    resultado.ExValDesliTextResumen = textoLibranza();

    // A contract without income has nothing to measure; that says more
    // than any failure the server may have had.
    if (resultado.Cifras.ValIngr == 0) {
        // Returning here also protects calcularMaximo, which divides by ValIngr. The total is a
        // sum of absolute values, so past this point it is above zero.
        resultado.ObsErva = kSinIngresos;
        return;
    }
    // Both conditions are needed: a result of 0 with an empty message continues to the maximum.
    // The details and totals gathered so far stay in the result.
    if (base.Resultado == 0 && !base.Mensaje.empty()) {
        resultado.ObsErva = base.Mensaje;
        return;
    }
    calcularMaximo(entrada, baseMaximo, resultado);
}

namespace {

// --- derived values ----------------------------------------------------------

// [+|-] digits [point or comma, digits], with a digit somewhere.
bool esNumeroDecimal(std::string_view texto)
{
    std::size_t i = !texto.empty() && (texto[0] == '+' || texto[0] == '-') ? 1 : 0;
    const auto cifras = [&] {
        const std::size_t desde = i;
        while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9')
            ++i;
        return i - desde;
    };
    std::size_t total = cifras();
    if (i < texto.size() && (texto[i] == '.' || texto[i] == ',')) {
        ++i;
        total += cifras();
    }
    // At least one digit is required, so "+" and "," fail. The whole text must also be consumed:
    // "12%" stops at the percent sign, and "1.234,5" stops at its second separator.
    return total > 0 && i == texto.size();
}

// Indicators and types are read by their first character.
std::string primeraLetra(std::string_view texto) { return Utf8Left(UpperCase(Trim(texto)), 1); }

std::string tipoMaximo(const std::optional<TParametroEndeud>& parametro)
{
    const std::string letra = parametro ? primeraLetra(parametro->TipEnde) : std::string();
    // Only the first letter counts, so " valor" gives "V".
    return letra.empty() ? "N" : letra;
}

long double porcentaje(const TEntradaNivEndeud& entrada)
{
    // A zero or negative override falls through to the parameter's own percentage.
    if (entrada.DoDigifPorEnde > 0)
        return entrada.DoDigifPorEnde;
    return entrada.Parametro ? entrada.Parametro->PorEnde : 0.0;
}

std::string textoLibranza() { return FormatFloat(kMascaraLibranza, 0.0L); }

// --- the concepts ------------------------------------------------------------

const TFilaCalBase* buscarEnBase(const TBaseCalculo& base, int16_t codConc)
{
    // If the base repeats a concept, the first row wins. The pointer returned refers into
    // base.Filas and is valid only while that vector is alive and unchanged.
    const auto fila = std::find_if(base.Filas.begin(), base.Filas.end(),
                                   [codConc](const TFilaCalBase& f) { return f.CodConc == codConc; });
    return fila == base.Filas.end() ? nullptr : &*fila;
}

TDetalleNivEndeud detalle(const TEntradaNivEndeud& entrada, const TConceptoProto& concepto, double valor)
{
    TDetalleNivEndeud d;
    d.CodEmpl = entrada.Contrato.CodEmpl;
    d.NroCont = entrada.Contrato.NroCont;
    d.CodConc = concepto.CodConc;
    d.NomConc = Trim(concepto.NomConc);
    d.TipConc = primeraLetra(concepto.TipConc);
    if (d.TipConc.empty())
        d.TipConc = " ";
    // Starting values; recorrerConceptos may later turn EgrNley to "S", and it fills TexValo.
    d.EgrNley = "N";
    d.DesLibr = "N";
    d.ValAcum = valor;
    return d;
}

void recorrerConceptos(const TEntradaNivEndeud& entrada, const TBaseCalculo& base, TResultadoNivEndeud& resultado,
                       IProgresoCalculo* progreso)
{
    const std::string empleado = FloatToStr(entrada.Contrato.CodEmpl);
    TCifrasNivEndeud& c = resultado.Cifras;
    for (const TConceptoProto& concepto : entrada.Conceptos) {
        // Progress is reported before the filter below, so concepts that produce no row are
        // announced as well.
        if (progreso != nullptr)
            progreso->Informar(empleado + " - " + IntToStr(concepto.CodConc), entrada.Contrato.RecNo);
        const TFilaCalBase* fila = buscarEnBase(base, concepto.CodConc);
        if (fila == nullptr || fila->ValReto == 0)
            continue;

        TDetalleNivEndeud d = detalle(entrada, concepto, fila->ValReto);
        const bool ingreso = d.TipConc == "I";
        // The short circuit means EsConceptoLey, a callback that may run a query, is asked only
        // about deductions with a nonzero value.
        if (!ingreso && !entrada.EsConceptoLey(concepto.CodConc))
            d.EgrNley = "S";
        d.TexValo = ingreso ? fila->ValReto : -fila->ValReto;

        // Totals add absolute values while the detail keeps the sign: a deduction of -300 adds 300
        // to ValEgre, but its row shows ValAcum -300 and TexValo 300.
        const long double valor = std::fabs(static_cast<long double>(fila->ValReto));
        if (d.EgrNley == "S")
            c.ExEgrnley += valor;
        (ingreso ? c.ValIngr : c.ValEgre) += valor;
        resultado.Detalle.push_back(std::move(d));
    }
}

// --- the maximum -------------------------------------------------------------

// A period that is part of one month: it starts after the month's first
// instant and ends before the month's last one.
bool esParteDeUnMes(TDateTime inicio, TDateTime fin)
{
    const DateParts d = DecodeDate(inicio);
    const TDateTime primerInstante = EncodeDate(d.year, d.month, 1);
    const TDateTime ultimoInstante =
        EncodeDateTime(d.year, d.month, DaysInMonth(d.year, d.month), 23, 59, 59, 999);
    // Both comparisons are strict, so 10 to 20 June counts as part of a month, but 1 to 15 June
    // does not. An end in a later month fails the second test.
    return inicio > primerInstante && ultimoInstante > fin;
}

// The parameter's monthly value, prorated on 30-day months.
long double valorFijo(const TEntradaNivEndeud& entrada)
{
    const long double valEnde = entrada.Parametro ? entrada.Parametro->ValEnde : 0.0;
    if (!esParteDeUnMes(entrada.FecInic, entrada.FecFina))
        return valEnde;
    // Dates count in days, and the added 1 includes both ends: 16 to 30 June is 15 days, so a
    // monthly 300 becomes 15 * 300 / 30 = 150.
    const long double dias =
        static_cast<long double>(entrada.FecFina) - static_cast<long double>(entrada.FecInic) + 1;
    return dias * valEnde / 30;
}

void porPorcentaje(const TBaseMaximo& b, TCifrasNivEndeud& c)
{
    // With income 1000, counted deductions 200 and P at 30, the maximum is 800 * 70 / 100 = 560
    // and its share 70. If the level is 20, the available share is 50.
    c.ValMaxi = (c.ValIngr - c.ValEgro) * (100 - b.Porcentaje) / 100;
    c.PorMaxi = 100 - b.Porcentaje;
    c.ValDisp = c.ValMaxi;
    c.PorDisp = (100 - b.Porcentaje) - c.NivEnde;
}

// Note: the percentage shown is P itself, and the base with the switch on
// is income less all deductions, not the ordinary ones.
void porAmbos(const TBaseMaximo& b, TCifrasNivEndeud& c)
{
    // With income 1000, deductions 200 and P at 30, the maximum is 560 when the switch is on and
    // 700 when it is off. The available share is 30 - 20 = 10 in both cases.
    const long double baseMaximo = b.DespuesDeLey ? c.ValIngr - c.ValEgre : c.ValIngr;
    c.ValMaxi = baseMaximo * (100 - b.Porcentaje) / 100;
    c.PorMaxi = b.Porcentaje;
    c.ValDisp = c.ValMaxi;
    c.PorDisp = b.Porcentaje - c.NivEnde;
}

// Income equal to the fixed amount leaves nothing to measure the available
// share against: it reads 0 rather than an infinity or NaN that no column
// could show.
void porValor(const TBaseMaximo&, TCifrasNivEndeud& c)
{
    c.ValMaxi = 0;
    // With income 1000, deductions 300 and a fixed value of 400, the share is 40, the available
    // amount 300, and the available share 300 / 600 * 100 = 50.
    c.PorMaxi = c.ValFijo * 100 / c.ValIngr;
    c.ValDisp = c.ValIngr - c.ValEgre - c.ValFijo;
    const long double restante = c.ValIngr - c.ValFijo;
    c.PorDisp = restante == 0 ? 0 : c.ValDisp / restante * 100;
}

// One row per type. The flags tell calcularMaximo whether to fill ValFijo before calling Calcular
// and whether an unreadable percentage override concerns this type.
struct TTipoMaximo {
    std::string_view Letra;
    bool UsaValorFijo;
    bool UsaPorcentaje;
    void (*Calcular)(const TBaseMaximo&, TCifrasNivEndeud&);
};

// Any other letter leaves maximum and available at 0.
constexpr TTipoMaximo kTipos[] = {
    {"P", false, true, porPorcentaje},
    {"A", true, true, porAmbos},
    {"V", true, false, porValor},
};

// The override was meant for this row: whoever reads it learns why the
// parameter's percentage bounds it instead.
std::string avisoDigifIlegible(const std::string& texto)
{
    return std::string("La bandera ") + kBanderaPorEnde + " («" + texto +
           "») no es un número: se aplicó el porcentaje del parámetro";
}

void calcularMaximo(const TEntradaNivEndeud& entrada, const TBaseMaximo& base, TResultadoNivEndeud& resultado)
{
    TCifrasNivEndeud& c = resultado.Cifras;
    // ExEgrnley is part of ValEgre, so with the switch on only the statutory deductions remain:
    // 500 - 300 = 200. This and the level must be set before Calcular, because the formulas read
    // them.
    c.ValEgro = base.DespuesDeLey ? c.ValEgre - c.ExEgrnley : c.ValEgre;
    c.NivEnde = c.ValEgre / c.ValIngr * 100;
    const auto tipo = std::find_if(std::begin(kTipos), std::end(kTipos),
                                   [&](const TTipoMaximo& t) { return t.Letra == resultado.Tipo; });
    if (tipo == std::end(kTipos))
        return;
    if (tipo->UsaValorFijo)
        c.ValFijo = valorFijo(entrada);
    tipo->Calcular(base, c);
    // A "V" row never uses the percentage, so an unreadable override is not mentioned there.
    if (tipo->UsaPorcentaje && entrada.DigifIlegible)
        resultado.ObsErva = avisoDigifIlegible(*entrada.DigifIlegible);
}

}  // namespace
