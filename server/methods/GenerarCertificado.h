#pragma once
// The remote method GenerarCertificado: the capacity certificate of one
// contract and period. The server computes the contract's row as the report
// process does (GenerarDatos of one key), keeps what the certificate says
// in NM_CERTI under a new number and answers 1 with data element 0 = that
// number; the client prints the kept row (provider DtsPNmCerti), so what is
// printed is what can be verified later.
//
// Arguments: [employee, contract ("" when the employee has one), start,
// end, report type "N" or "P", instalment ("" for none, else cents as
// "1500000.50")], out data, out message. The company and the issuing user
// are the session's. Every refusal (a contract outside the session's
// company or not active, several contracts and none named, no payroll rows
// in the period, a bad value) answers 0 with a Spanish message and keeps
// nothing.

#include "server/db/DbConnection.h"
#include "server/ServerContext.h"

#include "platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

class RpcDispatcher;

struct SolicitudCertificado {
    int32_t empresa = 0;
    int64_t empleado = 0;
    std::string contrato;  // empty: the employee's only active contract
    plat::TDateTime inicio = 0;
    plat::TDateTime fin = 0;
    char tipo = 'N';
    std::optional<int64_t> cuota;  // cents
    std::string usuario;
};

// Computes, keeps and answers the certificate's number; raises
// plat::Exception with the refusal.
int32_t EmitirCertificado(DbConnection& db, const SolicitudCertificado& solicitud);

void RegisterGenerarCertificado(RpcDispatcher& dispatcher, ServerContext& context);

}  // namespace server
