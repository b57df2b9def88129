#pragma once
// printf-like formatting in the platform's notation: %s %d %u %x %f %n %m
// %e %g %%, with index ("%1:s"), '-', width and precision, '*' taken from
// the arguments. Raises EConvertError "Formato '<fmt>' inválido o
// incompatible con el argumento" on a bad directive or argument.

#include "platform/FormatSettings.h"
#include "platform/Variant.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace plat {

std::string Format(std::string_view format, std::initializer_list<Variant> args);
std::string Format(std::string_view format, std::initializer_list<Variant> args, const FormatSettings& fs);

}  // namespace plat
