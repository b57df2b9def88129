// TDtmGnLibre: stopwatch, roundings, formatting, text, validation and the
// workstation settings. Dates and day counts are in TDtmGnLibreFechas.cpp.

#include "lib/TDtmGnLibre.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/TIniFile.h"
#include "platform/UserFolders.h"

#include <cstdlib>

namespace {

constexpr const char* kAccionInvalida = "Accion inválida para la función Cronometro";
constexpr const char* kSinFormatoServidor = "No se ha configurado un formato para fecha de servidor";
constexpr const char* kDivisionPorCero = "División por cero";

struct NombresMes {
    const char* completo;
    const char* corto;
};

constexpr NombresMes kMeses[12] = {
    {"ENERO", "ENE"},   {"FEBRERO", "FEB"}, {"MARZO", "MAR"},      {"ABRIL", "ABR"},
    {"MAYO", "MAY"},    {"JUNIO", "JUN"},   {"JULIO", "JUL"},      {"AGOSTO", "AGO"},
    {"SEPTIEMBRE", "SEP"}, {"OCTUBRE", "OCT"}, {"NOVIEMBRE", "NOV"}, {"DICIEMBRE", "DIC"},
};

// 10^n by repeated products, a negative power as the reciprocal.
long double potenciaDeDiez(int n)
{
    // For n = 2 the product is 100, for n = -2 the result is 1/100, and for n = 0 the loop does
    // not run and leaves 1.
    long double r = 1;
    for (int i = 0; i < std::abs(n); ++i)
        r *= 10;
    return n < 0 ? 1 / r : r;
}

}  // namespace

// ---- Stopwatch ---------------------------------------------------------------

plat::TDateTime TDtmGnLibre::Cronometro(uint8_t pByCronometro, char pChAccion)
{
    // The slot number is a uint8_t and there are 256 slots, so every value is a valid index. 'R'
    // neither stops nor resets the slot, so it can be read repeatedly. A slot never started holds
    // zero, and reading it gives the current date and time itself. The action letters are
    // case-sensitive.
    switch (pChAccion) {
    case 'I':
        FCronometros[pByCronometro] = plat::Now();
        return FCronometros[pByCronometro];
    case 'R':
        return plat::Now() - FCronometros[pByCronometro];
    default:
        throw plat::Exception(kAccionInvalida);
    }
}

void TDtmGnLibre::IniciarCronometro(uint8_t pByCronometro)
{
    Cronometro(pByCronometro, 'I');
}

plat::TDateTime TDtmGnLibre::GetTiempoCronometro(uint8_t pByCronometro)
{
    return Cronometro(pByCronometro, 'R');
}

// ---- Rounding ----------------------------------------------------------------

long double TDtmGnLibre::RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez) const
{
    // The power names the digit to round to: 1250 with power 2 gives q = 12.5 and so 1300, while
    // -1270 gives q = -12.7, whose fraction of -0.7 fails the test, and so -1200.
    const long double escala = potenciaDeDiez(pSmPotenciaDiez);
    const long double q = pExNumero / escala;
    // Frac keeps the sign: negative numbers are cut toward zero.
    return plat::Frac(q) >= 0.5L ? (plat::Int(q) + 1) * escala : plat::Int(q) * escala;
}

long double TDtmGnLibre::RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                        TTipoRedondeo pTipoRedondeo) const
{
    // Checked explicitly because a floating-point division by zero would normally give an infinity
    // or NaN instead of raising.
    if (pNumeroDeRedondeo == 0)
        throw plat::EZeroDivide(kDivisionPorCero);
    // Narrowing to double before taking the fraction lets a quotient that misses a whole number by
    // less than double precision count as an exact multiple.
    double q = static_cast<double>(pNumeroARedondear / pNumeroDeRedondeo);
    const long double fraccion = plat::Frac(q);
    // Exact multiples and every negative quotient stay as they are.
    if (fraccion > 0) {
        // For 1210 in multiples of 50, q is 24.2: trNormal and trPorAbajo take 24 and give 1200,
        // trPorArriba takes 25 and gives 1250.
        switch (pTipoRedondeo) {
        case TTipoRedondeo::trNormal:
            q = static_cast<double>(fraccion >= 0.5L ? plat::Int(q) + 1 : plat::Int(q));
            break;
        case TTipoRedondeo::trPorArriba:
            q = static_cast<double>(plat::Int(q) + 1);
            break;
        case TTipoRedondeo::trPorAbajo:
            q = static_cast<double>(plat::Int(q));
            break;
        }
    }
    return pNumeroDeRedondeo * static_cast<long double>(q);
}

