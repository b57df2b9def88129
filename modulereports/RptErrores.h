#pragma once

// The general library's error report (template RptErrores): the client-side
// messages of CdsRptErrores, then the session's log rows of QryGnDloge, one
// stretchable line each with its "<b>" tags in bold, every odd line on a
// light grey ground. The header reads the company's current row (its logo
// when the dataset has BMP_REPO); the variables come from
// RptErroresGetValue. A closed list prints no lines. Raises what the
// template and the engine raise.

#include "report/PreparedReport.h"

class TDtmGnLibre;

namespace plat {
class TClientDataSet;
}

namespace rpt {

PreparedReport PrepararRptErrores(TDtmGnLibre& lib, plat::TClientDataSet& empresa);

// The grey of the odd lines.
inline constexpr Color kGrisLineaImpar = 0xE9E9E9;

}  // namespace rpt
