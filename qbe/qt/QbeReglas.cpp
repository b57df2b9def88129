/*
 * Holds the dialog's decisions as functions on plain values, so they can run without widgets. Cell
 * texts go in, and a new cell text, a closing verdict or a row index comes out. The date functions
 * depend on the process's format settings, so the same text can give another result once those
 * change. Placeholder recognition and the list of date formats are delegated to the code that
 * builds the statement, which keeps both sides in agreement.
 */
#include "qbe/qt/QbeReglas.h"

#include "qbe/AsignarSQL.h"
#include "qbe/ExpresionQbe.h"

#include "platform/DateFormat.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

#include <algorithm>

const std::array<QbeOperador, 14>& QbeOperadores()
{
    // The blanks in Codigo belong to the inserted text: "between    and" leaves a gap for the
    // first value.
    static constexpr std::array<QbeOperador, 14> operadores{{
        {"x=y", "Igual", "="},
        {"x<>y", "No Igual", "<>"},
        {"x >y", "Mayor que", ">"},
        {"x>= y", "Mayor o Igual que", ">= "},
        {"x< y", "Menor que", "< "},
        {"x<= y", "Menor o Igual que", "<= "},
        {"IS NULL", "Nulo", "IS NULL"},
        {"IS NOT NULL", "No Nulo", "IS NOT NULL"},
        {"x IN (a,b,c ... )", "Incluido en", "IN ( ) "},
        {"x between a and b", "Entre", "between    and"},
        {"x not between a and b", "No este entre", "not between   and"},
        {"x=y or x=z", "o", " or "},
        {"expr()", "Expresion", "EXPR( )"},
        {"x=y AND x=z", "y", " and "},
    }};
    return operadores;
}

std::string QbeLetrasMarcadas(const std::array<bool, 5>& marcadas)
{
    std::string letras;
    for (std::size_t i = 0; i < marcadas.size(); ++i)
        if (marcadas[i])
            letras += kQbeLetrasIndicador[i];
    return letras;
}

std::array<bool, 5> QbeIndicadoresDe(std::string_view letras)
{
    std::array<bool, 5> marcadas{};
    if (plat::Trim(letras).empty())
        return marcadas;
    // The order of the stored letters does not matter: "PA" checks A and P, and QbeLetrasMarcadas
    // writes them back as "AP".
    for (std::size_t i = 0; i < marcadas.size(); ++i)
        marcadas[i] = letras.find(kQbeLetrasIndicador[i]) != std::string_view::npos;
    return marcadas;
}

std::string QbeFormatearFecha(std::string_view fechaCorta, std::string_view formato)
{
    plat::TDateTime fecha{};
    if (!plat::TryStrToDate(plat::Trim(fechaCorta), fecha))
        return {};
    return plat::FormatDateTime(formato, fecha);
}

std::string QbeValorConFecha(std::string_view valor, std::string_view marcador, std::string_view fecha)
{
    std::string actual(valor);
    // Compared before trimming, so only the exact placeholder is dropped.
    if (actual == marcador)
        actual.clear();
    if (plat::Trim(actual).empty())
        return std::string(fecha);
    // The cell "between '01/01/2021' and" with the pick 31/01/2021 becomes "between '01/01/2021'
    // and '31/01/2021'".
    return plat::Trim(actual) + " '" + std::string(fecha) + "'";
}

QbeCierre QbeRevisarCierre(const std::vector<std::string>& valores, bool restringir, bool preguntar,
                           std::string_view marcador)
{
    std::string unidos;
    // The restriction takes precedence: preguntar is not looked at when it is set. Values are not
    // trimmed, so a cell holding a single blank is enough to close.
    if (restringir) {
        for (const std::string& v : valores)
            unidos += v;
        return unidos.empty() ? QbeCierre::Restringido : QbeCierre::Cerrar;
    }
    if (!preguntar)
        return QbeCierre::Cerrar;
    // With the marker "dd/mm/yyyy", the cells "" and "dd/mm/yyyy" join to nothing, so the user is
    // asked about fetching all records.
    for (const std::string& v : valores)
        if (v != marcador)
            unidos += v;
    return unidos.empty() ? QbeCierre::PreguntarTodos : QbeCierre::Cerrar;
}

std::optional<std::size_t> QbeBuscarCampo(const std::vector<std::string>& descripciones, std::string_view texto)
{
    // Positions count from 1, so 0 means that the text does not occur.
    for (std::size_t i = 0; i < descripciones.size(); ++i)
        if (plat::PosIgnoreCase(texto, descripciones[i]) > 0)
            return i;
    return std::nullopt;
}

std::string QbeSinSaltos(std::string_view valor)
{
    std::string out;
    bool enSalto = false;
    for (const char c : valor) {
        const bool salto = c == '\r' || c == '\n';
        // Only the first character of a run adds a blank: "a\r\n\r\nb" becomes "a b". A break at
        // either end leaves a blank there, which GuardarExpresion trims.
        if (salto && !enSalto)
            out += ' ';
        else if (!salto)
            out += c;
        enSalto = salto;
    }
    return out;
}

// The same test as the statement's, so that a saved date the statement
// would use ("2021/mar/05") is not taken for a placeholder and overwritten.
bool QbePareceMarcador(std::string_view valor)
{
    return EsMarcadorParcial(valor, std::string(1, plat::CurrentFormatSettings().dateSeparator));
}

const std::array<std::string_view, 8>& QbeFormatosFecha()
{
    return FormatosFechaQbe();
}

std::string QbeSinAceleradores(std::string_view caption)
{
    std::string out(caption);
    std::erase(out, '&');
    return out;
}
