#include "qbe/ExpresionQbe.h"

#include "qbe/QbeScan.h"
#include "qbe/QbeTokenReader.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/IsoDateTime.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <optional>

namespace {

using plat::EConvertError;

using qbe::InGuillemets;
using qbe::IsBlank;
using qbe::IsDigit;
using qbe::Tok;
using qbe::Token;

char separadorDecimal()
{
    return plat::CurrentFormatSettings().decimalSeparator;
}

// Names the forms a number may take; a thousands separator is never one of
// them, since "1.067.625" read with the point as decimal mark is another value.
std::string numeroInvalido(std::string_view text)
{
    const char sep = separadorDecimal();
    const std::string ejemplo = sep == '.' ? "1067625.5" : "1067625" + std::string(1, sep) + "5 o 1067625.5";
    const std::string marcas = sep == '.' ? "«.»" : "«" + std::string(1, sep) + "» o «.»";
    return InGuillemets(text) + " no es un número válido: escriba las cifras sin separador de miles y " + marcas +
           " antes de los decimales (" + ejemplo + ")";
}

// "1.500" where the point separates thousands: 1500 to its writer, 1.5
// to the statement. Refused rather than guessed.
void rechazaMilesAmbiguos(std::string_view number)
{
    const plat::FormatSettings& fs = plat::CurrentFormatSettings();
    const std::size_t punto = number.find('.');
    if (fs.thousandSeparator != '.' || fs.decimalSeparator == '.' || punto == std::string_view::npos ||
        number.size() - punto != 4)
        return;
    const std::string entero(number.substr(0, punto));
    const std::string fraccion(number.substr(punto + 1));
    throw EConvertError(InGuillemets(number) + " es ambiguo: escriba " + entero + fraccion + " sin separador de miles, o " +
                        entero + fs.decimalSeparator + fraccion + " si son decimales");
}

// "-digits[(.|session mark)digits]" with the point as mark; "" when the
// text is no such number.
std::string numeroConPunto(std::string_view text)
{
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == digits)
        return {};
    std::string out(text.substr(0, i));
    if (i < text.size() && (text[i] == '.' || text[i] == separadorDecimal())) {
        const std::size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == fraction)
            return {};
        out += "." + std::string(text.substr(fraction, i - fraction));
    }
    return i == text.size() ? out : std::string();
}

// --- Tokens ---------------------------------------------------------------

// A number glued to "/" or "-" is a date typed without quotes.
void checkNumber(std::string_view s, std::size_t start, std::size_t& i)
{
    if (i < s.size() && (s[i] == '/' || s[i] == '-')) {
        while (i < s.size() && (IsDigit(s[i]) || s[i] == '/' || s[i] == '-'))
            ++i;
        throw EConvertError(InGuillemets(s.substr(start, i - start)) +
                            " no es un número; una fecha debe ir entre comillas simples");
    }
    if (qbe::RunsOnFromNumber(s, i))
        throw EConvertError(numeroInvalido(s.substr(start, i - start + 1)));
}

constexpr std::array<std::string_view, 6> kSymbols{"<>", "<=", ">=", "=", "<", ">"};

// "-1" is one number: the dialog's operators have no arithmetic.
constexpr qbe::Lexicon kLexicon{kSymbols, {}, true, checkNumber};

// --- Parser ---------------------------------------------------------------
// comparacion := predicado { (AND|OR) condicion }
// condicion   := NOT condicion | "(" condicion { (AND|OR) condicion } ")"
//              | operando predicado
// predicado   := op operando | IS [NOT] NULL | [NOT] IN "(" operando {"," operando} ")"
//              | [NOT] BETWEEN operando AND operando
// operando    := número | 'texto' | campo

class Parser : qbe::QbeTokenReader {
public:
    Parser(std::string_view text, TTipoOperando tipo, const std::vector<std::string>& campos,
           std::string_view formatoFecha = {})
        : QbeTokenReader(qbe::Tokenize(text, kLexicon)), tipo_(tipo), texto_(text), formatoFecha_(formatoFecha)
    {
        for (const std::string& c : campos)
            campos_.push_back(plat::AnsiUpperCase(plat::Trim(c)));
    }

