/*
 * Decides from a field's type, name, label and display format how its column enters a workbook.
 * The table kTipos gives each field type its class and buffer size; FormatoColumna branches on
 * that class, sends decimals to FormatoDecimal and passes date and time formats through
 * FormatoFecha. The session's FormatSettings supply currency, separators and default date formats.
 * No state is kept between calls, but a date-time field without a display format is judged by the
 * record its dataset stands on, so the cursor must be placed first.
 */
#include "calc/FormatosExcel.h"

#include "calc/EMaxColumnsReached.h"
#include "platform/Format.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/TField.h"

#include <array>
#include <cctype>

namespace FormatosExcel {

namespace {

using plat::TFieldType;

struct TTipo {
    TFieldType Tipo;
    TClase Clase;
    int Tamano;  // bytes in the record buffer; strings add their width
};

// The ftUnknown entry must stay first: Tipo returns it for a type missing from the table, which
// makes such a field NoExportable with size 0.
constexpr std::array<TTipo, 16> kTipos = {{
    {plat::ftUnknown, TClase::NoExportable, 0},
    {plat::ftString, TClase::Texto, 1},
    {plat::ftSmallint, TClase::Entero, 2},
    {plat::ftInteger, TClase::Entero, 4},
    {plat::ftWord, TClase::Entero, 2},
    {plat::ftBoolean, TClase::Booleano, 2},
    {plat::ftFloat, TClase::Decimal, 8},
    {plat::ftCurrency, TClase::Decimal, 8},
    {plat::ftBCD, TClase::Decimal, 8},
    {plat::ftDate, TClase::Fecha, 4},
    {plat::ftTime, TClase::Hora, 4},
    {plat::ftDateTime, TClase::FechaHora, 8},
    {plat::ftAutoInc, TClase::NoExportable, 4},
    {plat::ftLargeint, TClase::NoExportable, 8},
    {plat::ftMemo, TClase::Memo, 0},
    {plat::ftBlob, TClase::Binario, 0},
}};

const TTipo& Tipo(TFieldType tipo)
{
    for (const TTipo& t : kTipos)
        if (t.Tipo == tipo)
            return t;
    return kTipos[0];
}

constexpr std::array<std::string_view, 3> kCamposIdentificacion = {"COD_EMPL", "COD_RESP", "COD_FREP"};
constexpr std::array<std::string_view, 2> kEtiquetasIdentificacion = {"IDENTIFICACIÓN", "IDENTIFICACION"};

// Characters a number format shows without quotes or a backslash.
constexpr std::string_view kLiteralesLibres = "$-+/():!^&'~{}<>= ";

bool EsLibre(char c)
{
    return kLiteralesLibres.find(c) != std::string_view::npos;
}

// A backslash makes the next character literal in a number format: '.' becomes "\." while '-' goes
// in as it is.
std::string Literal(char c)
{
    return EsLibre(c) ? std::string(1, c) : std::string("\\") + c;
}

// One character outside the free list puts the whole text in quotes: "$" stays bare, "COP" becomes
// "COP" between double quotes. The bytes of a multi-byte symbol are not in the list, so it is
// quoted too.
std::string TextoLiteral(std::string_view texto)
{
    for (char c : texto)
        if (!EsLibre(c))
            return "\"" + std::string(texto) + "\"";
    return std::string(texto);
}

std::string Ceros(int cantidad)
{
    return std::string(static_cast<std::size_t>(cantidad > 0 ? cantidad : 0), '0');
}

// The platform's date letters (any case) in the workbook's codes.
char CodigoFecha(char letra)
{
    switch (std::tolower(static_cast<unsigned char>(letra))) {
    case 'd': return 'd';
    case 'm': return 'm';
    case 'y': return 'y';
    case 'h': return 'h';
    case 'n': return 'm';  // minutes; next to h or s the workbook reads m as minutes
    case 's': return 's';
    default: return '\0';
    }
}

// Removes the first AM/PM (or AMPM) marker; true when there was one.
bool QuitarAmPm(std::string& formato)
{
    // The search runs on an upper-case copy but the erase on the original, so both must keep the
    // same byte positions.
    const std::string mayusculas = plat::UpperCase(formato);
    for (std::string_view marca : {std::string_view("AM/PM"), std::string_view("AMPM")}) {
        const std::size_t pos = mayusculas.find(marca);
        if (pos != std::string::npos) {
            formato.erase(pos, marca.size());
            return true;
        }
    }
    return false;
}

std::string FormatoDecimal(const plat::TField& campo, const plat::FormatSettings& fs)
{
    // An identification number gets no format, as grouping would show 12345678 as 12,345,678.
    if (EsColumnaIdentificacion(campo))
        return {};
    const std::string grupos = "#,##0." + Ceros(fs.currencyDecimals);
    // A currency field ignores its own display format. With "$" and two decimals the result is "$
    // #,##0.00".
    if (campo.DataType() == plat::ftCurrency)
        return TextoLiteral(fs.currencyString) + " " + grupos;
    return campo.DisplayFormat.empty() ? grupos : campo.DisplayFormat;
}

std::string FormatoFechaHora(const plat::TField& campo, const plat::FormatSettings& fs)
{
    if (!campo.DisplayFormat.empty())
        return campo.DisplayFormat;
    // Dates are day counts with the time as fraction, so a value at exactly midnight, like a null
    // one, gets the date format alone.
    if (!campo.IsNull() && plat::Frac(campo.AsDateTime()) != 0)
        return fs.shortDateFormat + " " + fs.longTimeFormat;
    return fs.shortDateFormat;
}

}  // namespace

TClase ClaseDe(TFieldType tipo)
{
    return Tipo(tipo).Clase;
}

std::string LetrasColumna(int columna, int maxColumnas)
{
    if (columna > maxColumnas)
        throw EMaxColumnsReached(
            plat::Format("El número máximo de columnas (%d) ha sido alcanzado.", {plat::Variant(int32_t{maxColumnas})}));
    std::string letras;
    // Letters run from 1 to 26 with no zero, hence the n - 1 in both steps. For 28, 27 % 26 = 1
    // gives "B", then n = 27 / 26 = 1 puts "A" in front: "AB". A column of 0 or less gives an
    // empty text.
    for (int n = columna; n > 0; n = (n - 1) / 26)
        letras.insert(letras.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letras;
}

bool EsColumnaIdentificacion(const plat::TField& campo)
{
    const std::string nombre = plat::UpperCase(campo.FieldName());
    for (std::string_view n : kCamposIdentificacion)
        if (nombre == n)
            return true;
    const std::string etiqueta = plat::UpperCase(campo.DisplayLabel());
    // The field name must match whole, but the label may hold the word anywhere, as in
    // "IDENTIFICACIÓN DEL EMPLEADO".
    for (std::string_view e : kEtiquetasIdentificacion)
        if (etiqueta.find(e) != std::string::npos)
            return true;
    return false;
}

std::string FormatoColumna(const plat::TField& campo, const plat::FormatSettings& fs)
{
    switch (ClaseDe(campo.DataType())) {
    case TClase::Texto:
    case TClase::Memo: return "@";
    case TClase::Decimal: return FormatoDecimal(campo, fs);
    case TClase::Entero: return campo.DisplayFormat.empty() ? "0" : campo.DisplayFormat;
    case TClase::Fecha:
        return FormatoFecha(campo.DisplayFormat.empty() ? fs.shortDateFormat : campo.DisplayFormat, fs);
    case TClase::Hora:
        return FormatoFecha(campo.DisplayFormat.empty() ? fs.longTimeFormat : campo.DisplayFormat, fs);
    case TClase::FechaHora: return FormatoFecha(FormatoFechaHora(campo, fs), fs);
    case TClase::NoExportable:
    case TClase::Binario:
    case TClase::Booleano: break;
    }
    return {};
}

std::string FormatoFecha(std::string_view formato, const plat::FormatSettings& fs)
{
    std::string texto(formato);
    // The marker is taken out before the letters are translated, otherwise its "M" would be read
    // as a month and its "/" as a date separator. "hh:nn AM/PM" is left as "hh:nn ", becomes
    // "hh:mm " with ":" as time separator, and ends as "hh:mm AM/PM".
    const bool amPm = QuitarAmPm(texto);
    std::string salida;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '"' || c == '\'') {
            // Either quote mark is written as a double quote. A quote left open takes the rest of
            // the format as literal text, and moving i to the closing mark lets the loop step past
            // it.
            const std::size_t fin = texto.find(c, i + 1);
            const std::size_t hasta = fin == std::string::npos ? texto.size() : fin;
            salida += "\"" + texto.substr(i + 1, hasta - i - 1) + "\"";
            i = hasta;
        } else if (c == '/') {
            salida += Literal(fs.dateSeparator);
        } else if (c == ':') {
            salida += Literal(fs.timeSeparator);
        } else if (const char codigo = CodigoFecha(c); codigo != '\0') {
            salida += codigo;
        } else {
            salida += c;
        }
    }
    return amPm ? plat::TrimRight(salida) + " AM/PM" : salida;
}

int TamanoDatos(const plat::TField& campo)
{
    const TTipo& t = Tipo(campo.DataType());
    // For strings the table holds the terminator's byte alone: a field of size 20 takes 21.
    return t.Clase == TClase::Texto ? campo.Size() + t.Tamano : t.Tamano;
}

}  // namespace FormatosExcel
