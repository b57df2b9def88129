#pragma once
// A requested instalment against a contract's available amount, in whole
// cents held as integers: an amount read from text and the available
// amount of the report (printed in whole pesos, rounded half away from zero
// as its "%2.0m" prints it) compare exactly, so an instalment equal to the
// available amount fits and one peso more does not.

#include "platform/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace CuotaSolicitada {

struct Veredicto {
    bool cabe = false;
    int64_t diferencia = 0;  // cents left when it fits, missing when it does not
};

// "1500000", "1500000,5", "1500000.50": digits, then the session's decimal
// mark or the point and at most two decimals; blanks around skipped.
// Anything else, zero or a negative value raises plat::EConvertError
// "La cuota «...» no es un valor válido: ...".
int64_t LeerCentavos(std::string_view texto, const plat::FormatSettings& fs);

// The available amount as the reports print it, in cents.
int64_t CentavosDisponibles(long double disponible);

Veredicto Comparar(int64_t cuota, int64_t disponible);

// "1500000.50" (always the point): how the amount travels to the server.
std::string TextoCentavos(int64_t centavos);

}  // namespace CuotaSolicitada
