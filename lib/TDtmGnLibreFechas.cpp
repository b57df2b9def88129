// TDtmGnLibre: dates, day counts and times.

#include "lib/TDtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <cmath>

namespace {

constexpr const char* kUnidadInvalida = "Unidad de Tiempo inválida para la función SumaAFecha";

constexpr int64_t kMsPorHora = 3600000;
constexpr int64_t kMsPorMinuto = 60000;
constexpr int64_t kMsPorSegundo = 1000;

// Converts just the ASCII letters, so unit codes work in either case regardless of locale.
char mayuscula(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The month's last day under the module's own leap rule (February only).
uint16_t finDeFebrero(const TDtmGnLibre& lib, uint16_t year)
{
    return lib.EsBisiesto(year) ? 29 : 28;
}

// 30/360 count of the decoded ends, in the 16-bit arithmetic of the original.
int16_t cuentaComercial(const plat::DateParts& ini, const plat::DateParts& fin, int extra)
{
    // Plain 30/360 arithmetic: 15 March 2024 to 20 May 2025 with extra 1 is 360 + 60 + 5 + 1 =
    // 426. The 16-bit result holds up to 32767 days, about 91 such years.
    const int days = (fin.year - ini.year) * 360 + (fin.month - ini.month) * 30 + (fin.day - ini.day) + extra;
    return static_cast<int16_t>(days);
}

// The start is the last day of its February and the end the day before the
// last of its February (the real calendar decides which day is last).
bool esCasoFebrero(const plat::DateParts& ini, const plat::DateParts& fin)
{
    return ini.month == 2 && fin.month == 2 && ini.day == plat::DaysInMonth(ini.year, 2) &&
           fin.day + 1 == plat::DaysInMonth(fin.year, 2);
}

// The two variants differ just in the February case below. Elsewhere both turn a starting 31 into
// 30 and leave a February start as it is.
enum class Variante { General, Consolidado };

int16_t diasComerciales(const TDtmGnLibre& lib, plat::TDateTime inicio, plat::TDateTime fin, Variante variante)
{
    plat::DateParts a = plat::DecodeDate(inicio);
    plat::DateParts b = plat::DecodeDate(fin);
    const bool consolidado = variante == Variante::Consolidado;
    if (esCasoFebrero(a, b)) {
        // The end moves to the last day of February and then becomes 30, which already counts it,
        // so no extra day is added. From 28 February 2023 to 28 February 2024, General counts 30
        // to 30, giving 360; Consolidado keeps the start at 28 and gives 362.
        b.day += 1;
        if (consolidado)
            lib.ValidarLimFecCalComInic(a.year, a.month, a.day);
        else
            lib.ValidarLimFecCalCom(a.year, a.month, a.day);
        lib.ValidarLimFecCalCom(b.year, b.month, b.day);
        return cuentaComercial(a, b, 0);
    }
    if (consolidado)
        lib.ValidarLimFecCalComInic(a.year, a.month, a.day);
    else if (a.month != 2)
        lib.ValidarLimFecCalCom(a.year, a.month, a.day);
    lib.ValidarLimFecCalCom(b.year, b.month, b.day);
    // The extra 1 counts both ends: 1 to 31 January becomes 1 to 30, which gives 29 + 1 = 30 days.
    return cuentaComercial(a, b, 1);
}

}  // namespace

// Through finDeFebrero this rule sets the month end in EncodeDateC and ValidarLimFecCalCom, while
// esCasoFebrero asks the platform's calendar.
bool TDtmGnLibre::EsBisiesto(uint16_t Year) const
{
    // Century years are not excepted: 1900 and 2100 count as leap years.
    return Year % 4 == 0;
}

uint16_t TDtmGnLibre::Year(plat::TDateTime pTDFecha) const
{
    return plat::DecodeDate(pTDFecha).year;
}

uint16_t TDtmGnLibre::Month(plat::TDateTime pTDFecha) const
{
    return plat::DecodeDate(pTDFecha).month;
}

uint16_t TDtmGnLibre::Day(plat::TDateTime pTDFecha) const
{
    return plat::DecodeDate(pTDFecha).day;
}

plat::TDateTime TDtmGnLibre::EneroPrimero(plat::TDateTime pDTFecha) const
{
    return plat::EncodeDate(Year(pDTFecha), 1, 1);
}

plat::TDateTime TDtmGnLibre::DiciembreUltimo(plat::TDateTime pDTFecha) const
{
    return plat::EncodeDate(Year(pDTFecha), 12, 31);
}

plat::TDateTime TDtmGnLibre::PrimerDiaDelMes(plat::TDateTime pDTFecha) const
{
    const plat::DateParts d = plat::DecodeDate(pDTFecha);
    return plat::EncodeDate(d.year, d.month, 1);
}

plat::TDateTime TDtmGnLibre::UltimoDiaDelMes(plat::TDateTime pDTFecha) const
{
    // Goes to the first of the next month and steps back a day, so no table of month lengths is
    // needed. December becomes month 13, which EncodeDateC carries into January.
    return SumaAFecha(1, 'm', PrimerDiaDelMes(pDTFecha), false) - 1;
}

plat::TDateTime TDtmGnLibre::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) const
{
    // Month 0 belongs to the previous December, so it moves backwards like the negative ones.
    // Month 14 of 2023 becomes February 2024, month 0 of 2024 becomes December 2023 and month -3
    // of 2024 becomes September 2023.
    const int16_t sentido = pSmMes == 0 ? -1 : (pSmMes > 0 ? 1 : -1);
    while (pSmMes < 1 || pSmMes > 12) {
        pSmMes = static_cast<int16_t>(pSmMes - 12 * sentido);
        pSmAno = static_cast<int16_t>(pSmAno + sentido);
    }
    // The year must be settled before this point, since it decides between 28 and 29. Days just
    // past the month's end are pulled back to it; others, such as 0 or 32, go on to EncodeDate
    // unchanged.
    if (pSmMes == 2 && pSmDia >= 29 && pSmDia <= 31)
        pSmDia = static_cast<int16_t>(finDeFebrero(*this, static_cast<uint16_t>(pSmAno)));
    else if ((pSmMes == 4 || pSmMes == 6 || pSmMes == 9 || pSmMes == 11) && pSmDia == 31)
        pSmDia = 30;
    // The module's leap rule lets February 29 of 2100 through; encoding refuses it.
    return plat::EncodeDate(pSmAno, pSmMes, pSmDia);
}