long double TDtmGnLibre::RedondearVenez(long double pExNumero) const
{
    // Rounds to cents in two stages. The first looks at the tenths of a cent, themselves already
    // rounded: 2.3446 has 34.46 cents, 4.6 tenths become 5, and x moves up to 2.35, although plain
    // rounding would give 2.34. With 2.3444 the 4.4 tenths become 4 and x is left alone.
    long double x = pExNumero;
    const long double centavos = (x - static_cast<long double>(plat::Trunc(x))) * 100;
    const double fraccion = static_cast<double>(plat::Frac(centavos));
    // Tenths of a cent, rounded half to even.
    const int64_t tercero = plat::Round(static_cast<long double>(fraccion) * 10);
    if (tercero >= 5)
        x = static_cast<long double>(plat::Trunc(x)) + (plat::Int(centavos) + 1) / 100;
    // The last stage rounds half away from zero. It settles amounts the first stage left alone,
    // including all negative ones (-2.346 gives -2.35), and recovers the cent when 2.35 * 100
    // comes out slightly under 235.
    const long double p = potenciaDeDiez(2);
    return (plat::Int(x * p) + plat::Int(plat::Frac(x * p) * 2)) / p;
}

// ---- Formatting ----------------------------------------------------------------

long double TDtmGnLibre::FormatearFloat(const std::string& pStFormato, long double pExNumero) const
{
    // Rounds by writing the number as text and reading it back, so the format must produce text
    // that StrToFloat accepts: no thousands separators or added words.
    return plat::StrToFloat(plat::FormatFloat(pStFormato, pExNumero));
}

std::string TDtmGnLibre::FormatFloatDef(const std::string& Format, const plat::Variant& Value,
                                        long double Default) const
{
    // EsNumero tries the conversion first, so a value that cannot be read as a number yields the
    // default instead of raising.
    return plat::FormatFloat(Format, EsNumero(Value) ? Value.AsExtended() : Default);
}

std::string TDtmGnLibre::FStFormatearFlotante(long double PExValFlot) const
{
    // FloatToStr writes no thousands separators, so the first comma, if there is one, is the
    // decimal separator.
    std::string texto = plat::FloatToStr(PExValFlot);
    if (const std::size_t coma = texto.find(','); coma != std::string::npos)
        texto[coma] = '.';
    return texto;
}

std::string TDtmGnLibre::FormatearFecha(plat::TDateTime pTDFecha, const std::string& pStFormato) const
{
    // The whole format is lowered, including literal text in it; FechaServidor, in contrast, uses
    // its format as configured.
    return plat::FormatDateTime(plat::LowerCase(pStFormato), pTDFecha);
}

std::string TDtmGnLibre::FormatearNumero(long double pExNumero, const std::string& pStSeparador,
                                         int16_t pSmDecimales) const
{
    // As the reports always had it: the integer part is rounded, and only a
    // zero decimal part is padded (5.07 with two decimals reads "5,7").
    const std::string entero = plat::FormatFloat("0", pExNumero);
    std::string decimales = plat::FormatFloat("0", plat::Frac(pExNumero) * potenciaDeDiez(pSmDecimales));
    // A zero part is widened to the number of decimals, so 5 with two decimals ends in "00". With
    // no decimals it is cut to nothing and the text ends in the separator.
    if (decimales == "0")
        decimales = CorregirLongitud(pSmDecimales, decimales, 'D', '0', 'D');
    return entero + pStSeparador + decimales;
}

// ---- Text ----------------------------------------------------------------------

