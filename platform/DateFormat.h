#pragma once
// Date-time text in the platform's notation (see notes on date formats) and
// parsing in the order of the short date format.

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <string>
#include <string_view>

namespace plat {

// Letters in any case; an empty format acts as "c". Values outside the
// years 1..9999 print zeros for their date parts.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& fs);

std::string DateToStr(TDateTime value);                     // short date format
std::string TimeToStr(TDateTime value);                     // long time format
std::string DateTimeToStr(TDateTime value);                 // "c"
std::string DateTimeToStr(TDateTime value, const FormatSettings& fs);

// Parsing. A date is two or three numbers (blanks around them allowed)
// separated by the session's date separator, or by the literal '-' or '.'
// that the short date format writes ("yyyy-mm-dd"), in the order of the
// first D, M and Y of the short date format; two numbers are day and month
// of the current year. A year of one or two digits goes into the century
// window. The date must exist. A time is h[:n[:s[.zzz]]] with the session's
// time separator ('.' or the decimal mark before the milliseconds) and an
// optional am/pm suffix (the session's strings, "am" or "pm").
// The StrTo* forms raise EConvertError "'<text>' no es una fecha válida"
// (and "... no es una hora válida", "... no es una fecha y hora válida").
TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const FormatSettings& fs);
bool TryStrToDate(std::string_view text, TDateTime& out);
bool TryStrToDate(std::string_view text, TDateTime& out, const FormatSettings& fs);

TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const FormatSettings& fs);
bool TryStrToTime(std::string_view text, TDateTime& out);
bool TryStrToTime(std::string_view text, TDateTime& out, const FormatSettings& fs);

// A date, optionally followed by blanks and a time; or a time alone when it
// holds the time separator ("10:30").
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs);
bool TryStrToDateTime(std::string_view text, TDateTime& out);
bool TryStrToDateTime(std::string_view text, TDateTime& out, const FormatSettings& fs);

// "DMY", "MDY", "YMD"...: the order of the first D, M and Y of a short date
// format (letters it lacks follow in the order D, M, Y).
std::string DateOrder(std::string_view shortDateFormat);

// A one- or two-digit year put into the window of `window` years before
// `currentYear` (window 50 in 2025: 30 → 2030, 80 → 1980); with a window of
// 0 or less, the current century.
int ExpandTwoDigitYear(int year, int window, int currentYear);

}  // namespace plat
