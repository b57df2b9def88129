#pragma once
// The scramble of a help page's address parameter (the text after "K="),
// shared with the web help service: every byte plus kDesplazamiento as a
// three-digit number, the bytes taken from both ends in turn (first, last,
// second, second to last, ...). Pure.

#include <string>
#include <string_view>

namespace CifradoAyuda {

inline constexpr int kDesplazamiento = 100;

std::string CodificarParametro(std::string_view texto);
// Raises plat::Exception "Parámetro de ayuda no válido: <text>" when the
// text is not groups of three digits of a scrambled byte.
std::string DecodificarParametro(std::string_view digitos);

}  // namespace CifradoAyuda
