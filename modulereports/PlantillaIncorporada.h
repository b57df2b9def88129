#pragma once

// The report templates compiled into the library from modulereports/templates/
// (frxRNmQolba, frxRNmQolbe, frxRNmCerti, RptErrores), so a run needs no installed
// files. A designer may point VARUNO_TEMPLATE_DIR at a folder holding
// files of the same names (<name>.json): a file there wins over the
// compiled text. An unknown name, or a file there that cannot be read,
// raises plat::Exception; a bad template raises what ReportTemplate raises.

#include "report/ReportTemplate.h"

#include <string>
#include <string_view>

namespace plat {
class TClientDataSet;
}

namespace rpt {

// The template's JSON text.
std::string PlantillaIncorporada(const std::string& nombre);

// The template, parsed.
ReportTemplate CargarPlantilla(const std::string& nombre);

// Drops the pictures that read a field the dataset bound as `nombre` lacks
// (a company row without its logo column prints no logo).
void QuitarImagenesSinCampo(ReportTemplate& t, std::string_view nombre, const plat::TClientDataSet& ds);

// The text compiled in, empty when there is none (generated at configure time).
std::string_view TextoCompilado(std::string_view nombre);

}  // namespace rpt
