#pragma once
// The capacity certificate from the report form: asks for the requested
// instalment (empty: none), has the server compute and keep the
// certificate of the contract (CertificadoCapacidad) and shows the kept
// row's document in the preview.
//
// Not owned: the connection, the company dataset (letterhead and logo) and
// the parent; they outlive this. Refusals and bad instalments raise
// plat::Exception with their Spanish message; cancelling the question
// keeps nothing and shows nothing.

#include "calc/CertificadoCapacidad.h"
#include "report/PreparedReport.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace data {
class SClientDataSet;
class SDCOMConnection;
}  // namespace data

class CertificadoForma {
public:
    CertificadoForma(data::SDCOMConnection& conexion, data::SClientDataSet& empresa)
        : conexion_(conexion), empresa_(empresa)
    {
    }

    // The certificate's number once shown; nullopt when the question was cancelled.
    std::optional<int32_t> Expedir(CertificadoCapacidad::Solicitud solicitud, QWidget* sobre);

    // The instalment as typed; nullopt when cancelled. A dialog unless replaced.
    std::function<std::optional<std::string>(QWidget* sobre)> PedirCuota;
    // What shows the document; the preview unless replaced.
    std::function<void(rpt::PreparedReport, QWidget* sobre)> Mostrar;

private:
    data::SDCOMConnection& conexion_;
    data::SClientDataSet& empresa_;
};
