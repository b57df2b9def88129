#pragma once
// The report process behind Generic "ExecUThProcFunc" with the function
// "GenerarDatos": the result and detail rows of one slice of the
// population, computed here exactly as the data module computes them
// (calc's CalcNivEndeud per contract), answered as the data packets of
// cdsQolbe and cdsDetProto and a text line with the elapsed time and the
// counts.
//
// The slice comes as the thread filter the client builds, one key condition
// per contract joined by "or". data::ThreadSlice reads it as a list of keys
// and it never reaches SQL as text: anything else is refused with
// EConvertError "Filtro del hilo inválido: ...". Database errors pass
// through as plat::EDatabaseError; nothing is written.

#include "server/methods/CalculationBase.h"
#include "server/db/DbConnection.h"
#include "server/methods/GenericFunctions.h"
#include "server/ServerContext.h"

#include "calc/CalcNivEndeud.h"

#include "platform/DateTime.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class TClientDataSet;
}

namespace server {

struct ReportSliceRequest {
    int32_t company = 0;
    plat::TDateTime start = 0;
    plat::TDateTime end = 0;
    char reportType = 'N';  // "N" regular payroll, "P" bonuses
    std::vector<ContractKey> contracts;
};

// After each chunk of a slice: how many contracts it computed and the last
// of them.
using SliceProgress = std::function<void(int32_t contracts, const TContratoNivEndeud& last)>;

// Appends the rows of the slice's contracts (those of the population:
// active contracts with their group's parameter) to open datasets laid out
// as cdsQolbe and cdsDetProto, in the slice's order. Keys that are not in
// the population give no row. The contracts are computed in chunks of
// `chunk` keys (at most kContractKeysPerStatement), `progress` called after
// each chunk that computed any.
void GenerarDatos(DbConnection& db, const ReportSliceRequest& request, plat::TClientDataSet& cdsQolbe,
                  plat::TClientDataSet& cdsDetProto, const SliceProgress& progress = {},
                  std::size_t chunk = kContractKeysPerStatement);

// Adds "ExecUThProcFunc" to the generic functions.
void AddReportProcess(GenericFunctions& functions, ServerContext& context);

}  // namespace server
