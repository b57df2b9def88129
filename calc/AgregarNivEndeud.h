#pragma once
// Copies one computed contract into the datasets the grid, the templates
// and the data packets show: the result row into a dataset laid out as
// cdsQolbe and the detail rows into one laid out as cdsDetProto
// (NmQolbaLayouts). A pending edit or insert of the target is cancelled
// first. A failing field or post raises the dataset's EDatabaseError with
// the row being written cancelled; rows posted before it stay.

#include "calc/CalcNivEndeud.h"

#include <string_view>

namespace plat {
class TClientDataSet;
}

// The result row: the contract's columns, the working figures as doubles,
// the two percentages as fractions (0.5 for 50 %, 0 unless above zero) and
// the observation cut to 512 characters. NIV_ENDE and its display format
// follow the parameter's type exactly as stored: "P" or "A" store the level
// as a fraction shown with "##0.00%", any other type the level unchanged
// shown with "##0.00;(##0.00)". The format belongs to the column, so the
// last row written decides it for all.
void AgregarResultadoQolbe(plat::TClientDataSet& cdsQolbe, const TEntradaNivEndeud& entrada,
                           const TResultadoNivEndeud& resultado);

// A stored NIV_ENDE read back as the percentage it is (8 for 8 %), by the
// parameter type the row was written with: what reports and listings show.
double NivelEnPorcentaje(double nivEnde, std::string_view tipEnde);

// The detail rows, in the calculation's order.
void AgregarDetalleProto(plat::TClientDataSet& cdsDetProto, const TResultadoNivEndeud& resultado);

// Both of the above: the details, then the result row.
void AgregarFilasNivEndeud(plat::TClientDataSet& cdsQolbe, plat::TClientDataSet& cdsDetProto,
                           const TEntradaNivEndeud& entrada, const TResultadoNivEndeud& resultado);
