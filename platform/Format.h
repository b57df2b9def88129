#pragma once
// printf-like formatting in the platform's notation: %s %d %u %x %f %n %m
// %e %g %%, with index ("%1:s", 0-based), '-', width and precision, '*'
// taken from the arguments (an integer; negative reads as 0). Widths count
// characters. Raises EConvertError "Formato '<fmt>' inválido o incompatible
// con el argumento" on a bad or unterminated directive, a missing argument,
// a width or precision above 100000, or an argument of the wrong kind:
//   %d %u %x  integer kinds only (%u %x show negatives in two's complement
//             of 32 bits, 64 for Int64; %x in upper case);
//   %f %n %m %e %g  integer kinds, Double, Currency and Date;
//   %s        any value but an array (Empty and Null print as "").
// %f %n %m round as the number masks do; %e is "d,ddddE+ddd" with the
// precision (default 15) as the number of digits; %g is FloatToStrGeneral.

#include "platform/FormatSettings.h"
#include "platform/Variant.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace plat {

std::string Format(std::string_view format, std::initializer_list<Variant> args);
std::string Format(std::string_view format, std::initializer_list<Variant> args, const FormatSettings& fs);
// For arguments gathered at run time.
std::string Format(std::string_view format, std::span<const Variant> args);
std::string Format(std::string_view format, std::span<const Variant> args, const FormatSettings& fs);

}  // namespace plat
