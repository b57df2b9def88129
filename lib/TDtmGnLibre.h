#pragma once
// The general library data module: one instance per loaded module.
//
// Its date, number and text helpers are the house rules of payroll
// arithmetic (a leap rule that accepts every fourth year, a 30/360 calendar,
// roundings the reports depend on) and must keep their exact behaviour,
// quirks included. They touch no database and no state but the stopwatch
// slots. Failures are plat exceptions with the messages callers show:
// plat::Exception for a bad unit or stopwatch action and a missing server
// date format, EConvertError from encoding an impossible date or time,
// EZeroDivide for a zero rounding multiple.

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class TTipoRedondeo {
    trNormal,     // half up
    trPorArriba,  // always up
    trPorAbajo,   // always down
};

using TArrayVar = std::array<plat::Variant, 2>;  // [0] left end, [1] right end
using TArrayPalabras = std::vector<std::string>;

class TDtmGnLibre {
public:
    TDtmGnLibre() = default;

    // ---- Dates (TDtmGnLibreFechas.cpp) -------------------------------------
    bool EsBisiesto(uint16_t Year) const;
    uint16_t Year(plat::TDateTime pTDFecha) const;
    uint16_t Month(plat::TDateTime pTDFecha) const;
    uint16_t Day(plat::TDateTime pTDFecha) const;
    plat::TDateTime EneroPrimero(plat::TDateTime pDTFecha) const;
    plat::TDateTime DiciembreUltimo(plat::TDateTime pDTFecha) const;
    plat::TDateTime PrimerDiaDelMes(plat::TDateTime pDTFecha) const;
    plat::TDateTime UltimoDiaDelMes(plat::TDateTime pDTFecha) const;
    plat::TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) const;

    // Units: 'A'/'Y' years, 'M' months, 'D' days, 'S' weeks (any case).
    plat::TDateTime SumaAFecha(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDFecha,
                               bool pBoAjusteUnDia) const;
    plat::TDateTime SumaAFechaComerc(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDFecha,
                                     bool pBoAjusteUnDia, char pChTipoCalen) const;
    // Units: 'H', 'M', 'S', 'L' (milliseconds); any other adds nothing.
    plat::TDateTime SumaATiempo(int16_t pSmCantidad, char pChUnidad, plat::TDateTime pTDTiempo) const;

    void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) const;
    void ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) const;

    // Calendar "A" actual, "C" commercial (30/360); any other gives 0.
    int16_t DiasEntre(plat::TDateTime pDTFechaIni, plat::TDateTime pDTFechaFin,
                      const std::string& pStTipoDeCalentario) const;
    int16_t DiasEntreConsol(plat::TDateTime pDTFechaIni, plat::TDateTime pDTFechaFin,
                            const std::string& pStTipoDeCalentario) const;

    // "<d>D:<h>H:<m>M:<s>S."
    std::string TimeEllapsed(plat::TDateTime pDtHorInic, plat::TDateTime pDtHorFina) const;

    // ---- Stopwatch -----------------------------------------------------------
    // 'I' starts slot pByCronometro and returns now; 'R' returns the time since.
    plat::TDateTime Cronometro(uint8_t pByCronometro, char pChAccion);
    void IniciarCronometro(uint8_t pByCronometro);
    plat::TDateTime GetTiempoCronometro(uint8_t pByCronometro);

    // ---- Rounding --------------------------------------------------------------
    long double RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez) const;
    long double RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                               TTipoRedondeo pTipoRedondeo) const;
    long double RedondearVenez(long double pExNumero) const;

    // ---- Formatting (session number and date settings) ---------------------
    long double FormatearFloat(const std::string& pStFormato, long double pExNumero) const;
    std::string FormatFloatDef(const std::string& Format, const plat::Variant& Value, long double Default) const;
    std::string FStFormatearFlotante(long double PExValFlot) const;
    std::string FormatearFecha(plat::TDateTime pTDFecha, const std::string& pStFormato) const;
    std::string FormatearNumero(long double pExNumero, const std::string& pStSeparador, int16_t pSmDecimales) const;

    // ---- Text ------------------------------------------------------------------
    // Lengths count characters. 'D'/'I': keep the first/last characters, pad in front/behind.
    std::string CorregirLongitud(int16_t pSmLongitud, const std::string& pStCadena, char pChTruncamiento,
                                 char pChRelleno, char pChJustificacion) const;
    // 'C' full name ("ENERO"), any other the short one ("ENE"); "" outside 1..12.
    std::string NombreMes(int16_t pSmMes, char pChTipo) const;
    TArrayPalabras SepararPalabras(const std::string& pStFrase) const;

    // ---- Validation --------------------------------------------------------------
    bool EsFecha(const plat::Variant& pVrFecha) const;
    bool EsNumero(const plat::Variant& pVrNumero) const;
    // (greater left end, smaller right end), or two Nulls when the ranges do not meet.
    TArrayVar IntersecRangNum(const plat::Variant& pVrRango1Izq, const plat::Variant& pVrRango1Der,
                              const plat::Variant& pVrRango2Izq, const plat::Variant& pVrRango2Der) const;

    // ---- Workstation settings (plat::TextosIniPath()) ------------------------
    std::string FechaServidor(plat::TDateTime pDTFecha) const;
    int16_t VersionMSSQL() const;

private:
    std::array<plat::TDateTime, 256> FCronometros{};
};
