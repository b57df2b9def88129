// The report's data run on a seeded company (20,000 contracts, 6 months of
// history, embedded SQLite), in the same run:
//  - three references, each by the sqlite3 command line: the floor (all of
//    NM_ACUMU read once; goal: the whole data run with 4 threads within 3x
//    of it), the one-month aggregate (June's regular payments summed by
//    contract and concept: no windows, no averaging, no join; easier than
//    the work) and the fair one, calculation-base.sql (the same sums over
//    each concept's own window, averaged, joined to the population);
//  - the whole data run (population, slices, threads, server computation,
//    packets, merge) with 1, 2, 4, 8 and 15 threads;
//  - the data module's own generation, one server call per contract.
//
// Arguments: [contracts] [contracts for the data module's generation, 0:
// all]. The temporary database is removed at the end. The 100,000 case and
// the client's peak memory are measured by bench/datarun-scale.sh.

#include "BenchServer.h"

#include "calc/NmQolbaDataRun.h"
#include "calc/NmQolbaLayouts.h"
#include "calc/TDtmNmQolba.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "lib/TDtmGnLibre.h"
#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using plat::Variant;

namespace {

using bench::best;
using bench::seconds;

const plat::TDateTime kStart = plat::EncodeDate(2026, 6, 1);
const plat::TDateTime kEnd = plat::EncodeDate(2026, 6, 30);

const char* kFloor = "SELECT SUM(CAN_ACUM), SUM(VAL_ACUM), SUM(BAS_ACUM), COUNT(*) FROM NM_ACUMU;";
const char* kOneMonth =
    "SELECT COD_EMPL, NRO_CONT, COD_CONC, SUM(CAN_ACUM), SUM(VAL_ACUM), SUM(BAS_ACUM) FROM NM_ACUMU "
    "WHERE COD_EMPR = 1 AND TIP_LIQU = 'N' AND FEC_ACUM BETWEEN '2026-06-01' AND '2026-06-30' "
    "GROUP BY COD_EMPL, NRO_CONT, COD_CONC;";

// Best of three runs of sqlite3 on the database; `input` is what follows
// its file name on the command line: a statement in double quotes or
// "< file".
double sqliteSeconds(const std::string& dbPath, const std::string& input)
{
    const std::string command = "sqlite3 -readonly '" + dbPath + "' " + input + " > /dev/null";
    return best(3, [&] {
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("sqlite3 failed: " + command);
    });
}

std::string quoted(const char* statement) { return std::string("\"") + statement + "\""; }

struct Fixture : bench::SeededServer {
    explicit Fixture(int contracts) : SeededServer(contracts, "varuno-bench-datarun") {}
};

struct RunFigures {
    double total = 0;
    double population = 0;
    std::size_t contracts = 0, rows = 0, detail = 0;
    bool errors = false;
};

// Population and data run, as the batch command does them.
RunFigures dataRun(Fixture& f, uint8_t threads)
{
    RunFigures r;
    data::SClientDataSet population("QryNmContr");
    plat::TClientDataSet qolbe("cdsQolbe"), detail("cdsDetProto");
    r.total = seconds([&] {
        r.population = seconds([&] {
            population.RemoteServer = f.connection.get();
            NmQolbaLayouts::DefinePopulation(population, " AND B.COD_EMPR = 1");
            population.Open();
        });
        NmQolbaLayouts::DefinirCdsQolbe(qolbe);
        NmQolbaLayouts::DefinirCdsDetProto(detail);
        NmQolbaDataRun run(*f.connection, f.RunSession(threads), population, {qolbe, detail});
        const NmQolbaDataRun::Outcome result = run.Run(kStart, kEnd, 'N');
        r.errors = result.WithErrors;
        if (result.WithErrors)
            std::printf("  run with errors: %s\n", result.Message.c_str());
    });
    r.contracts = population.StoredRowCount();
    r.rows = qolbe.StoredRowCount();
    r.detail = detail.StoredRowCount();
    return r;
}

// The data module's own generation over the first `limit` contracts (0: all).
RunFigures moduleGeneration(Fixture& f, int limit)
{
    RunFigures r;
    TDtmGnLibre library;
    TDtmNmQolba module{library};
    module.SetConnection(*f.connection);
    module.gSmCodEmpr = 1;
    module.gDtFecInic = kStart;
    module.gDtFecFina = kEnd;
    module.gStTipoReporte = "N";
    r.total = seconds([&] {
        r.population = seconds([&] {
            module.QryNmContr.SetCommandText(module.QryNmContr.CommandText() +
                                             "  AND B.COD_EMPR = 1\nORDER BY A.COD_EMPL, B.NRO_CONT\n" +
                                             (limit > 0 ? "LIMIT " + std::to_string(limit) + "\n" : ""));
            module.QryNmContr.Open();
            library.ReConsultar(module.QryGnDivip, {});
        });
        module.GenerarDatosReporte();
    });
    r.contracts = module.QryNmContr.StoredRowCount();
    r.rows = module.cdsQolbe.StoredRowCount();
    r.detail = module.cdsDetProto.StoredRowCount();
    return r;
}

void print(const char* name, const RunFigures& r)
{
    std::printf("%-34s %8.3f s (population %.3f s)  %zu contracts -> %zu rows, %zu detail rows%s\n", name, r.total,
                r.population, r.contracts, r.rows, r.detail, r.errors ? "  WITH ERRORS" : "");
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file
    const int contracts = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int moduleLimit = argc > 2 ? std::atoi(argv[2]) : 0;
    try {
        Fixture f(contracts);

        if (std::system("command -v sqlite3 > /dev/null") != 0) {
            std::printf("sqlite3 command line not found: no references\n");
            return 1;
        }
        const double floor = sqliteSeconds(f.dbPath, quoted(kFloor));
        const double oneMonth = sqliteSeconds(f.dbPath, quoted(kOneMonth));
        const double fair = sqliteSeconds(f.dbPath, std::string("< '") + VARUNO_BENCH_FAIR_SQL + "'");
        std::printf("%-34s %8.3f s (best of 3)\n", "floor (sqlite3, all of NM_ACUMU)", floor);
        std::printf("%-34s %8.3f s (best of 3)\n", "one-month aggregate (sqlite3)", oneMonth);
        std::printf("%-34s %8.3f s (best of 3)\n", "fair reference (sqlite3)", fair);

        std::vector<std::pair<int, RunFigures>> runs;
        for (const int threads : {4, 1, 2, 8, 15}) {
            const RunFigures r = dataRun(f, static_cast<uint8_t>(threads));
            const std::string name = "data run, " + std::to_string(threads) + " thread(s)";
            print(name.c_str(), r);
            runs.emplace_back(threads, r);
        }
        const RunFigures again = dataRun(f, 4);
        print("data run, 4 threads (again)", again);
        const double four = std::min(runs[0].second.total, again.total);

        const RunFigures module = moduleGeneration(f, moduleLimit);
        print("data module's own generation", module);

        std::printf("\ndata run (4 threads) / floor: %.2fx (goal <= 3x)\n", four / floor);
        std::printf("data run (4 threads) / one-month aggregate: %.2fx\n", four / oneMonth);
        std::printf("data run (4 threads) / fair reference: %.2fx\n", four / fair);
        const double one = runs[1].second.total;
        for (const auto& [threads, r] : runs)
            std::printf("%2d thread(s): %.2fx the floor, %.2fx faster than 1\n", threads, r.total / floor,
                        one / r.total);
        if (module.contracts > 0 && runs[0].second.contracts > 0) {
            const double perContractModule = module.total / static_cast<double>(module.contracts);
            const double perContractRun = four / static_cast<double>(runs[0].second.contracts);
            std::printf("per contract: data module %.3f ms, data run (4 threads) %.3f ms: %.1fx\n",
                        perContractModule * 1e3, perContractRun * 1e3, perContractModule / perContractRun);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_datarun: %s\n", e.what());
        return 1;
    }
    return 0;
}