std::string TDtmGnLibre::CorregirLongitud(int16_t pSmLongitud, const std::string& pStCadena, char pChTruncamiento,
                                          char pChRelleno, char pChJustificacion) const
{
    // Measured in characters, since accented letters take several bytes in UTF-8 and would
    // otherwise be counted twice or cut in half.
    const int64_t largo = static_cast<int64_t>(plat::Utf8Length(pStCadena));
    const int64_t pedido = pSmLongitud;
    if (largo == pedido)
        return pStCadena;
    if (largo > pedido) {
        // A negative length is treated as zero, because converting it directly to size_t would
        // give a huge count.
        const std::size_t quedan = static_cast<std::size_t>(pedido < 0 ? 0 : pedido);
        switch (pChTruncamiento) {
        case 'D':
            return plat::Utf8Left(pStCadena, quedan);
        case 'I':
            return plat::Utf8Right(pStCadena, quedan);
        default:
            return {};
        }
    }
    // The filler is a single byte, so it has to be an ASCII character. "42" filled with '0' to
    // length 5 becomes "00042" with 'D' and "42000" with 'I'. As with truncation, an unknown
    // letter gives an empty text, but only when the length needed changing.
    const std::string relleno(static_cast<std::size_t>(pedido - largo), pChRelleno);
    switch (pChJustificacion) {
    case 'D':
        return relleno + pStCadena;
    case 'I':
        return pStCadena + relleno;
    default:
        return {};
    }
}

std::string TDtmGnLibre::NombreMes(int16_t pSmMes, char pChTipo) const
{
    // This check also keeps the index into kMeses within its twelve entries.
    if (pSmMes < 1 || pSmMes > 12)
        return {};
    const NombresMes& mes = kMeses[pSmMes - 1];
    return pChTipo == 'C' ? mes.completo : mes.corto;
}

TArrayPalabras TDtmGnLibre::SepararPalabras(const std::string& pStFrase) const
{
    TArrayPalabras palabras;
    std::string palabra;
    // Ends the current word. Words that are blank after trimming are dropped, so repeated, leading
    // or trailing spaces add no empty entries.
    auto cerrar = [&] {
        if (std::string limpia = plat::Trim(palabra); !limpia.empty())
            palabras.push_back(std::move(limpia));
        palabra.clear();
    };
    // Only the space separates; tabs and line ends stay inside words.
    for (const char c : pStFrase) {
        if (c == ' ')
            cerrar();
        else
            palabra += c;
    }
    // The last word has no space after it, so the loop alone would lose it.
    cerrar();
    return palabras;
}

// ---- Validation ------------------------------------------------------------------

bool TDtmGnLibre::EsFecha(const plat::Variant& pVrFecha) const
{
    // Only conversion and variant errors mean "not a date"; any other exception reaches the
    // caller, whereas EsNumero turns every standard exception into false.
    try {
        (void)pVrFecha.AsDateTime();
        return true;
    } catch (const plat::EConvertError&) {
        return false;
    } catch (const plat::EVariantError&) {
        return false;
    }
}

bool TDtmGnLibre::EsNumero(const plat::Variant& pVrNumero) const
{
    try {
        (void)pVrNumero.AsDouble();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TArrayVar TDtmGnLibre::IntersecRangNum(const plat::Variant& pVrRango1Izq, const plat::Variant& pVrRango1Der,
                                       const plat::Variant& pVrRango2Izq, const plat::Variant& pVrRango2Der) const
{
    // Ranges 1..10 and 5..20 give 5..10. With 1..3 and 5..9 the ends cross (5 > 3) and the result
    // is two Nulls. Ranges that only touch, such as 1..5 and 5..9, still meet in 5..5.
    const plat::Variant& izquierda = plat::VarCompare(pVrRango1Izq, pVrRango2Izq) >= 0 ? pVrRango1Izq : pVrRango2Izq;
    const plat::Variant& derecha = plat::VarCompare(pVrRango1Der, pVrRango2Der) <= 0 ? pVrRango1Der : pVrRango2Der;
    if (plat::VarCompare(izquierda, derecha) > 0)
        return {plat::Variant::Null(), plat::Variant::Null()};
    return {izquierda, derecha};
}

// ---- Workstation settings ----------------------------------------------------------

std::string TDtmGnLibre::FechaServidor(plat::TDateTime pDTFecha) const
{
    const plat::TIniFile textos(plat::TextosIniPath());
    const std::string formato = textos.ReadString("FormatoFechaServidor", "Formato", "");
    // A missing entry and a blank one both end here; no default format is substituted.
    if (formato.empty())
        throw plat::Exception(kSinFormatoServidor);
    return plat::FormatDateTime(formato, pDTFecha);
}

int16_t TDtmGnLibre::VersionMSSQL() const
{
    const plat::TIniFile textos(plat::TextosIniPath());
    // The text default covers a missing entry and the numeric one an entry that is not a number,
    // so both give 65.
    return static_cast<int16_t>(plat::StrToIntDef(textos.ReadString("VERSION", "MSSQL", "65"), 65));
}
