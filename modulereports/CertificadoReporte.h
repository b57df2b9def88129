#pragma once

// The capacity certificate (template frxRNmCerti, one page): the company's
// letterhead from "QryGnEmpre" (the company dataset with BMP_REPO; without
// that field, no logo) and what the kept certificate row says, read from
// "CdsNmCerti" (CertificadoCapacidad::Leer). Raises what the engine and
// the template raise.

#include "report/PreparedReport.h"

#include <string>

namespace plat {
class TClientDataSet;
}

namespace rpt {

PreparedReport PrepararCertificado(plat::TClientDataSet& certificado, plat::TClientDataSet& empresa);

// The same into a PDF that appears under `path` only when complete.
void EscribirCertificadoPdf(plat::TClientDataSet& certificado, plat::TClientDataSet& empresa, const std::string& path);

}  // namespace rpt
