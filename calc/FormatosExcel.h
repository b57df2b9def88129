#pragma once
// What the spreadsheet export decides per column, as pure functions: the
// column letters, the kind of value a field gives, identification columns,
// and the number format of the data rows in the workbook's own notation.
//
// Number formats. The component converted each mask's "." and "," into the
// session's separators and handed the text to the spreadsheet application,
// which reads such a text as its local form (the date formats go through the
// application's local codes too) and stores it in the invariant form: "."
// decimal, "," grouping. An .xlsx file holds only that invariant form, which
// is the mask as the field has it; a viewer shows it with the marks of the
// locale, as the application showed the session's. So masks go in as they
// are, and only date formats are translated (their letters and separators
// differ from the workbook's).

#include "platform/FieldType.h"
#include "platform/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
class TField;
}

namespace FormatosExcel {

// How a field's values go into cells.
enum class TClase : uint8_t {
    NoExportable,  // large integers, auto-increments: left out of the listing
    Binario,       // refused before anything is written
    Texto,
    Memo,          // text cut to kMaxCaracteresMemo characters
    Decimal,
    Entero,
    Booleano,
    Fecha,
    Hora,
    FechaHora,
};
TClase ClaseDe(plat::TFieldType tipo);

inline constexpr std::size_t kMaxCaracteresMemo = 30000;

// Column n (from 1) in bijective base 26: 1 "A", 26 "Z", 27 "AA", 53 "BA".
// Beyond maxColumnas raises EMaxColumnsReached "El número máximo de
// columnas (<max>) ha sido alcanzado."
std::string LetrasColumna(int columna, int maxColumnas);

// COD_EMPL, COD_RESP or COD_FREP in any case, or a label that holds
// "IDENTIFICACIÓN" / "IDENTIFICACION" once its letters a-z are upper case
// (so "Identificación" does not: its "ó" stays lower case).
bool EsColumnaIdentificacion(const plat::TField& campo);

// The number format of the column's data rows in the workbook's notation,
// "" for none. Date-time fields without a display format look at the
// current record's value: with a time part they get the time as well.
std::string FormatoColumna(const plat::TField& campo, const plat::FormatSettings& fs);

// A date or time format of the platform ("dd/mm/yyyy hh:nn AM/PM") in the
// workbook's codes: n becomes minutes, "/" and ":" the session's date and
// time separators as literals, quoted text stays literal, and an AM/PM (or
// AMPM) marker moves to the end as " AM/PM".
std::string FormatoFecha(std::string_view formato, const plat::FormatSettings& fs);

// Bytes the field's value takes in the platform's record buffer (strings
// keep a terminator); 0 for kinds held outside it.
int TamanoDatos(const plat::TField& campo);

}  // namespace FormatosExcel
