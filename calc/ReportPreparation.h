#pragma once
// The data module made ready for a report, the one way the report form,
// the batch commands and the server's file report take: the session values
// and company datasets (TDtmNmQolba::PrepareForCompany), the company row
// with its logo that the page header prints, and the report's type and
// period. Everything is read over the connections the datasets already
// have (the module's SetConnection, the company row's RemoteServer), so a
// caller inside the server reads through a connection to itself, in the
// caller's session, exactly what a client would.
//
// The batch commands and the form take the two steps at the moments their
// user does: PrepareCompany when the company is chosen (the form's base
// reopens the company row, the form itself prepares the module), SetPeriod
// when a run is validated. The population and the result rows are the
// caller's: selected by criteria or by one contract, computed by the data
// run or by the report process.
//
// Failures raise what the connection and the server raise; the values set
// before the failing read stay.

#include "platform/DateTime.h"

#include <cstdint>
#include <string>

class TDtmNmQolba;

namespace data {
class SClientDataSet;
}

namespace ReportPreparation {

// The session's company, user and engine (the login's engine code).
struct Company {
    int16_t code = 0;
    std::string user;
    std::string engine;
};

// `companyWithLogo` laid out by NmQolbaLayouts::DefinirCdsGnEmpre, with its
// RemoteServer set. type: 'N' payroll or 'P' bonuses.
void PrepareReport(TDtmNmQolba& module, data::SClientDataSet& companyWithLogo, const Company& company, char type,
                   plat::TDateTime start, plat::TDateTime end);

// The first step, before the population is opened: its calculated fields
// read the company's datasets.
void PrepareCompany(TDtmNmQolba& module, data::SClientDataSet& companyWithLogo, const Company& company);
// The company's row, read again.
void OpenCompanyWithLogo(data::SClientDataSet& companyWithLogo, int16_t company);

void SetPeriod(TDtmNmQolba& module, char type, plat::TDateTime start, plat::TDateTime end);

}  // namespace ReportPreparation
