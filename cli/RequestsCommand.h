#pragma once
// "nmqolba solicitudes": answers a lender's file of instalment requests
// (CSV or .xlsx) with a workbook of one answer per request, computed by
// the report's data run for the period (LoteSolicitudes). Logs in as
// "nmqolba report" does (CliSession.h).
//
// Every failure raises a plat::Exception with its Spanish message (main
// prints it and exits 1); the workbook appears only when complete.

#include <CLI/CLI.hpp>

namespace cli {

void AddRequestsCommand(CLI::App& app);

}  // namespace cli
