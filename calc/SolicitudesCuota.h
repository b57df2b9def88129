#pragma once
// A lender's batch of instalment requests, answered against the computed
// rows of the report: the file's table becomes one request per line, and
// every request one answer, "Aprobada" or "Rechazada" with its reason.
// Requests on the same contract take from its available amount in file
// order, so two that only fit one at a time are not both approved. Amounts
// are whole cents (CuotaSolicitada): an instalment equal to what is
// available fits.
//
// The table's first line names the columns (kColumnas, with or without
// accents, in any case; others are left alone). A table without the two
// required ones raises plat::EConvertError naming what is expected, and one
// with no line after the titles says so; every other fault is the reason
// of its own line's answer.

#include "calc/FilaTexto.h"

#include "platform/FormatSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SolicitudesCuota {
public:
    // The headings, as README shows them; the first and third are required.
    static constexpr const char* kColumnas[] = {"Identificacion", "Contrato", "Cuota", "Meses", "Entidad"};

    // One line of the file as read; Error says why it cannot be answered.
    struct Solicitud {
        int Linea = 0;
        std::string Identificacion, Contrato, Entidad;  // trimmed, as written
        int64_t Empleado = 0;
        int64_t Cuota = 0;  // cents
        int Meses = 0;      // 0: not given
        std::string Error;
    };

    // An active contract of a requested employee in the session's company.
    struct Contrato {
        int64_t Empleado = 0;
        std::string Numero;
        std::string Nombre;
        std::optional<int64_t> Disponible;  // cents as the reports print it; none: no computed row
        std::string Observacion;
    };

    struct Respuesta {
        int Linea = 0;
        std::string Identificacion, Nombre, Contrato, Entidad;
        int Meses = 0;
        std::optional<int64_t> Antes, Cuota, Despues;  // cents
        bool Aprobada = false;
        std::string Motivo;
    };

    static std::vector<Solicitud> Leer(const std::vector<FilaTexto>& tabla, const plat::FormatSettings& fs);

    static std::vector<Respuesta> Responder(const std::vector<Solicitud>& solicitudes,
                                            const std::vector<Contrato>& contratos, int empresa);

    // "$ 1.500.000" or "$ 1.500.000,50", as the reasons write amounts.
    static std::string Pesos(int64_t centavos);
};
