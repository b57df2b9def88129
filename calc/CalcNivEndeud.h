#pragma once
// The indebtedness level of one contract: its income and deductions over the
// concepts of the calculation-base prototype, the maximum that may be
// deducted, what is still available, and one detail row per concept that
// took part. The data module's generation and the server's report process
// both call this, so their rows agree.
//
// Pure: everything comes in through TEntradaNivEndeud, and the two
// re-queries of the original run (the calculation base, the concept
// parameters) are callbacks the caller answers. The calculation owns
// nothing it is given; the caller keeps the concept list alive during the
// call. A callback's exception ends the calculation and reaches the caller;
// `resultado` then holds what was done so far (the detail rows already
// made), as the detail dataset would.

#include "calc/IProgresoCalculo.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The maximum-indebtedness parameter of the contract's prototype group.
struct TParametroEndeud {
    double ValEnde = 0;   // value amount for a whole month
    std::string TipEnde;  // "P" percentage, "V" value, "A" both, "N"/blank none
    double PorEnde = 0;   // percentage, 0 to 100
};

// One concept of the prototype, in the prototype list's order.
struct TConceptoProto {
    int16_t CodConc = 0;
    std::string NomConc;
    std::string TipConc;  // "I" income, anything else counts as a deduction
};

// One concept of the calculation base the server returns.
struct TFilaCalBase {
    int16_t CodConc = 0;
    double CanReto = 0;
    double ValReto = 0;
    double BasReto = 0;
};

struct TBaseCalculo {
    int Resultado = 1;    // the server's returned number; 0 = failure
    std::string Mensaje;  // why, when it failed
    std::vector<TFilaCalBase> Filas;
};

// The contract row of the population. The calculation reads the keys and
// the record number; the rest goes to the result row (AgregarNivEndeud.h).
struct TContratoNivEndeud {
    double CodEmpl = 0;
    std::string NroCont;
    int RecNo = 0;
    std::string ApeEmpl;
    std::string NomEmpl;
    std::string NomCarg;
    std::string NomCcos;
    std::optional<plat::TDateTime> FecIngr;
};

struct TEntradaNivEndeud {
    TContratoNivEndeud Contrato;
    std::optional<TParametroEndeud> Parametro;  // empty: the group has no parameter row
    std::string ValDdly;                        // company's "validate after statutory deductions"
    double DoDigifPorEnde = 0;                  // percentage override; above 0 replaces PorEnde
    // The override's text when it is not a number: the rows whose maximum
    // it would have bounded say so in their observation.
    std::optional<std::string> DigifIlegible;
    std::span<const TConceptoProto> Conceptos;
    plat::TDateTime FecInic = 0;
    plat::TDateTime FecFina = 0;
    // Both callbacks must be set. The base is asked for once, and only when
    // the parameter's type calls for a calculation.
    std::function<TBaseCalculo()> PedirBase;
    // True when the concept is one of the company's statutory concepts
    // (the concept-parameter query returns a row for it).
    std::function<bool(int16_t codConc)> EsConceptoLey;
};

// The working figures of the contract, in extended precision. Percentages
// are on a 0 to 100 scale here; the result row stores fractions.
struct TCifrasNivEndeud {
    long double ValIngr = 0;    // income
    long double ValEgre = 0;    // all deductions
    long double ExEgrnley = 0;  // deductions that are not statutory ones
    long double ValEgro = 0;    // deductions counted for the maximum
    long double NivEnde = 0;    // deductions as a percentage of income
    long double ValMaxi = 0;
    long double PorMaxi = 0;
    long double ValDisp = 0;
    long double PorDisp = 0;
    long double ValDeli = 0;    // libranza deductions: always 0 here
    long double ValFijo = 0;    // the parameter's value, prorated for part of a month
};

// One row for the detail dataset.
struct TDetalleNivEndeud {
    double CodEmpl = 0;
    std::string NroCont;
    int16_t CodConc = 0;
    std::string NomConc;  // trimmed
    std::string TipConc;  // first character, upper case; " " when blank
    std::string EgrNley;  // "S": a deduction that is not a statutory one
    std::string DesLibr;  // always "N"
    double ValAcum = 0;   // the concept's value, sign kept
    double TexValo = 0;   // ValAcum for income, -ValAcum otherwise
};

struct TResultadoNivEndeud {
    std::string Tipo = "N";  // the parameter's type after trimming and upper-casing
    TCifrasNivEndeud Cifras;
    std::string ObsErva;
    // Libranza totals as the two templates show them: the detailed one's is
    // set by every calculation, the summary one's only once the concepts
    // have been walked (empty otherwise: keep the previous text).
    std::string ExValDesliText;
    std::optional<std::string> ExValDesliTextResumen;
    std::vector<TDetalleNivEndeud> Detalle;
};

// The digital flag whose value overrides the parameters' percentage.
inline constexpr const char* kBanderaPorEnde = "V0000116";

// The percentage override as the digital flag holds it: a number whose
// decimals follow a point or a comma, whatever the session's separator
// ("0" when the flag is absent). Anything else reads 0, so the parameter's
// own percentage applies, and is kept in Ilegible.
struct TPorcentajeDigif {
    double Valor = 0;
    std::optional<std::string> Ilegible;  // the trimmed text that is not a number
};
TPorcentajeDigif LeerPorcentajeDigif(std::string_view texto);

// Resets `resultado` and computes the contract. progreso may be null.
void CalcNivEndeud(const TEntradaNivEndeud& entrada, TResultadoNivEndeud& resultado,
                   IProgresoCalculo* progreso = nullptr);
