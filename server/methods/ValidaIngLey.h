#pragma once
// The calculation base of one contract: for each concept of the company's
// base prototype that affects indebtedness (NM_CONCE.AFE_ENDE "S"), the
// quantity, value and base paid (NM_ACUMU) in the report's kind of
// payroll, accumulated over the period (fixed concepts) or over the
// concept's own averaging range (variable ones). The concept list comes
// from the server's own statement; the statement the module sends is not
// run.
//
// The remote method ValidaIngLey(var params, var data, var message)
// answers 1 with the packet (laid out as cdsCalBase: COD_CONC i2,
// CAN_RETO, VAL_RETO, BAS_RETO r8) in data element 0, or 0 with the
// message when it cannot.

#include "server/methods/CalculationBase.h"
#include "server/db/DbConnection.h"
#include "server/ServerContext.h"

#include "platform/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server {

class RpcDispatcher;

struct CalculationBaseRequest {
    int32_t company = 0;
    int32_t basePrototype = 0;
    plat::TDateTime start = 0;
    plat::TDateTime end = 0;
    int64_t employee = 0;
    std::string contract;
    char reportType = 'N';  // "N" regular payroll, "P" bonuses
};

// One row per code that had payments in its window, by code code.
std::vector<CalculationBaseRow> ComputeCalculationBase(DbConnection& db, const CalculationBaseRequest& request);

// The rows as the data packet of cdsCalBase.
std::string CalculationBasePacket(const std::vector<CalculationBaseRow>& rows);

void RegisterValidaIngLey(RpcDispatcher& dispatcher, ServerContext& context);

}  // namespace server
