/*
 * Turns the answers into rows of an in-memory dataset, and those rows into a workbook. The order
 * of kCampos sets the column order of both, since Guardar passes the field names on in dataset
 * order. Definir runs once, before the first Llenar; Llenar can then be repeated for each new
 * batch, and Guardar exports whatever rows the dataset holds at that moment.
 */
#include "calc/RespuestasSolicitudes.h"

#include "calc/NmQolbaLayouts.h"
#include "calc/TscExcelExport.h"

#include "platform/TClientDataSet.h"

#include <optional>

namespace {

using NmQolbaLayouts::TCampoDef;
using namespace plat;

constexpr std::string_view kValor = "#,##0.00";

constexpr TCampoDef kCampos[] = {
    {"LIN_SOLI", ftInteger, 0, "Línea"},
    {"IDE_SOLI", ftString, 40, "Identificación"},
    {"NOM_EMPL", ftString, 60, "Empleado"},
    {"NRO_CONT", ftString, 40, "Contrato"},
    {"NOM_ENTI", ftString, 120, "Entidad"},
    {"NRO_MESE", ftInteger, 0, "Meses"},
    {"VAL_ANTE", ftFloat, 0, "Disponible antes", {}, kValor},
    {"VAL_CUOT", ftFloat, 0, "Cuota", {}, kValor},
    {"RES_SOLI", ftString, 10, "Respuesta"},
    {"MOT_SOLI", ftString, 512, "Motivo"},
    {"VAL_DESP", ftFloat, 0, "Disponible después", {}, kValor},
};

// Cents become pesos here: 150050 is stored as 1500.5. A missing amount leaves the field of the
// new row null, so it shows blank, while an amount of 0 is written as a value.
void pesos(TField& campo, const std::optional<int64_t>& centavos)
{
    if (centavos)
        campo.SetAsFloat(static_cast<double>(*centavos) / 100);
}

}  // namespace

void RespuestasSolicitudes::Definir(TClientDataSet& ds)
{
    NmQolbaLayouts::DefinirCampos(ds, kCampos);
}

void RespuestasSolicitudes::Llenar(TClientDataSet& ds, const std::vector<SolicitudesCuota::Respuesta>& respuestas)
{
    // CreateDataSet needs a closed dataset. Closing drops the rows of the earlier batch but keeps
    // the persistent fields.
    if (ds.Active())
        ds.Close();
    ds.CreateDataSet();
    for (const SolicitudesCuota::Respuesta& r : respuestas) {
        ds.Append();
        ds.FieldByName("LIN_SOLI").SetAsInteger(r.Linea);
        ds.FieldByName("IDE_SOLI").SetAsString(r.Identificacion);
        ds.FieldByName("NOM_EMPL").SetAsString(r.Nombre);
        ds.FieldByName("NRO_CONT").SetAsString(r.Contrato);
        ds.FieldByName("NOM_ENTI").SetAsString(r.Entidad);
        // Zero stands for months not given, so the cell stays blank.
        if (r.Meses > 0)
            ds.FieldByName("NRO_MESE").SetAsInteger(r.Meses);
        pesos(ds.FieldByName("VAL_ANTE"), r.Antes);
        pesos(ds.FieldByName("VAL_CUOT"), r.Cuota);
        ds.FieldByName("RES_SOLI").SetAsString(r.Aprobada ? kAprobada : kRechazada);
        ds.FieldByName("MOT_SOLI").SetAsString(r.Motivo);
        pesos(ds.FieldByName("VAL_DESP"), r.Despues);
        ds.Post();
    }
    ds.First();
}

void RespuestasSolicitudes::Guardar(TClientDataSet& ds, const std::string& archivo)
{
    ds.First();
    TscExcelExport exportador;
    exportador.Dataset = &ds;
    exportador.FileName = archivo;
    exportador.WorkSheetTitle = "Respuestas";
    exportador.ShowExcelAfterExport = false;
    for (int i = 0; i < ds.FieldCount(); ++i)
        exportador.Campos.push_back(ds.Fields(i).FieldName());
    exportador.ExportDataSet();
}
