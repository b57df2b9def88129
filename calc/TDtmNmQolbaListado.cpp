// The data module's Excel listing: cdsQolbe through TscExcelExport.

#include "calc/TDtmNmQolba.h"

#include "calc/AgregarNivEndeud.h"
#include "calc/TscExcelExport.h"

void TDtmNmQolba::GenerarListadoExcel()
{
    // The whole result, whatever the grid was showing.
    cdsQolbe.SetFiltered(false);
    cdsQolbe.SetFilter("");
    cdsQolbe.First();

    TscExcelExport exportador;
    exportador.Dataset = &cdsQolbe;
    exportador.ExcelVisible = false;
    exportador.FileName = gStArchivoExcel;
    exportador.WorkSheetTitle = "Nivel Endeudamiento";
    exportador.ShowExcelAfterExport = gBoAbrirExcel;
    exportador.VentanaEspera = VentanaEspera;
    exportador.Abridor = AbridorArchivo;
    exportador.CampoMarcado = "VAL_DISP";  // no capacity left: the rows the picture counts so
    exportador.Calculadas["NIV_ENDE"] = {[this] { return NivelDelListado(); }, "##0.00%"};
    for (int i = 0; i < cdsQolbe.FieldCount(); ++i)
        if (cdsQolbe.Fields(i).Visible)
            exportador.Campos.push_back(cdsQolbe.Fields(i).FieldName());
    exportador.ExportDataSet();
}

// The column mixes fractions ("P", "A") with percentages (the others) as
// stored; the sheet shows them all as a share, like the two percentages.
double TDtmNmQolba::NivelDelListado()
{
    const plat::Variant clave(std::vector<plat::Variant>{cdsQolbe.FieldByName("COD_EMPL").AsVariant(),
                                                         cdsQolbe.FieldByName("NRO_CONT").AsVariant()});
    const plat::Variant tipo = QryNmContr.Active() ? QryNmContr.Lookup("COD_EMPL;NRO_CONT", clave, "TIP_ENDE")
                                                   : plat::Variant::Null();
    const std::string tipEnde = tipo.IsEmptyOrNull() ? std::string() : tipo.AsString();
    return NivelEnPorcentaje(cdsQolbe.FieldByName("NIV_ENDE").AsFloat(), tipEnde) / 100;
}
