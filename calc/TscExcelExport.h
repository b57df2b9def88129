#pragma once
// Writes the rows of a dataset into an .xlsx workbook: one worksheet, the
// column titles in row 1, one row per record from row 2, each column with
// the number format of its field (FormatosExcel). Stands in for filling the
// spreadsheet application through automation; the workbook is written by
// libxlsxwriter in constant-memory mode, row after row.
//
// Not owned: the dataset, the wait window, the opener and the registry;
// each must outlive ExportDataSet. Null seams take their defaults: no wait
// window, the desktop's default program (AbridorXdgOpen), the user's hive.
//
// Failures: the preconditions raise plat::Exception with their message
// before anything is shown; everything later raises "Se produjo un error
// durante la exportación: " and the cause (EMaxColumnsReached keeps its
// class). The workbook is written beside its target and renamed over it at
// the end, so a failure leaves no file under the target name and nothing
// is opened. Whatever happens the wait window is closed and the dataset's
// controls and scroll handlers are given back.

#include <functional>
#include <map>
#include <string>
#include <vector>

class IAbridorArchivo;
class IVentanaEspera;

namespace plat {
class TClientDataSet;
class TRegistry;
}

class TscExcelExport {
public:
    struct TLimites {
        int MaxFilas;
        int MaxColumnas;
        int MaxLongitudTexto;  // kept for the record; cells hold what the file format allows
    };

    TscExcelExport() = default;
    TscExcelExport(const TscExcelExport&) = delete;
    TscExcelExport& operator=(const TscExcelExport&) = delete;

    // ---- Published properties ----------------------------------------------------
    plat::TClientDataSet* Dataset = nullptr;
    std::vector<std::string> Campos;  // field names in column order
    bool ExcelVisible = false;        // no application runs here: nothing to show while filling
    // Target workbook. Empty: a new workbook in CarpetaTemporal, always
    // opened, as the application was left showing an unsaved one.
    std::string FileName;
    std::string WorkSheetTitle;  // blank: "Varuno - " and the dataset's name
    bool ShowExcelAfterExport = true;
    // Columns whose numbers are computed per record instead of read, by
    // field name: the value of the current record and the column's number
    // format. The title, and a blank for a null field, stay the field's.
    struct TColumnaCalculada {
        std::function<double()> Valor;
        std::string Formato;
    };
    std::map<std::string, TColumnaCalculada> Calculadas;
    // Rows whose value of this field, to two decimals, is at or below zero
    // stand out through a conditional format; the cells keep their values
    // and formats. Empty, or a field without a column: no mark.
    std::string CampoMarcado;

    // ---- Seams (not owned) ------------------------------------------------------------
    IVentanaEspera* VentanaEspera = nullptr;
    IAbridorArchivo* Abridor = nullptr;
    plat::TRegistry* Registro = nullptr;
    std::string CarpetaTemporal;  // empty: plat::TempDir()

    void ExportDataSet();

    // What the last export detected and wrote ("" before one succeeds).
    int Version() const { return FVersion; }
    const TLimites& Limites() const { return FLimites; }
    const std::string& ArchivoGenerado() const { return FArchivoGenerado; }

    // The first of the keys \Software\Microsoft\Office\16.0\Excel ... 8.0
    // that exists gives 16 ... 8; none gives 99.
    static int DetectarVersion(const plat::TRegistry& registro);
    static TLimites LimitesDeVersion(int version);

private:
    struct TColumna;

    void comprobarPrecondiciones() const;
    std::string nombreHoja() const;
    std::vector<TColumna> planearColumnas() const;
    std::string reservarTemporal() const;
    std::string escribirLibro(IVentanaEspera& espera);

    int FVersion = 0;
    TLimites FLimites{};
    std::string FArchivoGenerado;
};
