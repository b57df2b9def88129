/*
 * Turns a link's target and the row's current value into what gets opened. EsVinculoWeb tells
 * which of two paths a target takes: ArgumentosVinculo splits a command line into arguments,
 * DireccionVinculo rewrites the block inside an address. Both take a condition as their last
 * parameter, in the form CondicionVinculo builds. DireccionVinculo decodes the block, edits it as
 * '&' pieces and encodes it again, so Codificar and Decodificar must go on sharing slotOf and the
 * two constants.
 */
#include "qbe/qt/VinculosGrid.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::string upper(std::string_view s)
{
    std::string out(s);
    // The unsigned char parameter matters: toupper is undefined for the negative values a plain
    // char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

std::string quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// Keeps empty pieces, so join restores the text exactly: "a&&b" gives "a", "" and "b", and an
// empty text gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1)
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

std::string join(const std::vector<std::string>& parts, char sep)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? std::string(1, sep) : std::string()) + parts[i];
    return out;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty())
        return s;
    // Stepping past the inserted text keeps a replacement that contains the pattern, such as "1"
    // by "11", from being replaced again.
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// The third piece carries the company: its leading digits, wherever they
// appear in it, become the current one.
std::string withCompany(const std::string& block, int empresa)
{
    std::vector<std::string> parts = split(block, '&');
    if (parts.size() >= 3) {
        std::string& piece = parts[2];
        const auto end = std::find_if(piece.begin(), piece.end(), [](unsigned char c) { return !std::isdigit(c); });
        // With company 7 the piece "12-A12" becomes "7-A7". A piece that starts with no digit
        // gives an empty pattern and stays as it is.
        piece = replaceAll(piece, std::string(piece.begin(), end), std::to_string(empresa));
    }
    return join(parts, '&');
}

// Position of the group that carries byte i of n: even bytes first.
std::size_t slotOf(std::size_t i, std::size_t n)
{
    // For n = 5, bytes 0, 2, 4 go to groups 0, 1, 2 and bytes 1, 3 to groups 3, 4.
    return i % 2 == 0 ? i / 2 : (n + 1) / 2 + i / 2;
}

}  // namespace

std::string CondicionVinculo(std::string_view campo, bool esTexto, std::string_view texto)
{
    if (texto.empty())
        return {};
    if (esTexto)
        return "AND UPPER(" + std::string(campo) + ") = UPPER (" + std::string(texto) + ")";
    return "AND " + std::string(campo) + "=" + std::string(texto);
}

bool EsVinculoWeb(std::string_view destino)
{
    return upper(destino).find("HTTP") != std::string::npos;
}

std::vector<std::string> ArgumentosVinculo(std::string_view destino, std::string_view condicion)
{
    std::vector<std::string> argumentos;
    std::string actual;
    // hay records that an argument has begun, so "" in the target yields an empty argument while a
    // run of blanks yields none.
    bool entreComillas = false, hay = false;
    for (const char c : destino) {
        if (c == '"') {
            entreComillas = !entreComillas;
            hay = true;
        } else if ((c == ' ' || c == '\t') && !entreComillas) {
            if (hay)
                argumentos.push_back(std::move(actual));
            actual.clear();
            hay = false;
        } else {
            actual += c;
            hay = true;
        }
    }
    // A quote left open runs to the end of the target, blanks included.
    if (hay)
        argumentos.push_back(std::move(actual));
    argumentos.emplace_back(condicion);
    return argumentos;
}

// Positions follow the platform's 1-based copy: a missing "K=" keeps the
// text from the second character (block) or the first character (prefix).
std::string DireccionVinculo(std::string_view destino, int empresa, std::string_view condicion)
{
    const std::string target(destino);
    const std::size_t k = upper(target).find("K=");
    // The min keeps substr from throwing on an empty target.
    std::string block = Decodificar(k == std::string::npos ? target.substr(std::min<std::size_t>(1, target.size()))
                                                           : target.substr(k + 2));
    block = withCompany(block, empresa);
    // Fewer than six separators means the condition becomes a piece of its own; from six on it
    // joins the last piece after a blank.
    if (std::count(block.begin(), block.end(), '&') < 6)
        block += "&" + quoted(condicion);
    else
        block += " " + quoted(condicion);
    const std::size_t exact = target.find("K=");
    const std::string prefix = exact == std::string::npos ? target.substr(0, 1) : target.substr(0, exact + 2);
    return prefix + Codificar(block);
}

std::string Codificar(std::string_view texto)
{
    const std::size_t n = std::min(texto.size(), kMaximoVinculo);
    std::vector<std::string> groups(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The sum lies between 100 and 355, so each group has exactly three digits and needs no
        // separator: "ABC" becomes "165167166".
        const int code = static_cast<unsigned char>(texto[i]) + kSumandoVinculo;
        groups[slotOf(i, n)] = std::to_string(code);
    }
    std::string out;
    for (const std::string& g : groups)
        out += g;
    return out;
}

std::string Decodificar(std::string_view digitos)
{
    // One or two digits left over at the end are ignored. The loop lowers n to the first bad
    // group, and n must be final before slotOf is used, since the positions depend on it.
    std::size_t n = std::min(digitos.size() / 3, kMaximoVinculo);
    for (std::size_t g = 0; g < n; ++g)
        if (!std::all_of(digitos.begin() + static_cast<std::ptrdiff_t>(3 * g),
                         digitos.begin() + static_cast<std::ptrdiff_t>(3 * g + 3),
                         [](unsigned char c) { return std::isdigit(c); }))
            n = g;
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view group = digitos.substr(3 * slotOf(i, n), 3);
        const int code = (group[0] - '0') * 100 + (group[1] - '0') * 10 + (group[2] - '0') - kSumandoVinculo;
        out[i] = static_cast<char>(static_cast<unsigned char>(code));
    }
    const std::size_t tilde = out.find('~');
    return tilde == std::string::npos ? out : out.substr(0, tilde);
}
