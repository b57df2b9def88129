/*
 * Turns criteria and ordering entries into the tail of a SQL statement. The constructor of
 * Generador prepares the table prefix, the date separators and two lists of field names; Fragmento
 * then walks the criteria in order, drops the values seOmite rejects and sends the rest to a
 * writer chosen by the field's type letter. Plain values become literals or go through NumeroSql
 * and FechaSql, operator text goes through ValidarComparacion and EXPR text through ExprCondition.
 * Every condition comes back in parentheses, so the pieces can be joined with AND. An error in one
 * criterion abandons the whole fragment.
 */
#include "qbe/AsignarSQL.h"

#include "qbe/ExprCondition.h"
#include "qbe/ExpresionQbe.h"
#include "qbe/TRegex.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace {

// A value holding one of these anywhere is left out of the statement (it
// stays remembered in the criterion).
constexpr std::string_view kPalabrasRechazadas[] = {"SELECT", "INSERT", "DELETE", "UPDATE", "CREATE",
                                                    "ALTER",  "MODIFY", "DROP",   "ORDER",  "GRANT"};

// The closing parenthesis must be the last character, so condicion passes the trimmed value. The
// regex is static: built on the first call and shared by later ones.
const TRegex& patronExpresion()
{
    static const TRegex re(R"(\bexpr\b\s*\(.*\)$)", true);
    return re;
}

// A value the user began with IN, = or <>. IN must be a word of its own, or
// every text beginning with those letters ("INGRID") would be taken for an
// operator.
const TRegex& patronComparacion()
{
    // A text value that starts with <, > or LIKE does not match, so texto goes on to treat it as
    // ordinary text to search for.
    static const TRegex re(R"(^\s*(?:in\b|=|<>)+\s*.*$)", true);
    return re;
}

bool contiene(std::string_view s, std::string_view sub)
{
    return s.find(sub) != std::string_view::npos;
}

