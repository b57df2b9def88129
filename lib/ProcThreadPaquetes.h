#pragma once
// Merging the packets that worker threads return into the result datasets.
//
// Packets travel as text: CargarPaqueteCds loads only a text that is an
// XML data packet and never reads, opens or deletes a file whatever the
// text names. A packet that does not load raises the reader's
// EDatabaseError and leaves the dataset empty and closed.

#include "platform/TClientDataSet.h"

#include <string>
#include <vector>

namespace lib {

// Only for a dataset without remote server or provider: recreates it empty
// (an empty text leaves it closed unless it has fields of its own); a
// trimmed text that starts with "<?xml" is loaded; any other raises
// EDatabaseError (a file name, too: it is never opened).
void CargarPaqueteCds(plat::TClientDataSet& Cds, const std::string& Source);

// Appends every source row to the destination; both keep their positions
// as a merge does here: the destination first, the source where it was.
void CopiarRegistros(plat::TClientDataSet& Destino, plat::TClientDataSet& Origen,
                     const std::vector<std::string>& Excluidos = {});
// The current source row into the destination's current row (or a new one);
// the caller posts.
void CopiarRegistro(plat::TClientDataSet& Destino, const plat::TClientDataSet& Origen,
                    const std::vector<std::string>& Excluidos);

// First character of the trimmed, upper-cased text; '\0' when empty.
char PrimerCaracter(const plat::TField& Field);

}  // namespace lib