    std::string Comparacion()
    {
        predicado();
        resto();
        expectEnd();
        return escrito();
    }

private:
    void resto()
    {
        while (accept("AND") || accept("OR"))
            condicion();
    }

    // Each NOT and parenthesis nests once more on the stack.
    void condicion()
    {
        if (++nivel_ > kMaxNivel)
            throw EConvertError("la expresión anida más de " + std::to_string(kMaxNivel) + " paréntesis o NOT");
        if (accept("NOT")) {
            condicion();
        } else if (actual().kind == Tok::Open) {
            ++pos_;
            condicion();
            resto();
            expectKind(Tok::Close, "«)»");
        } else {
            operando();
            predicado();
        }
        --nivel_;
    }

    void predicado()
    {
        if (actual().kind == Tok::Symbol) {
            ++pos_;
            operando();
            return;
        }
        if (accept("IS")) {
            accept("NOT");
            expect("NULL");
            return;
        }
        accept("NOT");
        if (accept("IN")) {
            expectKind(Tok::Open, "«(» después de IN");
            enLista_ = true;
            operando();
            while (actual().kind == Tok::Comma) {
                ++pos_;
                operando();
            }
            enLista_ = false;
            expectKind(Tok::Close, "«)» al final de la lista");
            return;
        }
        if (accept("BETWEEN")) {
            operando();
            expect("AND");
            operando();
            return;
        }
        unexpected("se esperaba un operador (=, <>, >, >=, <, <=, IS, IN, BETWEEN)");
    }

    void operando()
    {
        const Token& t = actual();
        switch (t.kind) {
        case Tok::Number:
            if (tipo_ == TTipoOperando::Fecha)
                throw EConvertError("la fecha " + InGuillemets(t.text) + " debe ir entre comillas simples");
            if (tipo_ == TTipoOperando::Numero)
                rechazaMilesAmbiguos(t.text);
            if (tipo_ == TTipoOperando::Numero && !enLista_)
                comaDecimal();
            break;
        case Tok::Text:
            if (tipo_ == TTipoOperando::Fecha)
                reemplazos_.push_back({t.start, t.end, Citar(FechaSql(t.text, formatoFecha_))});
            break;
        case Tok::Name:
            if (esPalabraReservada(t.text))
                unexpected("se esperaba un valor o un campo");
            if (std::find(campos_.begin(), campos_.end(), plat::AnsiUpperCase(t.text)) == campos_.end())
                throw EConvertError(InGuillemets(t.text) +
                                    " no es un campo de la consulta (los textos van entre comillas simples)");
            break;
        default:
            unexpected("se esperaba un valor o un campo");
        }
        ++pos_;
    }

    // "1,5" where one value stands is a number with the session's decimal
    // comma; in an IN list the comma separates the values, as SQL has it.
    void comaDecimal()
    {
        if (pos_ + 2 >= tokens_.size())
            return;
        const Token& entero = tokens_[pos_];
        const Token& coma = tokens_[pos_ + 1];
        const Token& fraccion = tokens_[pos_ + 2];
        const bool pegados = coma.kind == Tok::Comma && fraccion.kind == Tok::Number && entero.end == coma.start &&
                             coma.end == fraccion.start;
        const auto soloDigitos = [](const std::string& x) { return std::all_of(x.begin(), x.end(), IsDigit); };
        if (!pegados || !soloDigitos(fraccion.text) || entero.text.find('.') != std::string::npos)
            return;
        if (separadorDecimal() != ',')
            throw EConvertError(numeroInvalido(texto_.substr(entero.start, fraccion.end - entero.start)));
        reemplazos_.push_back({entero.start, fraccion.end, entero.text + "." + fraccion.text});
        pos_ += 2;
    }

