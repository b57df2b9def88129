// The data module's Excel listing: cdsQolbe through TscExcelExport.

#include "calc/TDtmNmQolba.h"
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
    for (int i = 0; i < cdsQolbe.FieldCount(); ++i)
        if (cdsQolbe.Fields(i).Visible)
            exportador.Campos.push_back(cdsQolbe.Fields(i).FieldName());
    exportador.ExportDataSet();
}
