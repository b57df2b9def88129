#pragma once
// The field layouts of the calculation data module's datasets: the result
// and detail datasets with their receiving copies, the calculation base,
// and the fields the module reads from each remote query. Each function
// adds persistent fields (and, where the layout has one, the index) to a
// closed dataset that has none of those fields yet; the caller owns the
// dataset and opens it (CreateDataSet for the in-memory ones). A name that
// is already there raises the dataset's EDatabaseError and leaves the
// fields added before it in place.
//
// Providers, statements and parameters belong to whoever opens the query;
// these functions set fields only.

#include "platform/EnumSet.h"
#include "platform/FieldType.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace plat {
class TClientDataSet;
}

namespace data {
class SClientDataSet;
}

namespace NmQolbaLayouts {

enum TMarcaCampo : uint8_t {
    mcRequerido,
    mcClave,      // part of the provider's key (pfInKey)
    mcCalculado,  // filled by the dataset's OnCalcFields
    mcOculto,     // not shown in grids
};
using TMarcasCampo = plat::EnumSet<TMarcaCampo>;

// One row of a layout table; the trailing columns may be left out.
struct TCampoDef {
    constexpr TCampoDef(std::string_view nombre, plat::TFieldType tipo, int tamano = 0,
                        std::string_view etiqueta = {}, TMarcasCampo marcas = {}, std::string_view formato = {})
        : Nombre(nombre), Tipo(tipo), Tamano(tamano), Etiqueta(etiqueta), Marcas(marcas), Formato(formato)
    {
    }

    std::string_view Nombre;
    plat::TFieldType Tipo;
    int Tamano;                // characters, strings only
    std::string_view Etiqueta;  // empty: the field name shows
    TMarcasCampo Marcas;
    std::string_view Formato;   // display format, empty for none
};

void DefinirCampos(plat::TClientDataSet& ds, std::span<const TCampoDef> campos);

// In-memory datasets.
void DefinirCdsQolbe(plat::TClientDataSet& ds);      // index COD_EMPL;NRO_CONT
void DefinirCdsDetProto(plat::TClientDataSet& ds);   // current index cdsDetProtoIndex2
void DefinirCdsQolbe1(plat::TClientDataSet& ds);     // cdsQolbe's fields, index COD_EMPL;NRO_CONT
void DefinirCdsDetProto1(plat::TClientDataSet& ds);  // cdsDetProto's fields, index COD_EMPL;NRO_CONT
void DefinirCdsCalBase(plat::TClientDataSet& ds);

// Remote queries.
void DefinirQryNmContr(plat::TClientDataSet& ds);
void DefinirQryGnDivip(plat::TClientDataSet& ds);
void DefinirQryNmEparc(plat::TClientDataSet& ds);
void DefinirQryGnEmpre(plat::TClientDataSet& ds);
void DefinirQryNmContrRpt(plat::TClientDataSet& ds);
void DefinirQryCountNmProto(plat::TClientDataSet& ds);
void DefinirQryGnWebse(plat::TClientDataSet& ds);
void DefinirQryDetProto(plat::TClientDataSet& ds);
void DefinirQryGprot(plat::TClientDataSet& ds);
void DefinirQryGnDigif(plat::TClientDataSet& ds);
void DefinirQryNmParco(plat::TClientDataSet& ds);

// The index of cdsDetProto that puts income rows before deductions.
inline constexpr std::string_view kCdsDetProtoIndex2 = "cdsDetProtoIndex2";

// The report form's company (CdsGnEmpre): name, NIT and the logo that
// heads the report pages; parameter PSM_COD_EMPR. Over the given dataset's
// own connection.
void DefinirCdsGnEmpre(data::SClientDataSet& ds);

// A population of its own, as QryNmContr reads it: its fields, provider and
// statement, followed by `criteria` (" AND ..."). Over the given dataset's
// own connection.
void DefinePopulation(data::SClientDataSet& ds, std::string_view criteria);

}  // namespace NmQolbaLayouts
