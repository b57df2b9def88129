// Cost of moving the code detail to one contract: set the filter
// "((COD_EMPL = n) AND (NRO_CONT = 'x'))" and walk its rows, on a detail of
// 20,000 and of 2,000,000 rows (about 20 per contract). The report does this
// once per contract, so the cost must not grow with the detail's size.

#include "platform/TClientDataSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace plat;

namespace {

constexpr int kRowsPerContract = 20;

// One filled dataset with its timings. A null ds marks a cache entry that detailOf has not filled
// yet.
struct Detail {
    std::unique_ptr<TClientDataSet> ds;
    int contracts = 0;
    double loadSeconds = 0;
    double firstFilterSeconds = 0;  // builds the contract index
};

// Contract 25 gives "100025". Numbers would repeat after 900,000 contracts, far above the 100,000
// of the largest detail here.
std::string contractNumber(int i) { return std::to_string(100000 + i % 900000); }  // six characters
double employee(int i) { return 1000000.0 + i; }

std::unique_ptr<TClientDataSet> defineDetail()
{
    // The order of the fields is fixed by the loaders, which address them by position: 0 is
    // COD_EMPL, 8 is TEX_VALO. A field added in the middle shifts the calls in both detailOf and
    // BM_BulkLoad.
    auto ds = std::make_unique<TClientDataSet>("cdsDetProto");
    ds->AddField("COD_EMPL", ftFloat);
    ds->AddField("NRO_CONT", ftString, 12);
    ds->AddField("COD_CONC", ftSmallint);
    ds->AddField("NOM_CONC", ftString, 120);
    ds->AddField("TIP_CONC", ftString, 1);
    ds->AddField("EGR_NLEY", ftString, 1);
    ds->AddField("DES_LIBR", ftString, 1);
    ds->AddField("VAL_ACUM", ftFloat);
    ds->AddField("TEX_VALO", ftFloat).DisplayFormat = "##0.00";
    ds->IndexDefs().Add("cdsDetProtoIndex2", "TIP_CONC;COD_EMPL;NRO_CONT", {}, "TIP_CONC");
    // The same two fields, in the same order, as the filter's two conditions.
    ds->IndexDefs().Add("cdsDetProtoContrato", "COD_EMPL;NRO_CONT");
    ds->SetIndexName("cdsDetProtoIndex2");
    return ds;
}

std::string filterFor(int contract)
{
    // The cast to an integer keeps decimals out of the text. Contract 25 gives "((COD_EMPL =
    // 1000025) AND (NRO_CONT = '100025'))".
    return "((COD_EMPL = " + std::to_string(static_cast<long long>(employee(contract))) + ") AND (NRO_CONT = '" +
           contractNumber(contract) + "'))";
}

// grouped: each contract's rows arrive together (as the worker threads hand
// them back), contracts in random order; otherwise every row lands anywhere.
Detail& detailOf(int rows, bool grouped)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the cache keeps the 2,000,000 rows from being loaded again each time. References into
    // a std::map stay valid when other entries are added, so the returned one can be held.
    static std::map<std::pair<int, bool>, Detail> cache;
    Detail& d = cache[{rows, grouped}];
    if (d.ds)
        return d;
    d.ds = defineDetail();
    d.contracts = rows / kRowsPerContract;
    // A fixed seed gives the same rows in each run of the program, so figures can be compared.
    std::mt19937 random(7);
    const auto start = std::chrono::steady_clock::now();
    d.ds->BeginLoad();
    d.ds->LoadReserve(static_cast<std::size_t>(rows));
    char name[32];
    std::vector<int> order(static_cast<std::size_t>(d.contracts));
    for (int i = 0; i < d.contracts; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (int r = 0; r < rows; ++r) {
        // Grouped, rows 0 to 19 take order[0], rows 20 to 39 take order[1], and so on: exactly 20
        // per contract. Scattered, each row draws its contract, so 20 is only the average and a
        // contract may have fewer or more.
        const int contract = grouped ? order[static_cast<std::size_t>(r / kRowsPerContract)]
                                     : static_cast<int>(random() % static_cast<unsigned>(d.contracts));
        const int code = r % 500;
        std::snprintf(name, sizeof name, "Concepto de nomina %06d", code);
        d.ds->LoadAppendRow();
        d.ds->LoadSetFloat(0, employee(contract));
        d.ds->LoadSetString(1, contractNumber(contract));
        d.ds->LoadSetInteger(2, code);
        d.ds->LoadSetString(3, name);
        // Type and sign go together: code 3 is "I" with TEX_VALO 3001.5, code 4 is "E" with -4002.
        // VAL_ACUM stays positive in both.
        d.ds->LoadSetString(4, code % 3 ? "E" : "I");
        d.ds->LoadSetString(5, "N");
        d.ds->LoadSetString(6, "N");
        d.ds->LoadSetFloat(7, code * 1000.5);
        d.ds->LoadSetFloat(8, code % 3 ? -code * 1000.5 : code * 1000.5);
    }
    d.ds->EndLoad();
    const auto loaded = std::chrono::steady_clock::now();
    // Timed apart from the load, so the one-time cost of the first filter does not enter the cost
    // per change. Filtering stays on afterwards; the benchmark only replaces the text.
    d.ds->SetFilter(filterFor(0));
    d.ds->SetFiltered(true);
    const auto filtered = std::chrono::steady_clock::now();
    d.loadSeconds = std::chrono::duration<double>(loaded - start).count();
    d.firstFilterSeconds = std::chrono::duration<double>(filtered - loaded).count();
    return d;
}

struct Figures {
    double perChangeNs = 0;
    double rowsPerChange = 0;
    double bytesPerRow = 0;
    double loadSeconds = 0;
    double firstFilterSeconds = 0;
};
std::map<std::pair<int, bool>, Figures> figures;

void BM_FilterChangeAndWalk(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    // The argument says scattered while the keys of the cache and of figures say grouped, hence
    // the inversion.
    const bool grouped = state.range(1) == 0;
    // Filled before the timed loop starts, so loading is not measured.
    Detail& d = detailOf(rows, grouped);
    TClientDataSet& ds = *d.ds;
    // Looked up once, outside the loop, to keep the search by name out of the time per change.
    TField& name = ds.FieldByName("NOM_CONC");
    TField& value = ds.FieldByName("TEX_VALO");
    std::mt19937 random(11);
    long long visited = 0, changes = 0;
    double sum = 0;
    for (auto _ : state) {
        const int contract = static_cast<int>(random() % static_cast<unsigned>(d.contracts));
        ds.SetFilter(filterFor(contract));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            sum += value.AsFloat() + static_cast<double>(name.AsString().size());
            ++visited;
        }
        ++changes;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["rows_per_change"] = static_cast<double>(visited) / static_cast<double>(changes);
    state.counters["bytes_per_row"] = static_cast<double>(ds.MemoryUsage()) / rows;
    // A later call for the same case overwrites these fields, so the last one stays. The time per
    // change is not known here; Summary adds it to the same entry.
    Figures& f = figures[{rows, grouped}];
    f.rowsPerChange = static_cast<double>(visited) / static_cast<double>(changes);
    f.bytesPerRow = static_cast<double>(ds.MemoryUsage()) / rows;
    f.loadSeconds = d.loadSeconds;
    f.firstFilterSeconds = d.firstFilterSeconds;
}
BENCHMARK(BM_FilterChangeAndWalk)
    ->ArgNames({"rows", "scattered"})
    ->Args({20000, 0})
    ->Args({2000000, 0})
    ->Args({20000, 1})
    ->Args({2000000, 1})
    ->Unit(benchmark::kMicrosecond);

// The packet reader's side: appending rows value by value, without the
// first index build (no current index here).
void BM_BulkLoad(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto ds = defineDetail();
    ds->SetIndexName("");
    const std::string names[] = {"Concepto de nomina 000001", "Aporte salud empleado", "Sueldo basico mensual"};
    for (auto _ : state) {
        ds->BeginLoad();
        for (int r = 0; r < rows; ++r) {
            // Contracts are numbered in order and their text is a constant below, so neither
            // random draws nor number formatting enter the load time.
            const int contract = r / kRowsPerContract;
            ds->LoadAppendRow();
            ds->LoadSetFloat(0, employee(contract));
            ds->LoadSetString(1, "123456");
            ds->LoadSetInteger(2, r % 500);
            ds->LoadSetString(3, names[r % 3]);
            ds->LoadSetString(4, "I");
            ds->LoadSetString(5, "N");
            ds->LoadSetString(6, "N");
            ds->LoadSetFloat(7, r * 1000.5);
            ds->LoadSetFloat(8, r * 1000.5);
        }
        ds->EndLoad();
    }
    // The rate flag divides the rows by the elapsed seconds and the invert flag turns that into
    // seconds per row: 2,000,000 rows in 0.4 s are 5,000,000 per second, or 2e-7 s, shown as 200n.
    state.counters["ns_per_row"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BulkLoad)->Arg(2000000)->Unit(benchmark::kMillisecond);

// Records each run's time per iteration for the side-by-side summary.
class Summary : public benchmark::ConsoleReporter {
public:
    // Aggregates such as means and failed runs are left out of the summary but still reach the
    // console through the base class.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                run.benchmark_name().starts_with("BM_FilterChangeAndWalk"))
                figures[key(run)].perChangeNs = run.GetAdjustedRealTime() * 1000.0;  // run unit: us
        ConsoleReporter::ReportRuns(runs);
    }

private:
    // "BM_FilterChangeAndWalk/rows:20000/scattered:0"
    static std::pair<int, bool> key(const Run& run)
    {
        // Valid only for names that hold both labels, which the caller's prefix test ensures. The
        // example above gives {20000, true}: stoi stops at the slash, and a single character is
        // taken after "scattered:", so a suffix does no harm.
        const std::string name = run.benchmark_name();
        const std::size_t rows = name.find("rows:") + 5, scattered = name.find("scattered:") + 10;
        return {std::stoi(name.substr(rows)), name.substr(scattered, 1) == "0"};  // (rows, grouped)
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Summary reporter;
    // Fills figures through the benchmark function and the reporter; the tables below must come
    // after it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const bool scattered : {false, true}) {
        // A case excluded on the command line has no entry: the lookup creates one with zeros, and
        // the ratio below is guarded against dividing by it. A ratio near 1 means that the cost
        // per change does not depend on the size of the detail.
        const Figures& small = figures[{20000, !scattered}];
        const Figures& large = figures[{2000000, !scattered}];
        std::printf("\nfilter change + walk, rows %s   20,000 rows   2,000,000 rows   ratio\n",
                    scattered ? "scattered  " : "by contract");
        std::printf("  time per change (us)               %10.2f     %10.2f   %6.2f\n", small.perChangeNs / 1000,
                    large.perChangeNs / 1000, small.perChangeNs > 0 ? large.perChangeNs / small.perChangeNs : 0.0);
        std::printf("  rows walked per change             %10.1f     %10.1f\n", small.rowsPerChange,
                    large.rowsPerChange);
        std::printf("  bytes per row (rows, text, indexes)%10.1f     %10.1f\n", small.bytesPerRow, large.bytesPerRow);
        std::printf("  bulk load + first order (s)        %10.3f     %10.3f\n", small.loadSeconds, large.loadSeconds);
        std::printf("  first filter, builds its index (s) %10.3f     %10.3f\n", small.firstFilterSeconds,
                    large.firstFilterSeconds);
    }
    return 0;
}
