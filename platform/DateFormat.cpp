/*
 * Turns date-times into text under a format string and reads them back in the field order of the
 * session's short date format. FormatDateTime hands over to DateTimeWriter, which decodes the
 * value once and then walks the format, calling itself for tokens that stand for a session format.
 * Parsing runs a DateTimeScanner over the text, and the raising StrTo* forms sit on the Try forms,
 * so what is refused is decided in one place. Forms without settings fetch CurrentFormatSettings()
 * and pass it on. Both classes keep a reference to the settings, so they are built and used within
 * one call.
 */
#include "platform/DateFormat.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace plat {

namespace {

// ---- date-time to text ---------------------------------------------------

char upper(char c)
{
    // Plain ASCII arithmetic, so the locale plays no part and the bytes of accented UTF-8 text
    // pass through unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(char c)
{
    const char u = upper(c);
    return u >= 'A' && u <= 'Z';
}

// Requires i <= s.size(): the subtraction is unsigned and would wrap to a huge count past the end.
// A tail shorter than the prefix is refused before any comparison.
bool startsWithNoCase(std::string_view s, std::size_t i, std::string_view prefix)
{
    return s.size() - i >= prefix.size() && SameText(s.substr(i, prefix.size()), prefix);
}

// Widens with leading zeros but does not cut: padded(7, 3) gives "007", while padded(12, 1) stays
// "12".
std::string padded(int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

// c, ddddd, t ... expand into the session's own formats; that far and no
// further, so a format that names itself cannot loop.
constexpr int kMaxNesting = 3;

// Walks a format once from left to right and appends to out_; nested session formats append to the
// same buffer. The value is decoded in the constructor, so each token sees the same rounded date
// and time.
class DateTimeWriter {
public:
    DateTimeWriter(TDateTime value, const FormatSettings& fs)
        : fs_(fs), date_(DecodeDate(value)), time_(DecodeTime(value)), dayOfWeek_(DayOfWeek(value))
    {
    }

    std::string Write(std::string_view format)
    {
        write(format.empty() ? std::string_view("c") : format, 0);
        // Gives the buffer away, so a writer serves a single Write call.
        return std::move(out_);
    }

private:
    void write(std::string_view f, int depth)
    {
        // The caller's format runs at depth 0 and nested ones at 1 to 3. A short date format
        // containing "ddddd" would name itself; its fourth expansion writes nothing and the
        // recursion unwinds.
        if (depth > kMaxNesting)
            return;
        char lastLetter = 0;
        std::size_t i = 0;
        while (i < f.size()) {
            const char c = f[i];
            char token = upper(c);
            if (isLetter(c)) {
                // Only letters update lastLetter, so separators and quoted text between the two do
                // not matter: in "hh:mm" the M still follows an H. It then counts as N, so in
                // "hh:mm mm" the second group is the month again.
                if (token == 'M' && lastLetter == 'H')  // minutes after an hour
                    token = 'N';
                lastLetter = token;
            }
            const std::size_t count = runLength(f, i);
            switch (token) {
            case 'Y':
                // One or two letters give the year within its century, three or more the full
                // year: 2005 prints "05" for "yy" and "2005" for "yyyy".
                out_ += count <= 2 ? padded(date_.year % 100, 2) : padded(date_.year, 4);
                i += count;
                break;
            case 'M':
                month(count);
                i += count;
                break;
            case 'D':
                day(count, depth);
                i += count;
                break;
            case 'H':
                // The 12-hour form has no zero: hour 0 gives 11 % 12 + 1 = 12, hour 12 gives 23 %
                // 12 + 1 = 12, and hour 13 gives 24 % 12 + 1 = 1.
                out_ += padded(hour12(f, i + count) ? (time_.hour + 11) % 12 + 1 : time_.hour, count >= 2 ? 2 : 1);
                i += count;
                break;
            case 'N':
                out_ += padded(time_.minute, count >= 2 ? 2 : 1);
                i += count;
                break;
            case 'S':
                out_ += padded(time_.second, count >= 2 ? 2 : 1);
                i += count;
                break;
            case 'Z':
                // Fewer than three letters print the bare number, so 7 ms is "7" under "z" and
                // "007" under "zzz".
                out_ += padded(time_.msec, count >= 3 ? 3 : 1);
                i += count;
                break;
            case 'T':
                write(count >= 2 ? fs_.longTimeFormat : fs_.shortTimeFormat, depth + 1);
                i += count;
                break;
            case 'C':
                write(fs_.shortDateFormat, depth + 1);
                // At exactly midnight the time is left out and only the date is written; a single
                // millisecond is enough to bring it back.
                if (time_.hour || time_.minute || time_.second || time_.msec) {
                    out_ += ' ';
                    write(fs_.longTimeFormat, depth + 1);
                }
                i += count;
                break;
            case 'A':
                i += amPm(f, i);
                break;
            case '/':
                out_ += fs_.dateSeparator;
                ++i;
                break;
            case ':':
                out_ += fs_.timeSeparator;
                ++i;
                break;
            case '\'':
            case '"': {
                const std::size_t close = f.find(c, i + 1);
                // A quote without a partner takes the rest of the format as literal text. The
                // other kind of quote may appear inside, because only the opening character closes
                // it.
                const std::size_t end = close == std::string_view::npos ? f.size() : close;
                out_.append(f.substr(i + 1, end - i - 1));
                i = end == f.size() ? end : end + 1;
                break;
            }
            default:
                // Unknown characters are copied one at a time, whatever their run length, so a
                // letter that is no token prints as itself.
                out_ += c;
                ++i;
            }
        }
    }

    // How many times the letter at i repeats (any case); 1 for other characters.
    static std::size_t runLength(std::string_view f, std::size_t i)
    {
        if (!isLetter(f[i]))
            return 1;
        std::size_t n = 1;
        while (i + n < f.size() && upper(f[i + n]) == upper(f[i]))
            ++n;
        return n;
    }

    void month(std::size_t count)
    {
        // A date that could not be decoded has month 0, which would index before the first name.
        // The numeric forms print it as zero, the name forms print nothing.
        const bool known = date_.month >= 1 && date_.month <= 12;
        if (count <= 2)
            out_ += padded(date_.month, static_cast<int>(count));
        else if (known)
            out_ += (count == 3 ? fs_.shortMonthNames : fs_.longMonthNames)[date_.month - 1u];
    }

    void day(std::size_t count, int depth)
    {
        // DayOfWeek returns 0 for a value it cannot decode; "ddd" and "dddd" then match no branch
        // and write nothing.
        const bool known = dayOfWeek_ >= 1 && dayOfWeek_ <= 7;
        if (count <= 2)
            out_ += padded(date_.day, static_cast<int>(count));
        else if (count == 3 && known)
            out_ += fs_.shortDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
        else if (count == 4 && known)
            out_ += fs_.longDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
        else if (count >= 5)
            write(count == 5 ? fs_.shortDateFormat : fs_.longDateFormat, depth + 1);
    }

    // An hour is on the 12-hour clock when an am/pm marker comes before the
    // next hour (quoted text aside).
    static bool hour12(std::string_view f, std::size_t from)
    {
        // Letters inside quotes are not tokens: in "h 'at' am/pm" the scan passes over the quoted
        // a and still finds the marker.
        char quote = 0;
        for (std::size_t i = from; i < f.size(); ++i) {
            const char c = f[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (upper(c) == 'A') {
                return startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p") ||
                       startsWithNoCase(f, i, "ampm");
            } else if (upper(c) == 'H') {
                // A later hour takes the marker for itself: in "hh h am/pm" only the second hour
                // is on the 12-hour clock.
                return false;
            }
        }
        return false;
    }

    // Writes an am/pm marker (in the case the format spells it) and returns
    // its length; a lone 'a' is text.
    std::size_t amPm(std::string_view f, std::size_t i)
    {
        const bool pm = time_.hour >= 12;
        if (startsWithNoCase(f, i, "am/pm")) {
            // Both halves are cut from the format itself: the "pm" half starts three characters
            // after the "am" half, so "AM/PM" gives "PM" and "am/pm" gives "pm". The "ampm" form
            // below uses the session's strings instead.
            out_.append(f.substr(pm ? i + 3 : i, 2));
            return 5;
        }
        if (startsWithNoCase(f, i, "a/p")) {
            out_ += f[pm ? i + 2 : i];
            return 3;
        }
        if (startsWithNoCase(f, i, "ampm")) {
            out_ += pm ? fs_.timePMString : fs_.timeAMString;
            return 4;
        }
        out_ += f[i];
        return 1;
    }

    const FormatSettings& fs_;
    DateParts date_;
    TimeParts time_;
    int dayOfWeek_;
    std::string out_;
};

// ---- text to date-time ---------------------------------------------------

bool isBlank(char c)
{
    // The cast matters where char is signed: without it, bytes above 127 would be negative and
    // count as blanks. Tabs and other control characters do count.
    return static_cast<unsigned char>(c) <= ' ';
}

// A cursor over the text that only moves forward. A failed Date or Time leaves it wherever reading
// stopped, so a second attempt needs a new scanner. It holds a view, so the text must outlive it.
class DateTimeScanner {
public:
    DateTimeScanner(std::string_view text, const FormatSettings& fs) : s_(text), fs_(fs) {}

    bool AtEnd()
    {
        skipBlanks();
        return i_ == s_.size();
    }

    bool Date(TDateTime& out)
    {
        int numbers[3] = {0, 0, 0};
        int digits[3] = {0, 0, 0};
        int count = 0;
        if (!number(numbers[0], digits[0]))
            return false;
        // A separator commits to another number, so "5/3/" fails instead of being read as day and
        // month. Reading stops after the third number, leaving whatever follows to the caller.
        for (count = 1; count < 3 && dateSeparator(); ++count)
            if (!number(numbers[count], digits[count]))
                return false;
        if (count < 2)
            return false;

        int year = 0, month = 0, day = 0;
        int yearDigits = 0;
        const std::string order = DateOrder(fs_.shortDateFormat);
        if (count == 3) {
            // The k-th number belongs to the k-th letter of the order: under "DMY", "5/3/24" gives
            // day 5, month 3 and year 24 written with two digits.
            for (int k = 0; k < 3; ++k) {
                const char part = order[static_cast<std::size_t>(k)];
                (part == 'D' ? day : part == 'M' ? month : year) = numbers[k];
                if (part == 'Y')
                    yearDigits = digits[k];
            }
        } else {  // day and month in their order; the current year
            const bool monthFirst = order.find('M') < order.find('D');
            month = numbers[monthFirst ? 0 : 1];
            day = numbers[monthFirst ? 1 : 0];
            year = DecodeDate(Today()).year;
            yearDigits = 4;
        }
        // The decision rests on the digits typed, not on the value: "24" is moved into the window,
        // while "0024" stays year 24. The current year, taken when only two numbers were given, is
        // marked as four digits and so skips this.
        if (yearDigits <= 2)
            year = ExpandTwoDigitYear(year, fs_.twoDigitYearCenturyWindow, DecodeDate(Today()).year);
        // Ranges and days that do not exist, such as 31 April, are refused here, not while reading
        // the numbers.
        return TryEncodeDate(year, month, day, out);
    }

    // h[:n[:s[.zzz]]] with an optional am/pm suffix.
    bool Time(TDateTime& out)
    {
        int parts[4] = {0, 0, 0, 0};
        int digits = 0;
        if (!number(parts[0], digits))
            return false;
        int count = 1;
        while (count < 3 && peek(fs_.timeSeparator)) {
            ++i_;
            if (!number(parts[count++], digits))
                return false;
        }
        // Milliseconds are read only after seconds. The digits are a count, not a decimal
        // fraction: ".5" means 5 ms, and ".1000" is refused by TryEncodeTime.
        if (count == 3 && (peek('.') || peek(fs_.decimalSeparator))) {
            ++i_;
            if (!number(parts[3], digits))
                return false;
        }
        const int marker = amPmMarker();
        int hour = parts[0];
        if (marker != 0) {
            // With a marker the hour must fit the 12-hour clock, so "13 pm" fails. The remainder
            // turns 12 into 0 before pm adds 12: "12 am" is 0, "12 pm" is 12 and "3 pm" is 15.
            if (hour > 12)
                return false;
            hour = hour % 12 + (marker == 2 ? 12 : 0);
        }
        return TryEncodeTime(hour, parts[1], parts[2], parts[3], out);
    }

    bool Contains(char c) const { return s_.find(c) != std::string_view::npos; }

private:
    void skipBlanks()
    {
        while (i_ < s_.size() && isBlank(s_[i_]))
            ++i_;
    }

    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }

    // Up to nine digits with blanks around; more would not be a date part.
    bool number(int& value, int& digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            // Nine digits still fit a 32-bit int, so the sum below cannot overflow. Leading zeros
            // count towards the limit and towards the digit count that Date uses for the year.
            if (++digits > 9)
                return false;
            value = value * 10 + (s_[i_++] - '0');
        }
        skipBlanks();
        return digits > 0;
    }

    // The session's separator, or the one the short date format spells
    // out when it writes a literal one ("yyyy-mm-dd").
    bool dateSeparator()
    {
        // Each separator is tested on its own, so one date may mix the session's character with
        // the format's literal one.
        if (peek(fs_.dateSeparator) || peek(literalSeparator(fs_.shortDateFormat))) {
            ++i_;
            return true;
        }
        return false;
    }

    static char literalSeparator(std::string_view format)
    {
        for (char c : format)
            if (c == '-' || c == '.')
                return c;
        // With no literal in the format, '/' is accepted besides the session's separator.
        return '/';
    }

    // 0 none, 1 am, 2 pm.
    int amPmMarker()
    {
        skipBlanks();
        const std::string_view rest = s_.substr(i_);
        // Even positions are am and odd ones pm, which the return below relies on; a new entry
        // must keep that alternation.
        const std::string_view markers[4] = {fs_.timeAMString, fs_.timePMString, "am", "pm"};
        for (int k = 0; k < 4; ++k) {
            const std::string_view m = markers[k];
            // An empty session string is passed over, since it would match any text as a marker.
            // Whatever follows a matched marker is left for the caller's AtEnd check.
            if (!m.empty() && rest.size() >= m.size() && AnsiSameText(rest.substr(0, m.size()), m)) {
                i_ += m.size();
                return k % 2 == 0 ? 1 : 2;
            }
        }
        return 0;
    }

    std::string_view s_;
    const FormatSettings& fs_;
    std::size_t i_ = 0;
};

[[noreturn]] void invalid(std::string_view text, const char* what)
{
    throw EConvertError("'" + std::string(text) + "' no es " + what);
}

using Reader = bool (*)(std::string_view, TDateTime&, const FormatSettings&);

// What `read` makes of the text, or EConvertError saying it is not `what`.
TDateTime readOrRefuse(std::string_view text, const FormatSettings& fs, Reader read, const char* what)
{
    TDateTime out = 0;
    if (!read(text, out, fs))
        invalid(text, what);
    return out;
}

// The one part `part` reads and nothing after it; `out` is kept otherwise.
bool readWhole(std::string_view text, TDateTime& out, const FormatSettings& fs,
               bool (DateTimeScanner::*part)(TDateTime&))
{
    DateTimeScanner scan(text, fs);
    TDateTime value = 0;
    // AtEnd skips trailing blanks, so "5/3/2024 " passes, while any other leftover character
    // refuses the whole text.
    if (!(scan.*part)(value) || !scan.AtEnd())
        return false;
    out = value;
    return true;
}

}  // namespace

std::string DateOrder(std::string_view shortDateFormat)
{
    // The result holds D, M and Y once each, which lets DateTimeScanner::Date index its three
    // positions unchecked. "yyyy-mm-dd" gives "YMD"; "m/d" gives "MD" and then gains the missing
    // Y.
    std::string order;
    for (char c : shortDateFormat) {
        const char u = upper(c);
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos)
            order += u;
    }
    for (char u : {'D', 'M', 'Y'})
        if (order.find(u) == std::string::npos)
            order += u;
    return order;
}