bool esLetraAscii(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The byte length of the letter at s[i] (ASCII, or one with a letter case:
// "ñ", "É"); 0 when there is none.
std::size_t letraEn(std::string_view s, std::size_t i)
{
    // Decode moves next past the character, so next - i is its length in bytes. Outside ASCII the
    // test is whether upper or lower case changes it; a letter of a script without case therefore
    // counts as none.
    std::size_t next = i;
    const char32_t cp = plat::utf8::Decode(s, next);
    const bool letra = cp < 0x80 ? esLetraAscii(static_cast<char>(cp))
                                 : cp != plat::utf8::kInvalid &&
                                       (plat::utf8::ToUpper(cp) != cp || plat::utf8::ToLower(cp) != cp);
    return letra ? next - i : 0;
}

// True when the character that ends just before s[at] is a letter.
bool letraAntes(std::string_view s, std::size_t at)
{
    if (at == 0)
        return false;
    // Steps back over UTF-8 continuation bytes to the lead byte. In "ÑNULL" with at = 2 it goes
    // from byte 1 to byte 0, and letraEn gives 2, equal to at - start. The equality also rejects a
    // sequence that does not end exactly at s[at].
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    return letraEn(s, start) == at - start;
}

std::string_view palabraRechazada(std::string_view upper)
{
    // Finds parts of words too: "BORDER" is rejected for its "ORDER". The argument must already be
    // in upper case. The view returned points into the constant table, so it outlives the
    // argument.
    for (const std::string_view w : kPalabrasRechazadas)
        if (contiene(upper, w))
            return w;
    return {};
}

// "NULL" as a word of its own, in upper case.
bool tieneNull(std::string_view v)
{
    // Goes on after a hit inside a longer word: in "NULLABLE IS NULL" the hit at 0 is followed by
    // a letter and the one at 12 counts. Letters and "_" glue to the word, digits do not.
    for (std::size_t at = v.find("NULL"); at != std::string_view::npos; at = v.find("NULL", at + 1)) {
        const bool antes = at > 0 && (letraAntes(v, at) || v[at - 1] == '_');
        const bool despues = at + 4 < v.size() && (letraEn(v, at + 4) > 0 || v[at + 4] == '_');
        if (!antes && !despues)
            return true;
    }
    return false;
}

// A run takes in every letter, accented ones too: "01/DÍA/2021" is a word,
// not a "D" next to the separator.
bool esMarcadorParcial(std::string_view upper, std::string_view separadores)
{
    const auto esSeparador = [separadores](char c) { return separadores.find(c) != std::string_view::npos; };
    std::size_t i = 0;
    while (i < upper.size()) {
        if (letraEn(upper, i) == 0) {
            ++i;
            continue;
        }
        // "01/MM/2021" gives the run "MM" beside a separator, so it is a placeholder. In
        // "2021/MAR/05" the A and R rule the run out, and "DDMMYYYY" alone has no separator beside
        // it.
        const std::size_t start = i;
        for (std::size_t n = letraEn(upper, i); n > 0; n = i < upper.size() ? letraEn(upper, i) : 0)
            i += n;
        const std::string_view run = upper.substr(start, i - start);
        const bool soloFecha = run.find_first_not_of("YMD") == std::string_view::npos;
        const bool junto = (start > 0 && esSeparador(upper[start - 1])) || (i < upper.size() && esSeparador(upper[i]));
        if (soloFecha && junto)
            return true;
    }
    return false;
}

std::string separadoresFecha(std::string_view formatoSesion)
{
    // The process's separator comes first, then those of the session format without repeats: '/'
    // with "DD-MM-YYYY" gives "/-".
    std::string out(1, plat::CurrentFormatSettings().dateSeparator);
    for (const char c : formatoSesion)
        if ((c == '/' || c == '-' || c == '.') && out.find(c) == std::string::npos)
            out += c;
    return out;
}

// Holds references to the criteria and options and a view of the date format, so it must not
// outlive them. AsignarSQL uses it as a temporary within one expression.
class Generador {
public:
    Generador(const TArCamposList& campos, const TAsignarSQL& o, std::string_view formatoFecha)
        : campos_(campos),
          o_(o),
          formatoFecha_(formatoFecha),
          prefijo_(PrefijoTabla(campos, o.tabla)),
          separadores_(separadoresFecha(o.formatoSesion))
    {
        // Each field is listed bare and with its prefix, so typed expressions may name it either
        // way. The two coincide when the prefix is empty or the name already has a dot.
        for (const TArCampos& c : campos) {
            referencias_.push_back(c.lStNombCampo);
            referencias_.push_back(referencia(c));
            camposExpr_.push_back({c.lStNombCampo, c.lStTipoCampo});
            camposExpr_.push_back({referencia(c), c.lStTipoCampo});
        }
    }

    std::string Fragmento()
    {
        std::string sql;
        bool escrito = false;
        for (const TArCampos& c : campos_) {
            std::string pieza;
            try {
                pieza = condicion(c);
            } catch (const plat::EConvertError& e) {
                throw plat::EConvertError("Criterio «" + c.lStDescCampo + "»: " + e.what());
            }
            // An empty piece means the criterion was left out. escrito changes only after a real
            // piece, so when the first criterion is blank the second one still gets the WHERE.
            if (pieza.empty())
                continue;
            if (o_.clauswhere == 1 && !escrito)
                sql += " where  " + pieza;
            else
                sql += " and " + pieza;
            escrito = true;
        }
        return sql + ordenamiento();
    }

private:
    std::string referencia(const TArCampos& c) const
    {
        return contiene(c.lStNombCampo, ".") ? c.lStNombCampo : prefijo_ + c.lStNombCampo;
    }

    bool seOmite(const TArCampos& c, const std::string& v) const
    {
        const std::string upper = plat::AnsiUpperCase(v);
        const std::string& tipo = c.lStTipoCampo;
        const bool fechaONumero = tipo == "D" || tipo == "I";
        // Blanks alone drop a date or number but remain a value for text. A doubled quote drops a
        // text value unless it mentions EXPR, where '' is part of the literal syntax.
        return !palabraRechazada(upper).empty() || v.empty() || (fechaONumero && plat::Trim(v).empty()) ||
               (!o_.formatoSesion.empty() && plat::AnsiSameText(v, o_.formatoSesion)) ||
               (tipo == "D" && esMarcadorParcial(upper, separadores_)) ||
               (tipo == "S" && contiene(v, "''") && !contiene(upper, "EXPR"));
    }

    std::string condicion(const TArCampos& c) const
    {
        const std::string& v = c.lStValoCampo;
        if (seOmite(c, v))
            return {};
        const std::string vt = plat::Trim(v);
        // Tested before the type, since an expression names its own fields and replaces the whole
        // condition, whatever the criterion's field is.
        if (patronExpresion().Matches(vt))
            return expresion(vt);
        const std::string f = referencia(c);
        if (c.lStTipoCampo == "S")
            return texto(f, v, vt);
        if (c.lStTipoCampo == "M")
            return memo(f, v, vt);
        if (c.lStTipoCampo == "D")
            return fecha(f, vt);
        // Type letters other than S, M and D all end here.
        return numero(f, vt);
    }

    // One group of its own, so that an OR inside cannot reach the
    // conditions (the company restriction among them) around it.
    std::string expresion(const std::string& vt) const
    {
        return ExprCondition(vt, camposExpr_);
    }

    std::string texto(const std::string& f, const std::string& v, const std::string& vt) const
    {
        // Must come before the operator test, which does not recognise "IS NULL". The result is,
        // for instance, "(UPPER(f) IS NULL)".
        if (tieneNull(v)) {
            ValidarComparacion(v, TTipoOperando::Texto, referencias_);
            return "(UPPER(" + f + ") " + v + ")";
        }
        if (patronComparacion().Matches(vt)) {
            ValidarComparacion(vt, TTipoOperando::Texto, referencias_);
            return "(" + f + " " + vt + ")";
        }
        // Text that reads as a number is compared whole and quoted, so 1234 does not also find
        // 12345. The parsed number itself is not used.
        long double number = 0;
        if (plat::TryStrToFloat(v, number))
            return "(" + f + " = " + Citar(v) + ")";
        const LikePattern pattern = QuoteLikePattern(v);
        return "(UPPER(" + f + ") like UPPER(" + pattern.literal + ")" + pattern.escape + ")";
    }

    std::string memo(const std::string& f, const std::string& v, const std::string& vt) const
    {
        if (tieneNull(v)) {
            ValidarComparacion(v, TTipoOperando::Texto, referencias_);
            return "(" + f + " " + v + ")";
        }
        // The empty answer makes Fragmento skip the criterion without an error.
        if (plat::AnsiUpperCase(vt).starts_with("IN "))
            return {};
        const LikePattern pattern = QuoteLikePattern(v);
        return "(" + f + " like " + pattern.literal + pattern.escape + ")";
    }

    // A date in another format than the session's reaches the statement in
    // ISO form: SQLite would compare its text, PostgreSQL misread its order.
    std::string fecha(const std::string& f, const std::string& vt) const
    {
        // A value starting with a digit is one date and gets "="; otherwise it must bring its own
        // operator. The text ValidarComparacion returns is what gets written, not the typed one.
        if (!StartsWithNumber(vt, false))
            return "(" + f + " " + ValidarComparacion(vt, TTipoOperando::Fecha, referencias_, formatoFecha_) + ")";
        return "(" + f + " = " + Citar(FechaSql(vt, formatoFecha_)) + ")";
    }

    // A leading minus sign is part of a number, not an operator.
    std::string numero(const std::string& f, const std::string& vt) const
    {
        if (!StartsWithNumber(vt, true))
            return "(" + f + " " + ValidarComparacion(vt, TTipoOperando::Numero, referencias_) + ")";
        return "(" + f + "=" + NumeroSql(vt) + ")";
    }

    std::string ordenamiento() const
    {
        std::string items;
        for (const std::string& e : o_.orden) {
            const bool desc = contiene(e, "- DESC");
            if (!desc && !contiene(e, "- ASC"))
                continue;
            // The lengths of " - DESC" and " - ASC". "NOMBRE - DESC" has 13 characters, so the
            // first 6 remain. An entry no longer than its tail gives an empty reference.
            const std::size_t cola = desc ? 7 : 6;
            const std::string ref = e.size() > cola ? e.substr(0, e.size() - cola) : std::string();
            if (!esReferencia(ref))
                throw plat::EConvertError("Campo de ordenamiento desconocido: «" + ref + "»");
            items += (items.empty() ? "" : ",") + (contiene(ref, ".") ? ref : prefijo_ + ref) +
                     (desc ? " DESC" : " ASC");
        }
        return items.empty() ? std::string() : " order by " + items;
    }

    bool esReferencia(const std::string& ref) const
    {
        // The reference enters the statement unquoted, so it must equal a criterion's field name,
        // ignoring case. A prefixed name passes only if the criterion itself is written that way.
        return std::any_of(campos_.begin(), campos_.end(),
                           [&ref](const TArCampos& c) { return plat::AnsiSameText(c.lStNombCampo, ref); });
    }

    const TArCamposList& campos_;
    const TAsignarSQL& o_;
    std::string_view formatoFecha_;
    std::string prefijo_;
    std::string separadores_;
    std::vector<std::string> referencias_;
    std::vector<ExprField> camposExpr_;
};

}  // namespace

std::string PalabraRechazada(std::string_view valor)
{
    // Uses the same upper-casing and table as seOmite, so the answer agrees with what the fragment
    // leaves out.
    return std::string(palabraRechazada(plat::AnsiUpperCase(valor)));
}

bool EsMarcadorParcial(std::string_view valor, std::string_view separadores)
{
    return esMarcadorParcial(plat::AnsiUpperCase(valor), separadores);
}

std::string PrefijoTabla(const TArCamposList& campos, std::string_view tabla)
{
    std::string t = plat::Trim(tabla);
    // "BI_EMPLE" and "BI_EMPLE." both give "BI_EMPLE.". A comma means a list of tables, where no
    // single prefix would fit.
    if (!t.empty() && t.back() == '.')
        t.pop_back();
    if (t.empty() || contiene(t, ",") || !ContieneCodEmpl(campos))
        return {};
    return t + ".";
}

std::string AsignarSQL(const TArCamposList& nombres1, const TAsignarSQL& opciones, std::string_view formatoFecha)
{
    return Generador(nombres1, opciones, formatoFecha).Fragmento();
}
