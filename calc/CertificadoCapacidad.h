#pragma once
// The client's side of a capacity certificate: asks the application server
// to compute and keep one (remote method GenerarCertificado) and reads a
// kept one back by its number (provider DtsPNmCerti, which shows only the
// session company's certificates). The form and the batch command print
// the row read back, so the paper says exactly what the database keeps.
//
// The connection must be logged in and outlive the calls. Refusals raise
// plat::Exception with the server's Spanish message.

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"

#include "platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace CertificadoCapacidad {

struct Solicitud {
    int64_t empleado = 0;
    std::string contrato;  // empty: the employee's only active contract
    plat::TDateTime inicio = 0;
    plat::TDateTime fin = 0;
    char tipo = 'N';
    std::optional<int64_t> cuota;  // cents (CuotaSolicitada)
};

// The new certificate's number.
int32_t Emitir(data::SDCOMConnection& conexion, const Solicitud& solicitud);

// Opens `certificado` (named "CdsNmCerti" for the template) on the kept
// row; raises "No existe el certificado N en la empresa de la sesión"
// when there is none the session may read.
void Leer(data::SDCOMConnection& conexion, int32_t numero, data::SClientDataSet& certificado);

// What the row certifies, one "Etiqueta: valor" line each, as
// `nmqolba verificar` prints it.
std::string Descripcion(plat::TClientDataSet& certificado);

// "Cuota mensual solicitada: $ 1.200.000"; empty without instalment.
std::string TextoCuota(plat::TClientDataSet& certificado);

// "El descuento solicitado cabe ..." with what is left, or "no cabe" with
// what is missing; empty for a certificate without instalment.
std::string TextoVeredicto(plat::TClientDataSet& certificado);

}  // namespace CertificadoCapacidad