plat::TDateTime TDtmGnLibre::SumaAFecha(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDFecha,
                                        bool pBoAjusteUnDia) const
{
    // The extra day is added before the date is split, so it can change the month that the sum
    // starts from.
    if (pBoAjusteUnDia)
        pTDFecha += 1;
    const plat::DateParts d = plat::DecodeDate(pTDFecha);
    switch (mayuscula(pChUnidad)) {
    case 'A':
    case 'Y':
        // Adding years or months rebuilds the date from its parts, which drops any time of day,
        // and trims the day to the new month: 31 January plus one month is 28 or 29 February. The
        // day and week units keep the time.
        return EncodeDateC(static_cast<int16_t>(d.year + pSmCantidad), static_cast<int16_t>(d.month),
                           static_cast<int16_t>(d.day));
    case 'M':
        return EncodeDateC(static_cast<int16_t>(d.year), static_cast<int16_t>(d.month + pSmCantidad),
                           static_cast<int16_t>(d.day));
    case 'D':
        return pTDFecha + pSmCantidad;
    case 'S':
        return pTDFecha + 7 * pSmCantidad;
    default:
        throw plat::Exception(kUnidadInvalida);
    }
}

plat::TDateTime TDtmGnLibre::SumaAFechaComerc(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDFecha,
                                              bool pBoAjusteUnDia, char pChTipoCalen) const
{
    // The unit is accepted in either case, but the calendar type must be a capital C.
    if (mayuscula(pChUnidad) != 'D' || pChTipoCalen != 'C')
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
    // Every 31st walked over costs one more day; the added days are not walked again.
    const plat::TDateTime inicio = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
    const plat::TDateTime resultado = inicio + pSmCantidad;
    int dias31 = 0;
    // Both ends are included. From 30 January, 5 days reach 4 February; the walk meets 31 January,
    // so the result is 5 February. With a negative quantity the loop does not run and no
    // correction is made.
    for (plat::TDateTime dia = inicio; dia <= resultado; dia += 1)
        if (Day(dia) == 31)
            ++dias31;
    return resultado + dias31;
}

