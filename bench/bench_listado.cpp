// The spreadsheet listing of the result rows: a dataset shaped like
// cdsQolbe filled in memory (50,000 and 100,000 rows), exported with
// TscExcelExport, against bare libxlsxwriter writing the same cells with
// the same formats in constant-memory mode. Goal: within 1.3x, and the
// export's peak memory flat in the row count.
//
// Arguments: [rows ...] (default 50000 100000). Files go to a temporary
// folder, removed at the end.

#include "BenchClock.h"

#include "BenchMemory.h"

#include "calc/FormatosExcel.h"
#include "calc/NmQolbaLayouts.h"
#include "calc/TscExcelExport.h"

#include "platform/DateTime.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using bench::best;
using bench::seconds;



// Values depend only on the row number, so each run exports the same content and timings can be
// compared.
void Fill(plat::TClientDataSet& ds, int rows)
{
    // The fields must be defined before CreateDataSet builds the dataset from them.
    NmQolbaLayouts::DefinirCdsQolbe(ds);
    ds.CreateDataSet();
    const char* cargos[] = {"AUXILIAR ADMINISTRATIVO", "ANALISTA DE NÓMINA", "OPERARIO", "DIRECTOR COMERCIAL"};
    for (int i = 0; i < rows; ++i) {
        ds.Append();
        // Repeats every 97 rows, from 1,300,000 for row 0 up to 2,485,184.32 for row 96. The other
        // amounts are fractions of it, with the two deductions negative.
        const double ingreso = 1300000.0 + (i % 97) * 12345.67;
        ds.FieldByName("COD_EMPL").SetAsFloat(10000000.0 + i);
        ds.FieldByName("APE_EMPL").SetAsString("PÉREZ GÓMEZ");
        ds.FieldByName("NOM_EMPL").SetAsString("ANA MARÍA " + std::to_string(i % 1000));
        ds.FieldByName("NRO_CONT").SetAsString(std::to_string(1 + i % 3));
        ds.FieldByName("NOM_CARG").SetAsString(cargos[i % 4]);
        ds.FieldByName("NOM_CCOS").SetAsString("CENTRO DE COSTO " + std::to_string(i % 50));
        ds.FieldByName("VAL_INGR").SetAsFloat(ingreso);
        ds.FieldByName("VAL_EGRE").SetAsFloat(-ingreso * 0.3);
        ds.FieldByName("VAL_EGRO").SetAsFloat(-ingreso * 0.1);
        ds.FieldByName("VAL_MAXI").SetAsFloat(ingreso * 0.5);
        ds.FieldByName("POR_MAXI").SetAsFloat(0.5);
        ds.FieldByName("VAL_DISP").SetAsFloat(ingreso * 0.2);
        ds.FieldByName("POR_DISP").SetAsFloat(0.2);
        ds.FieldByName("NIV_ENDE").SetAsFloat(0.3);
        // Nine rows in ten leave this field unset, so the sheet also has cells without an
        // observation.
        if (i % 10 == 0)
            ds.FieldByName("OBS_ERVA").SetAsString("Sin conceptos de ingreso en el período");
        // Days stop at 28, so the date exists in whichever month comes up; the years run from 2010
        // to 2024.
        ds.FieldByName("FEC_INGR").SetAsDateTime(plat::EncodeDate(2010 + i % 15, 1 + i % 12, 1 + i % 28));
        ds.FieldByName("VAL_DELI").SetAsFloat(0);
        ds.Post();
    }
}

// In field order. Both writers take their columns from here, which keeps the comparison on the
// same cells.
std::vector<std::string> Visible(plat::TClientDataSet& ds)
{
    std::vector<std::string> names;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i).Visible)
            names.push_back(ds.Fields(i).FieldName());
    return names;
}

// Building the exporter and its column list is part of the measured time. Repeated runs write to
// the same path.
void Export(plat::TClientDataSet& ds, const std::string& path)
{
    TscExcelExport e;
    e.Dataset = &ds;
    e.Campos = Visible(ds);
    e.FileName = path;
    e.WorkSheetTitle = "Nivel Endeudamiento";
    e.ShowExcelAfterExport = false;
    e.ExportDataSet();
}

// The same cells from values already in memory: what writing them costs
// at the least.
struct Cells {
    // Texts and numbers are packed in separate vectors, so a cell's position depends on how many
    // columns of its kind precede it. With columns text, number, text, the second row has its
    // texts at 2 and 3, its number at 1 and its blank flags at 3 to 5.
    std::vector<std::string> titles;
    std::vector<std::string> formats;
    std::vector<int> widths;           // 0: default
    std::vector<char> text;            // per column
    std::vector<std::string> strings;  // row-major, text columns
    std::vector<double> numbers;       // row-major, other columns
    std::vector<char> blank;           // row-major, all columns
    int rows = 0;
};

