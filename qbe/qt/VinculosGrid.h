#pragma once
// The texts a data grid's column link is opened with: the condition made of
// the current value, the command line of a program target, and the address
// of a web target whose parameter block travels scrambled after its "K=".
// Pure functions; nothing raises.
//
// The scrambler writes each byte plus kSumandoVinculo as three decimal
// digits, the bytes at even positions first and then those at odd ones;
// the web pages that receive the address use the same two choices. Blocks
// hold at most 255 bytes (255 groups); the rest is dropped.

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kSumandoVinculo = 100;
inline constexpr std::size_t kMaximoVinculo = 255;

// "" for an empty text; strings compare without case.
std::string CondicionVinculo(std::string_view campo, bool esTexto, std::string_view texto);
// A target naming no "HTTP" (in any case) is a command line.
bool EsVinculoWeb(std::string_view destino);
// The command line target + ' ' + '"' + condition + '"' as a program and
// its arguments, run without a shell: the target is split as a command line
// (blanks, double quotes), and the condition, which carries the row's value,
// is one argument of its own, so no value can add a command.
std::vector<std::string> ArgumentosVinculo(std::string_view destino, std::string_view condicion);
// The web address: the block after "K=" decoded, the company put into its
// third piece, the condition appended, encoded again.
std::string DireccionVinculo(std::string_view destino, int empresa, std::string_view condicion);

std::string Codificar(std::string_view texto);
// Stops at the first '~' and at the first group that is not three digits.
std::string Decodificar(std::string_view digitos);
