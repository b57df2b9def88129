#pragma once
// Answers a lender's file of instalment requests on the report's own
// calculation: the requested employees' active contracts of the session's
// company become the population of a data run (NmQolbaDataRun, the
// server's report process), and each request is answered against the
// available amount of its contract's row (SolicitudesCuota). Both the
// batch command and the report form drive it.
//
// The connection (logged in) belongs to the caller and must outlive
// Responder. Failures raise plat::Exception with a Spanish message: an
// unreadable file, a table without the expected columns, and a data run
// with errors (answers that lack some contracts must not look complete).

#include "calc/FilaTexto.h"
#include "calc/NmQolbaDataRun.h"
#include "calc/SolicitudesCuota.h"

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <string>
#include <vector>

class LoteSolicitudes {
public:
    // The largest request file read: far beyond any lender's batch.
    static constexpr std::size_t kMaxBytesArchivo = 64u << 20;

    LoteSolicitudes(data::SDCOMConnection& conexion, NmQolbaDataRun::Session sesion);

    // The table of the file: a workbook when its name ends in .xlsx (any
    // case), otherwise CSV text.
    static std::vector<FilaTexto> LeerArchivo(const std::string& ruta);

    // tipo: 'N' or 'P' as in the report (the caller sends start 0 for 'P').
    std::vector<SolicitudesCuota::Respuesta> Responder(const std::vector<FilaTexto>& tabla,
                                                       const plat::FormatSettings& fs, plat::TDateTime inicio,
                                                       plat::TDateTime fin, char tipo);

    NmQolbaDataRun::IProgressObserver* Progreso = nullptr;

private:
    std::vector<SolicitudesCuota::Contrato> calcular(const std::vector<SolicitudesCuota::Solicitud>& solicitudes,
                                                     plat::TDateTime inicio, plat::TDateTime fin, char tipo);

    data::SDCOMConnection& conexion_;
    NmQolbaDataRun::Session sesion_;
};
