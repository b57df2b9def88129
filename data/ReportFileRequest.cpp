/*
 * Converts the parameters of the contract report to and from their positional array, with the Slot
 * enum as the shared layout. Writing trusts the struct as it is; reading checks each value in slot
 * order and stops at the first bad one, so a caller learns of one error at a time. The small
 * helpers handle what both dates and both option letters have in common.
 */
#include "data/ReportFileRequest.h"

#include "data/RpcArgs.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace data {

namespace {

using plat::Variant;

const char* const kMethod = "GenerarReporte";

// Reads three consecutive slots starting at `day`: for StartDay (3) these are 3, 4 and 5. The enum
// must therefore keep day, month and year adjacent and in that order.
plat::TDateTime dateAt(const std::vector<Variant>& p, std::size_t day, const char* which)
{
    const std::string what = std::string("la fecha ") + which;
    const int d = IntegerOf(p[day], kMethod, what);
    const int m = IntegerOf(p[day + 1], kMethod, what);
    const int y = IntegerOf(p[day + 2], kMethod, what);
    plat::TDateTime date = 0;
    // Each part may be a valid integer and the date still not exist: 31, 2, 2024 is refused here
    // and shown as 31/2/2024.
    if (!plat::TryEncodeDate(y, m, d, date))
        throw plat::EConvertError("La fecha " + std::string(which) + " no es válida: " + std::to_string(d) + "/" +
                                  std::to_string(m) + "/" + std::to_string(y));
    return date;
}

// The inverse of dateAt, with the same day, month, year layout.
void writeDate(std::vector<Variant>& out, std::size_t day, plat::TDateTime date)
{
    const plat::DateParts parts = plat::DecodeDate(date);
    out[day] = Variant(static_cast<uint16_t>(parts.day));
    out[day + 1] = Variant(static_cast<uint16_t>(parts.month));
    out[day + 2] = Variant(static_cast<uint16_t>(parts.year));
}

// Normalises an option letter: " d " gives 'D'. Empty or longer text gives '\0', which matches no
// accepted letter, so the caller's own check raises the error.
char letterOf(const Variant& v, const char* what)
{
    const std::string text = plat::UpperCase(plat::Trim(TextOf(v, kMethod, what)));
    return text.size() == 1 ? text[0] : '\0';
}

}  // namespace

Variant ReportFileRequest::ToArray() const
{
    std::vector<Variant> out(SlotCount);
    out[Company] = Variant(company);
    // A double holds integers exactly only up to 2^53; a larger employee code could change here.
    out[Employee] = Variant(static_cast<double>(employee));
    out[Contract] = Variant(contract);
    writeDate(out, StartDay, start);
    writeDate(out, EndDay, end);
    out[File] = Variant(file);
    out[Format] = Variant(std::string(1, format));
    out[ReportType] = Variant(std::string(1, type));
    return Variant(std::move(out));
}

ReportFileRequest ReportFileRequest::FromArray(const std::vector<Variant>& p)
{
    // The length must match exactly, unlike LoginRequest, which tolerates extra elements.
    if (p.size() != SlotCount)
        throw plat::EConvertError("GenerarReporte: se esperaban 12 parámetros (empresa, empleado, contrato, fechas "
                                  "inicial y final, archivo, formato y tipo)");
    ReportFileRequest r;
    r.company = IntegerOf(p[Company], kMethod, "la empresa");
    // The field is 32-bit but the accepted range is 1 to 32767.
    if (r.company <= 0 || r.company > INT16_MAX)
        throw plat::EConvertError("La empresa " + std::to_string(r.company) + " no es válida");
    r.employee = Int64Of(p[Employee], kMethod, "el empleado");
    r.contract = plat::Trim(TextOf(p[Contract], kMethod, "el contrato"));
    if (r.contract.empty())
        throw plat::EConvertError("Falta el número de contrato");
    r.start = dateAt(p, StartDay, "inicial");
    r.end = dateAt(p, EndDay, "final");
    // Equal dates pass, giving a one-day period.
    if (r.end < r.start)
        throw plat::EConvertError("La fecha final no puede ser menor a la fecha inicial");
    r.file = plat::Trim(TextOf(p[File], kMethod, "el archivo"));
    if (r.file.empty())
        throw plat::EConvertError("Falta el nombre del archivo del reporte");
    r.format = letterOf(p[Format], "el formato");
    if (r.format != 'D' && r.format != 'R')
        throw plat::EConvertError("Opción no válida para la prueba.");
    r.type = letterOf(p[ReportType], "el tipo de reporte");
    if (r.type != 'N' && r.type != 'P')
        throw plat::EConvertError("El tipo de reporte debe ser N (nómina) o P (primas)");
    return r;
}

}  // namespace data
