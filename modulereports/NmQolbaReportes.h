#pragma once

// The data module's report templates, prepared over its datasets: the
// detailed report frxRNmQolba (a page per contract with its concept lines)
// and the summary frxRNmQolbe (the contracts one after another), walked
// through the population QryNmContr, whose scrolling moves cdsQolbe and
// filters cdsDetProto. Raises plat::Exception for an unknown template name.
//
// The page header reads the company from "QryGnEmpre": the module's own
// (no logo field, so no logo) or the report form's company dataset, which
// carries BMP_REPO. The population ends where the walk leaves it (past its
// last row); the detail rows stay filtered to the last contract.

#include "report/PreparedReport.h"

#include <string>

class TDtmNmQolba;

namespace plat {
class TClientDataSet;
class TField;
}

namespace rpt {

PreparedReport PrepararReporte(TDtmNmQolba& modulo, const std::string& plantilla);
PreparedReport PrepararReporte(TDtmNmQolba& modulo, const std::string& plantilla, plat::TClientDataSet& empresa);

// The same report straight into a PDF file, a page at a time, never the
// whole report in memory (the batch command's way). The file appears under
// path only when complete; a failure half-way leaves none.
void EscribirReportePdf(TDtmNmQolba& modulo, const std::string& plantilla, plat::TClientDataSet& empresa,
                        const std::string& path);

// "Término Fijo", "Indefinido", ... from the contract's TIP_CNFJ and
// TIP_CONT, as the contract block prints it; empty for an unnamed type.
std::string NombreTipoContrato(const plat::TField& tipCnfj, const plat::TField& tipCont);

}  // namespace rpt
