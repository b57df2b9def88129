/*
 * Splits a typed condition into tokens for the parsers, refusing with EConvertError whatever fits
 * no token. Tokenize() skips blanks and calls next(), which picks a scanner by the first
 * character; the scanners share one position `i`, each leaving it just past what it read. The
 * Lexicon supplies what differs between callers: symbols, forbidden comment marks, signed numbers
 * and the check made after a number.
 */
#include "qbe/QbeScan.h"

#include "platform/Exception.h"

namespace qbe {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes from 0x80 up count as letters, so accented UTF-8 names scan whole. The cast is needed
// because char may be signed.
bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsNamePart(char c)
{
    return IsNameStart(c) || IsDigit(c) || c == '$' || c == '#';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Expects `i` on the opening quote. A doubled quote yields one: 'a''b' gives a'b.
std::string ScanText(std::string_view s, std::size_t& i)
{
    std::string content;
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\0')
            throw plat::EConvertError("un texto no puede contener el carácter nulo");
        if (s[i] != '\'') {
            content += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '\'') {
            content += '\'';
            ++i;
            continue;
        }
        ++i;
        return content;
    }
    throw plat::EConvertError("falta cerrar la comilla del texto; una comilla dentro de un texto se escribe doble ('')");
}

void ScanDigits(std::string_view s, std::size_t& i)
{
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    // The point is taken only before a digit, and only once: "1.067.625" stops after "1.067",
    // leaving the rest for checkNumber to judge.
    if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    }
}

std::string ScanName(std::string_view s, std::size_t& i)
{
    const std::size_t start = i;
    for (;;) {
        while (i < s.size() && IsNamePart(s[i]))
            ++i;
        // A dot joins two parts only when a name follows, so "A.NOM_EMPL" is one token.
        if (i + 1 < s.size() && s[i] == '.' && IsNameStart(s[i + 1])) {
            ++i;
            continue;
        }
        break;
    }
    return std::string(s.substr(start, i - start));
}

bool RunsOnFromNumber(std::string_view s, std::size_t i)
{
    return i < s.size() && (IsNamePart(s[i]) || s[i] == '.' || s[i] == '\'');
}

std::string InGuillemets(std::string_view s)
{
    return "«" + std::string(s) + "»";
}

namespace {

Token number(std::string_view s, std::size_t& i, const Lexicon& lexicon)
{
    const std::size_t start = i;
    if (s[i] == '-')
        ++i;
    ScanDigits(s, i);
    lexicon.checkNumber(s, start, i);
    return {Tok::Number, std::string(s.substr(start, i - start))};
}

Token next(std::string_view s, std::size_t& i, const Lexicon& lexicon)
{
    const char c = s[i];
    if (c == '\'')
        return {Tok::Text, ScanText(s, i)};
    if (IsDigit(c) || (lexicon.signedNumbers && c == '-' && i + 1 < s.size() && IsDigit(s[i + 1])))
        return number(s, i, lexicon);
    if (IsNameStart(c))
        return {Tok::Name, ScanName(s, i)};
    if (c == '(' || c == ')' || c == ',') {
        ++i;
        return {c == '(' ? Tok::Open : c == ')' ? Tok::Close : Tok::Comma, std::string(1, c)};
    }
    // Comment marks are tested before symbols, or "--" could pass as two minus signs.
    for (std::string_view comment : lexicon.comments)
        if (s.substr(i, comment.size()) == comment)
            throw plat::EConvertError("los comentarios (" + InGuillemets(comment) + ") no están permitidos");
    for (std::string_view op : lexicon.symbols) {
        if (s.substr(i, op.size()) == op) {
            i += op.size();
            return {Tok::Symbol, std::string(op)};
        }
    }
    throw plat::EConvertError("el carácter " + InGuillemets(s.substr(i, 1)) + " no está permitido");
}

}  // namespace

std::vector<Token> Tokenize(std::string_view s, const Lexicon& lexicon)
{
    std::vector<Token> out;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i >= s.size())
            break;
        const std::size_t start = i;
        out.push_back(next(s, i, lexicon));
        out.back().start = start;
        out.back().end = i;
    }
    // The closing End token gives parsers something to look at after the last real one.
    out.push_back({Tok::End, {}, i, i});
    return out;
}

}  // namespace qbe
