#include "qbe/QbeScan.h"

#include "platform/Exception.h"

namespace qbe {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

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
        if (i + 1 < s.size() && s[i] == '.' && IsNameStart(s[i + 1])) {
            ++i;
            continue;
        }
        break;
    }
    return std::string(s.substr(start, i - start));
}

}  // namespace qbe
