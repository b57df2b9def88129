#pragma once
// The answers to a lender's batch as a dataset, one row per request in
// file order, for the form's grid and for the answer workbook: line,
// identification, employee, contract, lender, months, available before,
// instalment, "Aprobada" / "Rechazada", reason, available after. Amounts
// are pesos with their cents; an answer without a contract leaves them
// blank.
//
// The caller owns the dataset. Guardar writes the workbook through
// TscExcelExport: beside the target first, renamed over it only when
// complete; failures raise its plat::Exception.

#include "calc/SolicitudesCuota.h"

#include <string>
#include <vector>

namespace plat {
class TClientDataSet;
}

class RespuestasSolicitudes {
public:
    static constexpr const char* kAprobada = "Aprobada";
    static constexpr const char* kRechazada = "Rechazada";

    // Adds the fields to a closed dataset that has none.
    static void Definir(plat::TClientDataSet& ds);

    // Creates the dataset anew with one row per answer.
    static void Llenar(plat::TClientDataSet& ds, const std::vector<SolicitudesCuota::Respuesta>& respuestas);

    static void Guardar(plat::TClientDataSet& ds, const std::string& archivo);
};
