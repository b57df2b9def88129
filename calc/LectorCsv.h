#pragma once
// A small strict CSV reader for the files lenders send: UTF-8 with or
// without a byte-order mark, fields separated by `,` or `;` (the one the
// first line uses more, outside quotes), quoted fields with doubled quotes
// inside, lines ended by LF or CR LF. The final line ending adds no line;
// an empty line is a line of one empty cell.
//
// Malformed text (a quote left open, text after a closing quote, a quote
// inside an unquoted field, bytes that are not UTF-8) raises
// plat::EConvertError "El archivo CSV no es válido en la línea N: ...":
// past such a fault the lines can no longer be told apart.

#include "calc/FilaTexto.h"

#include <string_view>
#include <vector>

class LectorCsv {
public:
    static std::vector<FilaTexto> Leer(std::string_view texto);
};
