// Data packet speed and memory on a packet shaped like the detail dataset
// (nine fields, 1,000,000 rows by default; the first argument changes it).
// Goals: loading within 3x of pugixml parsing the same text, and at most
// 200 bytes per row held by the loaded dataset beyond the text. Then a
// wide packet (4,096 fields whose 1,000-character names differ only at
// the end, one row) read as a dataset and as a delta, each well under a
// second.

#include "platform/DataPacket.h"
#include "platform/TClientDataSet.h"

#include <pugixml.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace plat;

namespace {

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three: the first run pays for page faults the others do not.
double bestOf3(const std::function<void()>& work)
{
    double best = seconds(work);
    for (int i = 0; i < 2; ++i)
        best = std::min(best, seconds(work));
    return best;
}

// Bytes that glibc's allocator has handed out and not had back. Freed memory it keeps for reuse is
// not counted, as it would be in the resident size.
std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// fillDetail addresses these fields by position, 0 to 8, so their order must match its calls.
void defineDetail(TClientDataSet& ds)
{
    TFieldDefs& d = ds.FieldDefs();
    d.Add("COD_EMPL", ftFloat);
    d.Add("NRO_CONT", ftString, 12);
    d.Add("COD_CONC", ftSmallint);
    d.Add("NOM_CONC", ftString, 120);
    d.Add("TIP_CONC", ftString, 1);
    d.Add("EGR_NLEY", ftString, 1);
    d.Add("DES_LIBR", ftString, 1);
    d.Add("VAL_ACUM", ftFloat);
    d.Add("TEX_VALO", ftFloat);
}

// Twelve rows per contract and a cycle of eight concepts. Row 25 has kind 1: employee 1002,
// contract "0000000002", concept code 107, "AUXILIO DE TRANSPORTE", type "I".
void fillDetail(TClientDataSet& ds, std::size_t rows)
{
    // The ampersand, the quotes and the Ñ are there on purpose for the text format: the first two
    // must be escaped in XML, so both parsers also have escapes to decode.
    static const char* const kConcepts[] = {"SALARIO BASICO", "AUXILIO DE TRANSPORTE", "HORAS EXTRAS DIURNAS",
                                            "APORTE SALUD EMPLEADO", "APORTE PENSION EMPLEADO",
                                            "PRESTAMO VIVIENDA & LIBRANZA", "EMBARGO JUDICIAL \"ALIMENTOS\"",
                                            "BONIFICACION POR DESEMPEÑO"};
    defineDetail(ds);
    ds.BeginLoad();
    char contract[24];
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t kind = i % 8;
        ds.LoadAppendRow();
        ds.LoadSetFloat(0, static_cast<double>(1000 + i / 12));
        std::snprintf(contract, sizeof contract, "%010zu", i / 12);
        ds.LoadSetString(1, contract);
        ds.LoadSetInteger(2, static_cast<int64_t>(100 + kind * 7));
        ds.LoadSetString(3, kConcepts[kind]);
        ds.LoadSetString(4, kind < 3 ? "I" : "D");
        ds.LoadSetString(5, kind == 3 || kind == 4 ? "S" : "N");
        ds.LoadSetString(6, "N");
        // Spreads the amounts between 0.5 and 50,000.49 without a random generator: row 1 gives
        // 79.69. The sequence repeats only after 5,000,000 rows.
        ds.LoadSetFloat(7, static_cast<double>((i * 7919) % 5000000) / 100.0 + 0.5);
        ds.LoadSetFloat(8, kind == 0 ? 0.0 : static_cast<double>(kind) * 1.25);
    }
    ds.EndLoad();
}

// The suffix runs from 1000 to 5095, always four digits, so each name has exactly 1,000
// characters. Names sharing 996 of them make any lookup that compares names one after another
// expensive. Each name appears twice, in the field list and in the row, which makes the text a
// little over 8 MB.
std::string widePacket()
{
    const std::string prefix(996, 'C');
    std::string fields, row = R"(<ROW RowState="4")";
    for (int i = 0; i < 4096; ++i) {
        const std::string name = prefix + std::to_string(1000 + i);
        fields += R"(<FIELD attrname=")" + name + R"(" fieldtype="i4"/>)";
        row += " " + name + "=\"" + std::to_string(i) + "\"";
    }
    return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           row + "/></ROWDATA></DATAPACKET>";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;

    std::string xml;
    double writeTime = 0;
    {
        // Confined to this block so that the source dataset is freed before the heap is read; only
        // the text in xml lives on.
        TClientDataSet source;
        fillDetail(source, rows);
        writeTime = bestOf3([&] { xml = SaveDataPacket(source); });
    }

    // Building and destroying the document both count, as they do for the dataset in the load
    // below. A failed parse aborts, since its time would be meaningless as a reference.
    const double pugiTime = bestOf3([&] {
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size()))
            std::abort();
    });

    double loadTime = bestOf3([&] {
        TClientDataSet ds;
        LoadDataPacket(ds, xml);
    });

    // Read while xml already exists and the datasets of the timed loads are gone, so the
    // difference covers only what the next load keeps.
    const std::size_t before = heapInUse();
    TClientDataSet loaded;
    // This dataset stays alive for the second heap reading. Its time also takes part, which makes
    // the load figure the best of four.
    loadTime = std::min(loadTime, seconds([&] { LoadDataPacket(loaded, xml); }));
    const std::size_t after = heapInUse();
    // A load that lost rows would look both fast and small, so it ends the program instead of
    // giving figures.
    if (loaded.RecordCount() != static_cast<int>(rows))
        std::abort();

    // For example, 150,000,000 bytes more in use after loading 1,000,000 rows are 150 bytes per
    // row.
    const double perRow = static_cast<double>(after - before) / static_cast<double>(rows);
    std::printf("rows                 %zu\n", rows);
    std::printf("packet size          %.1f MB (%.0f bytes per row)\n", static_cast<double>(xml.size()) / 1e6,
                static_cast<double>(xml.size()) / static_cast<double>(rows));
    std::printf("write                %.3f s\n", writeTime);
    std::printf("pugixml parse        %.3f s\n", pugiTime);
    std::printf("load                 %.3f s\n", loadTime);
    std::printf("load / pugixml       %.2f (goal <= 3)\n", loadTime / pugiTime);
    std::printf("memory per row       %.1f bytes (goal <= 200)\n", perRow);

    const std::string wide = widePacket();
    const double wideLoad = bestOf3([&] {
        TClientDataSet ds;
        LoadDataPacket(ds, wide);
    });
    // The same text is read as a delta; the result is discarded, so only the time matters.
    const double wideDelta = bestOf3([&] { ReadDeltaPacket(wide); });
    std::printf("wide packet          %.1f MB, 4096 fields\n", static_cast<double>(wide.size()) / 1e6);
    std::printf("wide load            %.3f s (goal < 1)\n", wideLoad);
    std::printf("wide delta           %.3f s (goal < 1)\n", wideDelta);
    // Exit code 0 needs all four goals met, so a script can use the program as a check. The write
    // time is printed but not judged.
    return loadTime <= 3 * pugiTime && perRow <= 200 && wideLoad < 1 && wideDelta < 1 ? 0 : 1;
}