int ExpandTwoDigitYear(int year, int window, int currentYear)
{
    if (window <= 0)
        return year + currentYear / 100 * 100;
    // The window covers the hundred years starting at base. With window 50 in 2025, base is 1975:
    // 75 becomes 1975 and stays, while 74 becomes 1974, falls below base and moves to 2074.
    const int base = currentYear - window;
    year += base / 100 * 100;
    return year < base ? year + 100 : year;
}

std::string FormatDateTime(std::string_view format, TDateTime value)
{
    return FormatDateTime(format, value, CurrentFormatSettings());
}

std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& fs)
{
    return DateTimeWriter(value, fs).Write(format);
}

std::string DateToStr(TDateTime value)
{
    const FormatSettings& fs = CurrentFormatSettings();
    return FormatDateTime(fs.shortDateFormat, value, fs);
}

std::string TimeToStr(TDateTime value)
{
    const FormatSettings& fs = CurrentFormatSettings();
    return FormatDateTime(fs.longTimeFormat, value, fs);
}

std::string DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, CurrentFormatSettings());
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& fs)
{
    return FormatDateTime("c", value, fs);
}

TDateTime StrToDate(std::string_view text)
{
    return StrToDate(text, CurrentFormatSettings());
}

TDateTime StrToDate(std::string_view text, const FormatSettings& fs)
{
    // The Reader parameter type selects the overload with settings from the two named
    // TryStrToDate.
    return readOrRefuse(text, fs, TryStrToDate, "una fecha válida");
}

