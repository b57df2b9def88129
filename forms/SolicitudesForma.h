#pragma once
// A lender's batch from the report form: asks for the request file (CSV
// or .xlsx), answers it for the form's period through the report's data
// run (LoteSolicitudes), shows the answers in a grid and, when the user
// asks, saves them as a workbook (RespuestasSolicitudes).
//
// Not owned: the connection; it outlives this. The answers dataset is
// this object's and keeps the last batch. Unreadable files, a table
// without the expected columns and a failed run raise plat::Exception with
// their Spanish message; cancelling a file dialog does nothing more.

#include "calc/NmQolbaDataRun.h"

#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"

#include <functional>
#include <string>

class QWidget;

namespace data {
class SDCOMConnection;
}

class SolicitudesForma {
public:
    explicit SolicitudesForma(data::SDCOMConnection& conexion);

    struct Periodo {
        plat::TDateTime inicio = 0;
        plat::TDateTime fin = 0;
        char tipo = 'N';
    };

    // The number of answers; 0 when the file dialog was cancelled.
    int Responder(const NmQolbaDataRun::Session& sesion, const Periodo& periodo, QWidget* sobre);

    plat::TClientDataSet& Respuestas() { return respuestas_; }

    // The request file; empty when cancelled. A dialog unless replaced.
    std::function<std::string(QWidget* sobre)> ElegirSolicitudes;
    // The workbook to save into; empty when cancelled. A dialog unless replaced.
    std::function<std::string(QWidget* sobre)> ElegirLibro;
    // Shows the answers; true when the user asks to save them. A dialog
    // with the grid unless replaced.
    std::function<bool(plat::TClientDataSet& respuestas, QWidget* sobre)> Mostrar;

private:
    bool mostrar(QWidget* sobre);

    data::SDCOMConnection& conexion_;
    plat::TClientDataSet respuestas_{"cdsSolicitudes"};
};