    // The typed text with the literals that the statement writes otherwise.
    std::string escrito() const
    {
        std::string out;
        std::size_t desde = 0;
        for (const Reemplazo& r : reemplazos_) {
            out += texto_.substr(desde, r.start - desde);
            out += r.text;
            desde = r.end;
        }
        return out + std::string(texto_.substr(desde));
    }

    static bool esPalabraReservada(std::string_view s)
    {
        for (std::string_view w : {"AND", "OR", "NOT", "IS", "NULL", "IN", "BETWEEN"})
            if (plat::SameText(s, w))
                return true;
        return false;
    }

    static constexpr int kMaxNivel = 200;  // as the dataset's filter texts

    struct Reemplazo {
        std::size_t start;
        std::size_t end;
        std::string text;
    };

    int nivel_ = 0;
    bool enLista_ = false;
    TTipoOperando tipo_;
    std::vector<std::string> campos_;
    std::string_view texto_;
    std::string_view formatoFecha_;
    std::vector<Reemplazo> reemplazos_;  // in the order of the text
};

// --- Dates ----------------------------------------------------------------

// Reads `minimo` to `maximo` digits at `i` (a format that runs straight into
// the next field, "yyyymmdd", asks for exactly two).
bool leerDigitos(std::string_view s, std::size_t& i, std::size_t minimo, std::size_t maximo, int& out)
{
    std::size_t n = 0;
    out = 0;
    while (n < maximo && i < s.size() && IsDigit(s[i])) {
        out = out * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    return n >= minimo;
}

bool leerMes(std::string_view s, std::size_t& i, const std::array<std::string, 12>& nombres, int& mes)
{
    for (std::size_t m = 0; m < nombres.size(); ++m) {
        const std::string& name = nombres[m];
        if (!name.empty() && s.size() - i >= name.size() && plat::AnsiSameText(s.substr(i, name.size()), name)) {
            i += name.size();
            mes = static_cast<int>(m) + 1;
            return true;
        }
    }
    return false;
}

bool esLetraFecha(char c)
{
    return c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y';
}

// The date part of `text` read with `format`; `i` ends after it.
bool leerFecha(std::string_view text, std::string_view format, const plat::FormatSettings& fs, std::size_t& i,
               plat::TDateTime& out)
{
    int year = -1, month = -1, day = -1;
    bool yearCorto = false;
    i = 0;
    for (std::size_t f = 0; f < format.size();) {
        const char c = format[f];
        if (!esLetraFecha(c)) {
            const char expected = c == '/' ? fs.dateSeparator : c;
            if (i >= text.size() || text[i] != expected)
                return false;
            ++i;
            ++f;
            continue;
        }
        std::size_t count = 0;
        while (f + count < format.size() && format[f + count] == c)
            ++count;
        f += count;
        const bool pegado = f < format.size() && esLetraFecha(format[f]);
        const char letra = static_cast<char>(c | 0x20);
        const std::size_t minimo = pegado ? std::max<std::size_t>(count, 2) : 1;
        bool ok;
        if (letra == 'y') {
            yearCorto = count <= 2;
            ok = leerDigitos(text, i, yearCorto ? minimo : 4, yearCorto ? 2 : 4, year);
        } else if (letra == 'm' && count >= 3) {
            ok = leerMes(text, i, count == 3 ? fs.shortMonthNames : fs.longMonthNames, month);
        } else if (count >= 3) {
            return false;  // day names are never written by the dialog
        } else {
            ok = leerDigitos(text, i, minimo, 2, letra == 'm' ? month : day);
        }
        if (!ok)
            return false;
    }
    if (year < 0 || month < 0 || day < 0)
        return false;
    if (yearCorto)
        year = plat::ExpandTwoDigitYear(year, fs.twoDigitYearCenturyWindow,
                                        plat::DecodeDate(plat::Today()).year);
    return plat::TryEncodeDate(year, month, day, out);
}

bool fechaConFormato(std::string_view text, std::string_view format, const plat::FormatSettings& fs,
                     plat::TDateTime& out)
{
    std::size_t i = 0;
    if (!leerFecha(text, format, fs, i, out))
        return false;
    const std::string resto = plat::Trim(text.substr(i));
    if (resto.empty())
        return true;
    plat::TDateTime time = 0;
    if (i >= text.size() || !IsBlank(text[i]) || !plat::TryStrToTime(resto, time, fs))
        return false;
    out = plat::CombineDateTime(out, time);
    return true;
}

struct FechaLeida {
    plat::TDateTime valor;
    bool deLaSesion;  // read with the session's short date format
};

// The format the dialog writes picked dates with first, so that a pick of
// 5 June as "06/05/2026" under "mm/dd/yyyy" stays 5 June; then the
// session's format, so that "05/06/2026" is the day its users mean; then
// the dialog's formats in menu order. A time alone is no date.
std::optional<FechaLeida> leerFechaQbe(std::string_view text, std::string_view formatoFecha)
{
    const plat::FormatSettings& fs = plat::CurrentFormatSettings();
    const std::string trimmed = plat::Trim(text);
    const std::string elegido = plat::Trim(formatoFecha);
    plat::TDateTime value = 0;
    plat::TDateTime time = 0;
    if (!elegido.empty() && !plat::SameText(elegido, fs.shortDateFormat) &&
        fechaConFormato(trimmed, elegido, fs, value))
        return FechaLeida{value, false};
    if (plat::TryStrToDateTime(trimmed, value, fs) && !plat::TryStrToTime(trimmed, time, fs))
        return FechaLeida{value, true};
    if (fechaConFormato(trimmed, fs.shortDateFormat, fs, value))
        return FechaLeida{value, true};
    for (const std::string_view format : FormatosFechaQbe())
        if (fechaConFormato(trimmed, format, fs, value))
            return FechaLeida{value, false};
    return std::nullopt;
}

std::string fechaInvalida(std::string_view text)
{
    std::string formatos;
    for (const std::string_view f : FormatosFechaQbe())
        formatos += (formatos.empty() ? "" : ", ") + std::string(f);
    return InGuillemets(plat::Trim(text)) + " no es una fecha válida: escríbala en el formato de la sesión (" +
           plat::CurrentFormatSettings().shortDateFormat + ") o en uno de «Formato Fecha» (" + formatos + ")";
}

}  // namespace

