#pragma once

// The data module's report templates, prepared over its datasets: the
// detailed report frxRNmQolba (a page per contract with its concept lines)
// and the summary frxRNmQolbe (the contracts one after another), walked
// through the population QryNmContr, whose scrolling moves cdsQolbe and
// filters cdsDetProto. Raises plat::Exception for an unknown template name.

#include "report/PreparedReport.h"

#include <string>

class TDtmNmQolba;

namespace rpt {

PreparedReport PrepararReporte(TDtmNmQolba& modulo, const std::string& plantilla);

}  // namespace rpt