plat::TDateTime TDtmGnLibre::SumaATiempo(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDTiempo) const
{
    plat::TimeParts t = plat::DecodeTime(pTDTiempo);
    // 16-bit unsigned parts as in the original: going below zero wraps
    // around and ends in the invalid-time error.
    auto sumar = [pSmCantidad](uint16_t& parte) { parte = static_cast<uint16_t>(parte + pSmCantidad); };
    switch (mayuscula(pChUnidad)) {
    case 'H':
        sumar(t.hour);
        break;
    case 'M':
        sumar(t.minute);
        break;
    case 'S':
        sumar(t.second);
        break;
    case 'L':
        sumar(t.msec);
        break;
    default:
        break;
    }
    // Carries run from the smallest part upwards, because each step can overflow the next: 10:50
    // plus 20 minutes is minute 70, then 11:10. Hours are not carried into days. An unknown unit
    // adds nothing.
    t.second = static_cast<uint16_t>(t.second + t.msec / 1000);
    t.msec = static_cast<uint16_t>(t.msec % 1000);
    t.minute = static_cast<uint16_t>(t.minute + t.second / 60);
    t.second = static_cast<uint16_t>(t.second % 60);
    t.hour = static_cast<uint16_t>(t.hour + t.minute / 60);
    t.minute = static_cast<uint16_t>(t.minute % 60);
    return plat::EncodeTime(t.hour, t.minute, t.second, t.msec);
}

void TDtmGnLibre::ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) const
{
    // In months other than February a 31 becomes 30 and a 30 stays. In February the last day
    // becomes 30: the 28th in 2023, but just the 29th in 2024.
    const uint16_t ultimo = pWoMonth == 2 ? finDeFebrero(*this, pWoYear) : 31;
    if (pWoDay == ultimo)
        pWoDay = 30;
}

// Used for the start date in the Consolidado variant: it leaves the end of February alone, unlike
// ValidarLimFecCalCom.
void TDtmGnLibre::ValidarLimFecCalComInic(uint16_t& /*pWoYear*/, uint16_t& /*pWoMonth*/, uint16_t& pWoDay) const
{
    if (pWoDay == 31)
        pWoDay = 30;
}

int16_t TDtmGnLibre::DiasEntre(plat::TDateTime pDTFechaIni, plat::TDateTime pDTFechaFin,
                               const std::string& pStTipoDeCalentario) const
{
    // Just the first character counts, and it must be a capital. Empty or unknown types return 0,
    // not an error.
    switch (pStTipoDeCalentario.empty() ? '\0' : pStTipoDeCalentario[0]) {
    case 'A':
        // Both ends count and the order of the dates does not matter: the 1st to the 10th gives 10
        // either way.
        return static_cast<int16_t>(plat::Trunc(std::abs(pDTFechaFin - pDTFechaIni)) + 1);
    case 'C':
        return diasComerciales(*this, pDTFechaIni, pDTFechaFin, Variante::General);
    default:
        return 0;
    }
}

int16_t TDtmGnLibre::DiasEntreConsol(plat::TDateTime pDTFechaIni, plat::TDateTime pDTFechaFin,
                                     const std::string& pStTipoDeCalentario) const
{
    switch (pStTipoDeCalentario.empty() ? '\0' : pStTipoDeCalentario[0]) {
    case 'A':
        // Here the sign is kept: from the 10th back to the 1st gives -9 + 1 = -8, where DiasEntre
        // returns 10.
        return static_cast<int16_t>(plat::Trunc(pDTFechaFin - pDTFechaIni + 1));
    case 'C':
        return diasComerciales(*this, pDTFechaIni, pDTFechaFin, Variante::Consolidado);
    default:
        return 0;
    }
}

std::string TDtmGnLibre::TimeEllapsed(plat::TDateTime pDtHorInic, plat::TDateTime pDtHorFina) const
{
    // Each unit is taken out of what the larger ones left, and leftover milliseconds are dropped.
    // A difference of 1.5 days reads "1D:12H:0M:0S.", without zero padding. If the end precedes
    // the start, the nonzero parts come out negative.
    int64_t ms = plat::Trunc((pDtHorFina - pDtHorInic) * static_cast<double>(plat::MSecsPerDay));
    const int64_t dias = ms / plat::MSecsPerDay;
    ms -= dias * plat::MSecsPerDay;
    const int64_t horas = ms / kMsPorHora;
    ms -= horas * kMsPorHora;
    const int64_t minutos = ms / kMsPorMinuto;
    ms -= minutos * kMsPorMinuto;
    const int64_t segundos = ms / kMsPorSegundo;
    return std::to_string(dias) + "D:" + std::to_string(horas) + "H:" + std::to_string(minutos) + "M:" +
           std::to_string(segundos) + "S.";
}
