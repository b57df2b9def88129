// A lender's request file as it may come: any bytes, read as CSV (first
// byte even) or as a workbook (odd), either give lines or raise our
// Spanish error; the lines then always give one answer per request line,
// and an approved one never takes more than was available.

#include "FuzzInput.h"

#include "calc/LectorCsv.h"
#include "calc/LectorXlsx.h"
#include "calc/SolicitudesCuota.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool libro = in.Byte() % 2 == 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    std::vector<FilaTexto> tabla;
    try {
        tabla = libro ? LectorXlsx::Leer(bytes) : LectorCsv::Leer(bytes);
    } catch (const plat::EConvertError&) {
        return 0;
    }
    static const std::vector<SolicitudesCuota::Contrato> contratos = {
        {10, "A1", "ANA", 100'000'000, ""}, {20, "B1", "BETO", 5'000, ""}, {20, "B2", "BETO", 0, "Sin ingresos"}};
    try {
        const std::vector<SolicitudesCuota::Solicitud> s = SolicitudesCuota::Leer(tabla, plat::FormatSettings{});
        const std::vector<SolicitudesCuota::Respuesta> r = SolicitudesCuota::Responder(s, contratos, 1);
        if (r.size() != s.size() || s.size() >= tabla.size())
            std::abort();
        for (const SolicitudesCuota::Respuesta& x : r)
            if (x.Aprobada && (!x.Antes || !x.Despues || !x.Cuota || *x.Despues < 0 || *x.Antes - *x.Cuota != *x.Despues))
                std::abort();
    } catch (const plat::EConvertError&) {
    }
    return 0;
}
