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
// number masks). Rounds half away from zero on 18 significant digits.
std::string FormatFloat(std::string_view mask, long double value);
std::string FormatFloat(std::string_view mask, long double value, const FormatSettings& fs);

// Shortest general text with up to 15 significant digits ("1234,5", "1E20").
std::string FloatToStr(long double value);
std::string FloatToStr(long double value, const FormatSettings& fs);

// Fixed text with the given decimals and, when grouped, thousands separators.
std::string FloatToStrFixed(long double value, int decimals, bool grouped, const FormatSettings& fs);

// Optional sign, digits, the decimal mark with digits, optional exponent;
// blanks around skipped. Raises EConvertError "'<text>' no es un valor de
// punto flotante válido".
long double StrToFloat(std::string_view text);
long double StrToFloat(std::string_view text, const FormatSettings& fs);
bool TryStrToFloat(std::string_view text, long double& out);
bool TryStrToFloat(std::string_view text, long double& out, const FormatSettings& fs);
bool TryStrToFloat(std::string_view text, double& out);

// Integers: optional sign and decimal digits (or "$" hexadecimal), blanks
// around skipped. Raises EConvertError "'<text>' no es un valor entero válido".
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

}  // namespace plat
