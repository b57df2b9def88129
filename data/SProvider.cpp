/*
 * Defines the audit hook as a no-op; both datasets stay untouched.
 */
#include "data/SProvider.h"

namespace data {

void SProvider::GenerarAuditoria(const void*, plat::TClientDataSet&, plat::TClientDataSet&, TUpdateKind) {}

}  // namespace data