bool TryStrToDate(std::string_view text, TDateTime& out)
{
    return TryStrToDate(text, out, CurrentFormatSettings());
}

bool TryStrToDate(std::string_view text, TDateTime& out, const FormatSettings& fs)
{
    return readWhole(text, out, fs, &DateTimeScanner::Date);
}

TDateTime StrToTime(std::string_view text)
{
    return StrToTime(text, CurrentFormatSettings());
}

TDateTime StrToTime(std::string_view text, const FormatSettings& fs)
{
    return readOrRefuse(text, fs, TryStrToTime, "una hora válida");
}

bool TryStrToTime(std::string_view text, TDateTime& out)
{
    return TryStrToTime(text, out, CurrentFormatSettings());
}

bool TryStrToTime(std::string_view text, TDateTime& out, const FormatSettings& fs)
{
    return readWhole(text, out, fs, &DateTimeScanner::Time);
}

TDateTime StrToDateTime(std::string_view text)
{
    return StrToDateTime(text, CurrentFormatSettings());
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs)
{
    return readOrRefuse(text, fs, TryStrToDateTime, "una fecha y hora válida");
}

bool TryStrToDateTime(std::string_view text, TDateTime& out)
{
    return TryStrToDateTime(text, out, CurrentFormatSettings());
}

bool TryStrToDateTime(std::string_view text, TDateTime& out, const FormatSettings& fs)
{
    DateTimeScanner scan(text, fs);
    TDateTime date = 0;
    // Once a date has been read, the rest must be blank or a valid time; the time-only reading
    // below is not tried after that.
    if (scan.Date(date)) {
        if (scan.AtEnd()) {
            out = date;
            return true;
        }
        TDateTime time = 0;
        if (!scan.Time(time) || !scan.AtEnd())
            return false;
        out = CombineDateTime(date, time);
        return true;
    }
    // A time alone, recognised by its separator.
    DateTimeScanner timeOnly(text, fs);
    TDateTime time = 0;
    // The separator is required because Time alone would accept a bare "10" as an hour. The new
    // scanner starts from the beginning, as the failed Date call has already moved the first one.
    if (!timeOnly.Contains(fs.timeSeparator) || !timeOnly.Time(time) || !timeOnly.AtEnd())
        return false;
    out = time;
    return true;
}

}  // namespace plat
