#pragma once
// The remote method GenerarReporte: the file report of one contract. The
// server computes the contract's rows as the report process does, renders
// the detailed ("D") or summary ("R") PDF with the report engine, and
// stores it in the company's attachment service (GN_WEBSE type "M"),
// answering 1 with data element 0 = the stored file's identifier.
//
// Every refusal (a parameter, a contract outside the population, no
// service address, the service down or refusing) answers 0 with a Spanish
// message in the third argument; nothing is raised to the caller. The PDF
// lives in a temporary folder that is removed on every path.

#include "server/DbConnection.h"
#include "server/ServerContext.h"

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server {

class RpcDispatcher;

struct SolicitudReporteArchivo {
    int32_t empresa = 0;
    int64_t empleado = 0;
    std::string contrato;
    plat::TDateTime inicio = 0;
    plat::TDateTime fin = 0;
    std::string archivo;  // the client's output file; only its name travels on
    char formato = 'D';   // "D" detailed, "R" summary
    char tipo = 'N';      // "N" payroll, "P" bonuses
};

// The 12 elements [company, employee, contract, start d, m, y, end d, m, y,
// file name, format, type]; raises plat::EConvertError with the reason.
SolicitudReporteArchivo LeerSolicitudReporte(const std::vector<plat::Variant>& parametros);

// The contract's report as a PDF at `ruta`. Raises plat::Exception when
// the contract is not in the company's population.
void EscribirReporteContrato(DbConnection& db, const SolicitudReporteArchivo& solicitud, const std::string& ruta);

void RegisterGenerarReporte(RpcDispatcher& dispatcher, ServerContext& context);

}  // namespace server