Cells Collect(plat::TClientDataSet& ds)
{
    Cells c;
    std::vector<plat::TField*> fields;
    for (const std::string& name : Visible(ds)) {
        plat::TField& f = ds.FieldByName(name);
        fields.push_back(&f);
        c.titles.push_back(f.DisplayName());
        c.formats.push_back(FormatosExcel::FormatoColumna(f, plat::CurrentFormatSettings()));
        const int size = FormatosExcel::TamanoDatos(f);
        // Only sizes above 30 set a width: 12 gives 0 (the default width), 120 gives 120, and 300
        // is cut to 255, the widest column Excel accepts.
        c.widths.push_back(size > 30 ? std::min(size, 255) : 0);
        c.text.push_back(FormatosExcel::ClaseDe(f.DataType()) == FormatosExcel::TClase::Texto);
    }
    for (ds.First(); !ds.Eof(); ds.Next(), ++c.rows)
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A null sets its flag and still adds an entry to strings or numbers. Without that
            // entry the cells after it would be read from the wrong position in Bare.
            c.blank.push_back(fields[i]->IsNull());
            if (c.text[i])
                c.strings.push_back(plat::Trim(fields[i]->AsString()));
            else
                c.numbers.push_back(fields[i]->IsNull() ? 0 : fields[i]->AsFloat());
        }
    return c;
}

void Bare(const Cells& c, const std::string& path)
{
    lxw_workbook_options options{};
    // The library then keeps only the current row in memory and flushes it when a later one
    // starts, so cells must be written row by row, from top to bottom.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Nivel Endeudamiento");
    std::map<std::string, lxw_format*> byText;
    std::vector<lxw_format*> formats;
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
        const auto col = static_cast<lxw_col_t>(i);
        worksheet_write_string(sheet, 0, col, c.titles[i].c_str(), nullptr);
        lxw_format* f = nullptr;
        if (!c.formats[i].empty()) {
            // One format object per distinct text, shared by the columns that use it. Columns with
            // no format text pass null, which is the library's default format.
            auto [it, added] = byText.try_emplace(c.formats[i], nullptr);
            if (added) {
                it->second = workbook_add_format(book);
                format_set_num_format(it->second, c.formats[i].c_str());
            }
            f = it->second;
        }
        formats.push_back(f);
        if (c.widths[i] > 0)
            worksheet_set_column(sheet, col, col, c.widths[i], nullptr);
    }
    // cell advances on each cell, s only on text columns and n only on the others. This must
    // mirror the order in which Collect filled the vectors.
    std::size_t s = 0, n = 0, cell = 0;
    for (int r = 0; r < c.rows; ++r)
        for (std::size_t i = 0; i < c.titles.size(); ++i, ++cell) {
            // Sheet row 0 holds the titles, so data row 0 goes to sheet row 1.
            const auto row = static_cast<lxw_row_t>(r + 1);
            const auto col = static_cast<lxw_col_t>(i);
            if (c.text[i]) {
                // The cursor moves even if the cell turns out blank, because Collect stored an
                // entry for it.
                const std::string& v = c.strings[s++];
                if (c.blank[cell])
                    worksheet_write_blank(sheet, row, col, formats[i]);
                else
                    worksheet_write_string(sheet, row, col, v.c_str(), formats[i]);
            } else {
                const double v = c.numbers[n++];
                if (c.blank[cell])
                    worksheet_write_blank(sheet, row, col, formats[i]);
                else
                    worksheet_write_number(sheet, row, col, v, formats[i]);
            }
        }
    // Writes the file and frees the workbook together with its sheet and formats; none of those
    // pointers may be used afterwards.
    workbook_close(book);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {50000, 100000};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("varuno-bench-listado-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    try {
        for (const int rows : counts) {
            plat::TClientDataSet ds("cdsQolbe");
            Fill(ds, rows);
            const std::string ours = (folder / "listado.xlsx").string();
            const std::string bare = (folder / "bare.xlsx").string();

            // The peak is reset first, then the starting size is read, and the difference is what
            // the export added: 200 MiB before and a peak of 212.5 give +12.5. Memory is taken
            // from the first export only, before later ones can profit from heap it left behind.
            benchmem::ResetPeak();
            const double before = benchmem::CurrentMiB();
            const double first = seconds([&] { Export(ds, ours); });
            const double peak = std::max(0.0, benchmem::PeakMiB() - before);
            // With the first run included, the time is the best of three, the same as for the bare
            // writer.
            const double exported = std::min(first, best(2, [&] { Export(ds, ours); }));

            // Collected before the second baseline is read, so the cells' own memory is not
            // charged to the bare writer.
            const Cells cells = Collect(ds);
            benchmem::ResetPeak();
            const double bareBefore = benchmem::CurrentMiB();
            const double bareFirst = seconds([&] { Bare(cells, bare); });
            const double barePeak = std::max(0.0, benchmem::PeakMiB() - bareBefore);
            const double bareTime = std::min(bareFirst, best(2, [&] { Bare(cells, bare); }));

            // The goal is printed, not enforced: the exit code only tells whether something threw.
            // The file sizes are those of the last run of each writer.
            std::printf("%7d rows x %zu columns: TscExcelExport %.3f s (peak +%.1f MiB, %.1f MiB file), "
                        "bare libxlsxwriter %.3f s (peak +%.1f MiB, %.1f MiB file): %.2fx (goal <= 1.3x)\n",
                        rows, cells.titles.size(), exported, peak,
                        static_cast<double>(std::filesystem::file_size(ours)) / 1048576.0, bareTime, barePeak,
                        static_cast<double>(std::filesystem::file_size(bare)) / 1048576.0, exported / bareTime);
        }
    } catch (const std::exception& e) {
        // The folder is removed on this path too, since the return skips the removal below.
        std::fprintf(stderr, "bench_listado: %s\n", e.what());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
