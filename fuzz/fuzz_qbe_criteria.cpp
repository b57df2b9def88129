// Query-by-example criteria, typed as in the dialog or with `nmqolba report
// --where`: for any value of any field type the fragment is either refused
// with our error or is one condition in which whatever the value brings
// outside quoted literals is a number, an operator, a parenthesis or a word
// of the dialog's operators or of EXPR's functions; no statement separator,
// no comment, no name that is not a field of the query, and parentheses that
// close where the condition ends, so nothing reaches the conditions around it.

#include "qbe/AsignarSQL.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Broken(const std::string& fragment, const char* why)
{
    std::fprintf(stderr, "fragmento inseguro (%s): [%s]\n", why, fragment.c_str());
    std::abort();
}

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsNamePart(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '.';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllowedWord(std::string_view word)
{
    for (std::string_view w : {"T.X", "T.Y", "AND", "OR", "NOT", "IS", "NULL", "IN", "BETWEEN", "LIKE", "ESCAPE",
                               "UPPER", "LOWER", "TRIM", "LENGTH", "SUBSTR", "ABS", "ROUND", "COALESCE", "NULLIF",
                               "CAST", "AS", "NUMERIC"})
        if (plat::SameText(word, w))
            return true;
    return false;
}

// The parentheses of the condition, after checking every token.
std::vector<char> Tokens(const std::string& sql, std::string_view condition)
{
    std::vector<char> parentheses;  // '(' and ')' in order; 'x' for any other token
    for (std::size_t i = 0; i < condition.size();) {
        const char c = condition[i];
        if (c == '\0')
            Broken(sql, "carácter nulo");
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '\'') {
            for (++i;; ++i) {
                if (i >= condition.size())
                    Broken(sql, "comilla sin cerrar");
                if (condition[i] == '\0')
                    Broken(sql, "carácter nulo en un texto");
                if (condition[i] == '\'') {
                    if (i + 1 < condition.size() && condition[i + 1] == '\'') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
            parentheses.push_back('x');
        } else if (IsDigit(c) || (c == '-' && i + 1 < condition.size() && IsDigit(condition[i + 1]))) {
            for (++i; i < condition.size() && (IsDigit(condition[i]) || condition[i] == '.'); ++i) {
            }
            parentheses.push_back('x');
        } else if (IsNameStart(c)) {
            const std::size_t start = i;
            while (i < condition.size() && IsNamePart(condition[i]))
                ++i;
            if (!AllowedWord(condition.substr(start, i - start)))
                Broken(sql, "nombre que no es un campo ni un operador");
            parentheses.push_back('x');
        } else if (c == '(' || c == ')') {
            parentheses.push_back(c);
            ++i;
        } else if (condition.substr(i, 2) == "--" || condition.substr(i, 2) == "/*") {
            Broken(sql, "comentario");
        } else if (std::string_view(",=<>+-*/|").find(c) != std::string_view::npos) {
            parentheses.push_back('x');
            ++i;
        } else {
            Broken(sql, "carácter fuera de un texto");
        }
    }
    return parentheses;
}

void CheckOneCondition(const std::string& sql)
{
    constexpr std::string_view kWhere = " where  ";
    if (!std::string_view(sql).starts_with(kWhere))
        Broken(sql, "no empieza con where");
    const std::vector<char> tokens = Tokens(sql, std::string_view(sql).substr(kWhere.size()));
    if (tokens.empty() || tokens.front() != '(')
        Broken(sql, "la condición no es un grupo");
    int depth = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        depth += tokens[k] == '(' ? 1 : tokens[k] == ')' ? -1 : 0;
        if (depth < 0 || (depth == 0 && k + 1 != tokens.size()))
            Broken(sql, "el grupo se cierra antes del final");
    }
    if (depth != 0)
        Broken(sql, "paréntesis sin cerrar");
}

}  // namespace

// The first byte picks the field type; the rest is the typed value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kTypes[] = {"S", "D", "M", "I"};
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TArCamposList criteria{{"T.X", "Campo", kTypes[data[0] % 4], value}, {"T.Y", "Otro", "I", ""}};
    std::string sql;
    try {
        sql = AsignarSQL(criteria, {1, "", "dd/mm/yyyy", {}});
    } catch (const plat::EConvertError&) {
        return 0;
    }
    if (!sql.empty())
        CheckOneCondition(sql);
    return 0;
}
