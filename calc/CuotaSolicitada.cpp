/*
 * Brings a typed instalment and a report's available amount to the same unit, whole cents in
 * int64, so that Comparar works on integers alone. LeerCentavos and CentavosDisponibles both
 * refuse amounts past kMaximoCentavos, which keeps the subtraction in Comparar far from overflow.
 * Refusals are raised as plat::EConvertError; TextoCentavos writes an amount back as text.
 */
#include "calc/CuotaSolicitada.h"

#include "platform/Exception.h"

#include <cmath>
#include <limits>

namespace CuotaSolicitada {

namespace {

// Beyond any payroll and far from int64's end.
constexpr int64_t kMaximoCentavos = 100'000'000'000'000;

[[noreturn]] void rechazar(std::string_view texto, const char* porque)
{
    throw plat::EConvertError("La cuota «" + std::string(texto) + "» no es un valor válido: " + porque);
}

bool esBlanco(char c) { return c == ' ' || c == '\t'; }
bool esDigito(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int64_t LeerCentavos(std::string_view texto, const plat::FormatSettings& fs)
{
    std::string_view t = texto;
    while (!t.empty() && esBlanco(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && esBlanco(t.back()))
        t.remove_suffix(1);
    const char* const forma = "escriba las cifras sin separador de miles y hasta dos decimales (1500000 o 1500000,50)";
    if (t.empty())
        rechazar(texto, forma);
    if (t.front() == '-')
        rechazar(texto, "debe ser mayor que cero");
    int64_t centavos = 0;
    std::size_t i = 0;
    for (; i < t.size() && esDigito(t[i]); ++i) {
        // A digit enters at the peso position: "15" gives 100, then 100 * 10 + 500 = 1500 cents.
        // The limit is tested after every digit, before the next multiplication could overflow.
        centavos = centavos * 10 + (t[i] - '0') * 100;
        if (centavos > kMaximoCentavos)
            rechazar(texto, "es demasiado grande");
    }
    if (i == 0)
        rechazar(texto, forma);
    if (i < t.size()) {
        if (t[i] != '.' && t[i] != fs.decimalSeparator)
            rechazar(texto, forma);
        const std::string_view decimales = t.substr(i + 1);
        if (decimales.empty() || decimales.size() > 2 || !esDigito(decimales[0]) ||
            (decimales.size() == 2 && !esDigito(decimales[1])))
            rechazar(texto, forma);
        // One decimal counts tens of cents: ",5" adds 50 and ",05" adds 5.
        centavos += (decimales[0] - '0') * 10 + (decimales.size() == 2 ? decimales[1] - '0' : 0);
    }
    if (centavos <= 0)
        rechazar(texto, "debe ser mayor que cero");
    return centavos;
}

int64_t CentavosDisponibles(long double disponible)
{
    // This must precede llroundl, whose result is unspecified for NaN, infinities and values
    // beyond its range.
    if (!std::isfinite(disponible) || std::fabs(disponible) * 100 > static_cast<long double>(kMaximoCentavos))
        throw plat::EConvertError("El valor disponible no es un número representable");
    // Rounds to whole pesos before scaling: 1234.5 becomes 1235 pesos, 123500 cents.
    return std::llroundl(disponible) * 100;
}

Veredicto Comparar(int64_t cuota, int64_t disponible)
{
    if (cuota <= disponible)
        return {true, disponible - cuota};
    return {false, cuota - disponible};
}

std::string TextoCentavos(int64_t centavos)
{
    const bool negativo = centavos < 0;
    // Subtracting as unsigned is defined even for the lowest int64, which has no positive
    // counterpart. -150 gives 150 and prints "-1.50".
    const uint64_t magnitud = negativo ? 0 - static_cast<uint64_t>(centavos) : static_cast<uint64_t>(centavos);
    std::string resto = std::to_string(magnitud % 100);
    if (resto.size() == 1)
        resto = "0" + resto;
    return (negativo ? "-" : "") + std::to_string(magnitud / 100) + "." + resto;
}

}  // namespace CuotaSolicitada
