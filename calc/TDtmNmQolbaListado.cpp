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

    TscExcelExport exporter;
    exporter.Dataset = &cdsQolbe;
    exporter.ExcelVisible = false;
    exporter.FileName = gStArchivoExcel;
    exporter.WorkSheetTitle = "Nivel Endeudamiento";
    exporter.ShowExcelAfterExport = gBoAbrirExcel;
    exporter.VentanaEspera = VentanaEspera;
    exporter.Abridor = AbridorArchivo;
    exporter.CampoMarcado = "VAL_DISP";  // no capacity left: the rows the picture counts so
    exporter.Calculadas["NIV_ENDE"] = {[this] { return listingLevel(); }, "##0.00%"};
    for (int i = 0; i < cdsQolbe.FieldCount(); ++i)
        if (cdsQolbe.Fields(i).Visible)
            exporter.Campos.push_back(cdsQolbe.Fields(i).FieldName());
    exporter.ExportDataSet();
}

// The column mixes fractions ("P", "A") with percentages (the others) as
// stored; the sheet shows them all as a share, like the two percentages.
double TDtmNmQolba::listingLevel()
{
    const plat::Variant key(std::vector<plat::Variant>{cdsQolbe.FieldByName("COD_EMPL").AsVariant(),
                                                       cdsQolbe.FieldByName("NRO_CONT").AsVariant()});
    const plat::Variant type = QryNmContr.Active() ? QryNmContr.Lookup("COD_EMPL;NRO_CONT", key, "TIP_ENDE")
                                                   : plat::Variant::Null();
    const std::string tipEnde = type.IsEmptyOrNull() ? std::string() : type.AsString();
    return NivelEnPorcentaje(cdsQolbe.FieldByName("NIV_ENDE").AsFloat(), tipEnde) / 100;
}
