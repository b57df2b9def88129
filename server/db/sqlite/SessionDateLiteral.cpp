/*
 * Recognizes and reads dates written as text, either in the session's short format or in an engine
 * format given by the caller. ReadSessionDateLiteral first demands the strict shape checked by
 * hasDateShape, because it is offered arbitrary quoted texts; ReadDateWithEngineFormat skips that
 * test, since its caller already says the text is a date. Both end in parse, which sets up the
 * format and yields nullopt when the text cannot be read.
 */
#include "server/db/sqlite/SessionDateLiteral.h"

#include "platform/DateFormat.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

namespace server {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The separator that the format writes between its date parts.
char separatorOf(std::string_view format)
{
    // Setting bit 0x20 folds ASCII capitals to lower case, so "DD-MM-YYYY" and "dd-mm-yyyy" both
    // give '-'. A format made only of date letters gives '/'.
    for (const char c : format) {
        const char lower = static_cast<char>(c | 0x20);
        if (lower != 'd' && lower != 'm' && lower != 'y')
            return c;
    }
    return '/';
}

std::size_t digitRun(std::string_view s, std::size_t pos)
{
    std::size_t end = pos;
    while (end < s.size() && isDigit(s[end]))
        ++end;
    return end - pos;
}

// "n SEP n SEP n" with 1 to 4 digits each, then nothing or " h:nn...".
bool hasDateShape(std::string_view s, char separator)
{
    // For "01/02/1980 10:30" the three groups end at position 10, the space is skipped, "10" is
    // the hour and the rest may hold only digits, colons and points. Only the shape is tested
    // here: "99/99/1980" passes and is left for parse to judge.
    std::size_t pos = 0;
    for (int group = 0; group < 3; ++group) {
        const std::size_t n = digitRun(s, pos);
        if (n < 1 || n > 4)
            return false;
        pos += n;
        if (group < 2) {
            if (pos >= s.size() || s[pos] != separator)
                return false;
            ++pos;
        }
    }
    if (pos == s.size())
        return true;
    if (s[pos] != ' ')
        return false;
    ++pos;
    const std::size_t hours = digitRun(s, pos);
    if (hours < 1 || hours > 2)
        return false;
    pos += hours;
    if (pos >= s.size() || s[pos] != ':')
        return false;
    for (++pos; pos < s.size(); ++pos) {
        if (!isDigit(s[pos]) && s[pos] != ':' && s[pos] != '.')
            return false;
    }
    return true;
}

std::optional<plat::TDateTime> parse(std::string_view text, const std::string& dateFormat)
{
    // The settings are a local copy, so the changes stay within this call. The time marks are
    // fixed because the accepted literals use ':' and '.' under every session setting.
    plat::FormatSettings fs = plat::CurrentFormatSettings();
    fs.shortDateFormat = dateFormat;
    fs.dateSeparator = separatorOf(dateFormat);
    fs.timeSeparator = ':';
    fs.decimalSeparator = '.';
    plat::TDateTime value = 0;
    if (!plat::TryStrToDateTime(text, value, fs))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<plat::TDateTime> ReadSessionDateLiteral(std::string_view text, const std::string& shortDateFormat)
{
    if (!hasDateShape(text, separatorOf(shortDateFormat)))
        return std::nullopt;
    return parse(text, shortDateFormat);
}

std::optional<plat::TDateTime> ReadDateWithEngineFormat(std::string_view text, std::string_view engineFormat,
                                                        const std::string& shortDateFormat)
{
    // Only the date part of the engine's format decides the order; the
    // time, when the text has one, is read as h:nn:ss.
    const std::string datePart = plat::LowerCase(engineFormat.substr(0, engineFormat.find(' ')));
    // "DD/MM/YYYY HH24:MI:SS" is cut at its first space and becomes "dd/mm/yyyy"; a format without
    // a space is taken whole.
    return parse(plat::Trim(text), datePart.empty() ? shortDateFormat : datePart);
}

}  // namespace server
