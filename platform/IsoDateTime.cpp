/*
 * Converts between date values and ISO text. Formatting decodes the value once and picks one of
 * three layouts by how much of the time is zero. Parsing moves one cursor, `pos`, through the
 * text: the helpers check a piece and step past it, and the first mismatch ends the parse. The
 * date is encoded before the time is looked at, and `out` is written only at the two successful
 * exits, so a caller's value survives a failed parse.
 */
#include "platform/IsoDateTime.h"

#include <cstdio>

namespace plat {

std::string FormatIsoDateTime(TDateTime value)
{
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    char text[64];
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.msec == 0)
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", d.year, d.month, d.day);
    else if (t.msec == 0)
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", d.year, d.month, d.day, t.hour, t.minute,
                      t.second);
    else
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", d.year, d.month, d.day, t.hour,
                      t.minute, t.second, t.msec);
    return text;
}

namespace {

// Reads exactly `count` digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, int count, int& out)
{
    // The length is checked before reading, and `pos` moves only after all digits match. `out` may
    // hold a partial number on failure.
    if (pos + static_cast<std::size_t>(count) > s.size())
        return false;
    out = 0;
    for (int i = 0; i < count; ++i) {
        const char c = s[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

// Milliseconds of a fraction ".123456", rounded; may carry into a second.
int fractionMsec(std::string_view s, std::size_t& pos)
{
    // Each digit weighs a tenth of the one before: ".1234" adds 100 + 20 + 3 + 0.4 and gives 123.
    // ".9996" sums to 999.6 and gives 1000, which the caller has to carry. No digits at all give
    // 0.
    double scale = 100.0, msec = 0.0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        msec += (s[pos] - '0') * scale;
        scale /= 10.0;
        ++pos;
    }
    return static_cast<int>(msec + 0.5);
}

// Looks only at the first character of the suffix; whatever follows it is not read, and the time
// is not shifted.
bool timeZoneOrEnd(std::string_view s, std::size_t pos)
{
    return pos == s.size() || s[pos] == '+' || s[pos] == '-' || s[pos] == 'Z';
}

}  // namespace

bool TryParseIsoDateTime(std::string_view text, TDateTime& out)
{
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!digits(text, pos, 4, year) || !expect(text, pos, '-') || !digits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !digits(text, pos, 2, day))
        return false;
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        return false;
    if (pos == text.size()) {
        out = date;
        return true;
    }
    if (text[pos] != ' ' && text[pos] != 'T')
        return false;
    ++pos;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!digits(text, pos, 2, hour) || !expect(text, pos, ':') || !digits(text, pos, 2, minute))
        return false;
    // Seconds are optional, and a fraction is accepted only after them.
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!digits(text, pos, 2, second))
            return false;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            msec = fractionMsec(text, pos);
        }
    }
    if (!timeZoneOrEnd(text, pos) || hour > 23 || minute > 59 || second > 59)
        return false;
    // The time becomes a share of a day, so 12:00 gives 0.5. A msec of 1000 needs no special case
    // here, because it simply adds a full second.
    double dayFraction =
        (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / static_cast<double>(MSecsPerDay);
    if (dayFraction >= 1.0) {  // 23:59:59.9995 and later rounded to midnight: the next day
        // The day after 9999-12-31 would need a five-digit year, so the carry is refused there.
        if (date >= EncodeDate(9999, 12, 31))
            return false;
        date += 1;
        dayFraction = 0;
    }
    out = CombineDateTime(date, dayFraction);
    return true;
}

}  // namespace plat
