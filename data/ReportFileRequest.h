#pragma once
// The parameters of GenerarReporte, the file report of one contract: the
// 12-element array [company, employee, contract, start day, month, year,
// end day, month, year, file name, format, report type], by name. The
// report form writes it; the server reads it.

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

struct ReportFileRequest {
    enum Slot : std::size_t {
        Company,
        Employee,
        Contract,
        StartDay,
        StartMonth,
        StartYear,
        EndDay,
        EndMonth,
        EndYear,
        File,
        Format,
        ReportType,
        SlotCount
    };

    int32_t company = 0;
    int64_t employee = 0;
    std::string contract;
    plat::TDateTime start = 0;
    plat::TDateTime end = 0;
    std::string file;   // the client's output file; only its name travels on
    char format = 'D';  // "D" detailed, "R" summary
    char type = 'N';    // "N" payroll, "P" bonuses

    // The kinds the module sends: company 32-bit, employee floating point
    // (as its dataset holds it), the date parts 16-bit unsigned, the
    // letters as one-character texts.
    plat::Variant ToArray() const;

    // Checks every element; raises plat::EConvertError with the reason.
    static ReportFileRequest FromArray(const std::vector<plat::Variant>& parameters);
};

}  // namespace data
