#pragma once
// The remote method GenerarReporte: the file report of one contract. The
// server fills the data module as a client does (ReportPreparation), over
// a connection to itself in the caller's session, computes the contract's
// rows as the report process does, renders
// the detailed ("D") or summary ("R") PDF with the report engine, and
// stores it in the company's attachment service (GN_WEBSE type "M"),
// answering 1 with data element 0 = the stored file's identifier.
//
// Its parameters are data::ReportFileRequest. Every refusal (a parameter,
// a contract outside the population, no service address, the service down
// or refusing) answers 0 with a Spanish
// message in the third argument; nothing is raised to the caller. The PDF
// lives in a temporary folder that is removed on every path.

#include "server/ServerContext.h"

#include <string>

namespace server {

class RpcDispatcher;

void RegisterGenerarReporte(RpcDispatcher& dispatcher, ServerContext& context);

}  // namespace server