std::string ValidarComparacion(std::string_view text, TTipoOperando tipo, const std::vector<std::string>& campos,
                               std::string_view formatoFecha)
{
    return Parser(text, tipo, campos, formatoFecha).Comparacion();
}

std::string NumeroSql(std::string_view text)
{
    const std::string out = numeroConPunto(text);
    if (out.empty())
        throw EConvertError(numeroInvalido(text));
    rechazaMilesAmbiguos(text);
    return out;
}

std::string FechaSql(std::string_view text, std::string_view formatoFecha)
{
    const std::optional<FechaLeida> fecha = leerFechaQbe(text, formatoFecha);
    if (!fecha)
        throw EConvertError(fechaInvalida(text));
    const std::string trimmed = plat::Trim(text);
    const std::string& corto = plat::CurrentFormatSettings().shortDateFormat;
    if (fecha->deLaSesion && plat::TimeOf(fecha->valor) == 0 && plat::FormatDateTime(corto, fecha->valor) == trimmed)
        return trimmed;
    return plat::FormatIsoDateTime(fecha->valor);
}

const std::array<std::string_view, 8>& FormatosFechaQbe()
{
    static constexpr std::array<std::string_view, 8> formats{
        "mm/dd/yyyy", "dd/mm/yyyy", "yyyy/mm/dd", "yyyy-mm-dd", "yyyy/mmm/dd", "yyyy-mmm-dd", "yyyymmdd", "yyyyddmm"};
    return formats;
}

std::string Citar(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        throw EConvertError("un texto no puede contener el carácter nulo");
    return plat::QuotedStr(text);
}
