#pragma once
// The additional contract / employee filters and the status indicators that
// the dialog's second page edits, and the conditions they add to the
// sub-select of KqueryJoin. The button keeps one TFiltrosAdicionales between
// clicks and hands the dialog a copy.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

enum class TComparacionFiltro {
    Texto,  // UPPER (...) LIKE UPPER ('...')
    Valor,  // a number or an operator expression
    Fecha,  // a date, quoted, or an operator expression on dates
};

struct TFiltroAdicional {
    std::string_view Campo;    // the button's field name (FCodCarg ...)
    std::string_view Columna;  // COD_CARG ...
    std::string_view Tabla;    // NM_CONTR or BI_EMPLE
    std::string_view Etiqueta; // the dialog's label
    TComparacionFiltro Comparacion;
};

constexpr std::size_t kFiltrosContrato = 20;
constexpr std::size_t kFiltrosEmpleado = 8;
constexpr std::size_t kFiltrosAdicionales = kFiltrosContrato + kFiltrosEmpleado;

// The 28 filters in the dialog's order: the 20 contract ones, then the 8
// employee ones.
const std::array<TFiltroAdicional, kFiltrosAdicionales>& FiltrosAdicionales();

struct TFiltrosAdicionales {
    bool FBoFiltroAdicionalContr = false;
    bool FBoFiltroAdicionalEmple = false;
    std::string FStValorIndicador;  // any of A, I, P, J, B; at most 255 characters
    std::array<std::string, kFiltrosAdicionales> Valores;  // in FiltrosAdicionales() order

    // The value of a column ("COD_CCOS"); unknown columns raise plat::Exception.
    std::string& Valor(std::string_view columna);
    const std::string& Valor(std::string_view columna) const;

    bool HayValorContrato() const;   // some contract value is not blank
    bool HayValorEmpleado() const;   // some employee value is not blank
    bool HayIndicador() const;       // some of A, I, P, J, B chosen
};

// The status letters in the order A, I, P, J, B, each quoted: "'A','P'".
std::string ListaIndicadores(std::string_view letras);

// Appends " AND (<condition>)" for one filter value to `join`; a blank value
// adds nothing. Text columns are compared with LIKE on a quoted literal;
// dates are validated and quoted; other values must be numbers or operator
// expressions on the filter's own columns. Raises plat::EConvertError naming
// the filter when the value cannot be written safely.
void AgregarCondicion(std::string_view tabla, std::string& join, std::string_view columna, std::string_view valor);
