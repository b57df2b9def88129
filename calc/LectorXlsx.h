#pragma once
// Reads the first worksheet of an .xlsx workbook into lines of text: the
// zip through minizip, its XML parts through pugixml. Shared strings (rich
// text runs joined), inline strings, formula strings and numbers; a number
// comes back as its shortest text of 15 significant digits with a point
// ("1500000", "1500000.5"), so that what a sheet shows as 1500000 is not
// read as 1499999.9999999998. Rows missing between two present ones come
// back as lines without cells, so their numbers stay the sheet's.
//
// A damaged or foreign file (not a zip, no workbook or worksheet part,
// XML that does not parse, a part or a sheet beyond the limits below)
// raises plat::EConvertError "El libro .xlsx no es válido: ...".

#include "calc/FilaTexto.h"

#include <cstddef>
#include <string_view>
#include <vector>

class LectorXlsx {
public:
    // What one part may unpack to, and the cells (gaps filled) a sheet may hold.
    static constexpr std::size_t kMaxBytesParte = 64u << 20;
    static constexpr std::size_t kMaxCeldas = 2'000'000;

    static std::vector<FilaTexto> Leer(std::string_view libro);
};
