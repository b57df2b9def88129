#pragma once
// Date-time text in the platform's notation (see notes on date formats) and
// parsing in the order of the short date format.

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <string>
#include <string_view>

namespace plat {

std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& fs);

std::string DateToStr(TDateTime value);                     // short date format
std::string TimeToStr(TDateTime value);                     // long time format
std::string DateTimeToStr(TDateTime value);                 // "c"
std::string DateTimeToStr(TDateTime value, const FormatSettings& fs);

// Raise EConvertError "'<text>' no es una fecha válida" (and "... no es una
// hora válida", "... no es una fecha y hora válida").
TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const FormatSettings& fs);
bool TryStrToDate(std::string_view text, TDateTime& out);
bool TryStrToDate(std::string_view text, TDateTime& out, const FormatSettings& fs);

TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const FormatSettings& fs);
bool TryStrToTime(std::string_view text, TDateTime& out);
bool TryStrToTime(std::string_view text, TDateTime& out, const FormatSettings& fs);

// A date, optionally followed by blanks and a time.
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs);
bool TryStrToDateTime(std::string_view text, TDateTime& out);
bool TryStrToDateTime(std::string_view text, TDateTime& out, const FormatSettings& fs);

}  // namespace plat
