#pragma once
// Number masks, general number text, parsing, and the platform's integer
// part / fraction / rounding routines. Working figures are long double
// (the 80-bit extended of the original runtime).

#include "platform/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Mask with up to three sections "positive;negative;zero" (see notes on
// number masks). Rounds half away from zero on 18 significant digits, then
// picks the section (a value that rounds to zero takes the zero section).
// Never raises: an empty mask gives FloatToStr, NaN and infinities their
// FloatToStr text, an unterminated quote runs to the end of the mask.
std::string FormatFloat(std::string_view mask, long double value);
std::string FormatFloat(std::string_view mask, long double value, const FormatSettings& fs);

// Shortest general text with up to 15 significant digits ("1234,5"). The
// exponent form is used when the first digit's exponent is 15 or more or
// below -4: "1E15", "1,5E-5", "-2,5E20" (mantissa, "E", a sign only when
// negative, no leading zeros). NaN and infinities read "NAN", "INF", "-INF".
std::string FloatToStr(long double value);
std::string FloatToStr(long double value, const FormatSettings& fs);
// The same with 1..18 significant digits (Format's %g).
std::string FloatToStrGeneral(long double value, int precision, const FormatSettings& fs);

// Fixed text with the given decimals (0..18) and, when grouped, thousands
// separators; rounded as the masks round. A value that rounds to zero has
// no minus sign.
std::string FloatToStrFixed(long double value, int decimals, bool grouped, const FormatSettings& fs);

// Optional sign, digits, the session's decimal mark with at least one digit
// after it, optional exponent ("e"/"E", optional sign, digits); blanks
// around skipped. Thousands separators, currency symbols, "inf", "nan" and
// values beyond the extended range are refused: the Try forms return false
// and leave `out` alone, StrToFloat raises EConvertError "'<text>' no es un
// valor de punto flotante válido". The double form also refuses values
// beyond a double's range.
long double StrToFloat(std::string_view text);
long double StrToFloat(std::string_view text, const FormatSettings& fs);
bool TryStrToFloat(std::string_view text, long double& out);
bool TryStrToFloat(std::string_view text, long double& out, const FormatSettings& fs);
bool TryStrToFloat(std::string_view text, double& out);

// Integers: optional sign and decimal digits, or "$"/"0x" hexadecimal read
// as a bit pattern of the result's width ("$FFFFFFFF" is -1 for StrToInt);
// blanks around skipped; values out of range refused. Raises EConvertError
// "'<text>' no es un valor entero válido".
int64_t StrToInt64(std::string_view text);
int32_t StrToInt(std::string_view text);
bool TryStrToInt64(std::string_view text, int64_t& out);
bool TryStrToInt(std::string_view text, int32_t& out);
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);
std::string IntToStr(int64_t value);

// Cut toward zero; Frac keeps the sign; Round rounds half to even.
// Trunc and Round raise EConvertError when the value does not fit 64 bits.
int64_t Trunc(long double value);
long double Int(long double value);
long double Frac(long double value);
int64_t Round(long double value);
// Round without the 64-bit limit (NaN and infinities come back).
long double RoundHalfEven(long double value);

}  // namespace plat
