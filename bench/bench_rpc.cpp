// One provider call answering a data packet of 20,000 rows (about 6 MB of
// text) through the in-process channel and over HTTP on loopback, in the
// same run. Goal: HTTP within 1.5x of in-process.
//
// Two cases: the provider builds its packet on every call, as a real one
// does from its query; and the packet is ready-made, which leaves the bare
// cost of each transport. The first argument changes the row count.

#include "data/HttpRpcChannel.h"
#include "server/rpc/HttpRpcServer.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/rpc/RpcDispatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using plat::Variant;

namespace {

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestOf(int runs, const std::function<void()>& work)
{
    double best = seconds(work);
    for (int i = 1; i < runs; ++i)
        best = std::min(best, seconds(work));
    return best;
}

// Rows shaped like the population's: keys, names, dates, amounts, flags.
std::string packet(std::size_t rows)
{
    std::string out = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                      "<FIELD attrname=\"COD_EMPL\" fieldtype=\"r8\"/>"
                      "<FIELD attrname=\"NRO_CONT\" fieldtype=\"string\" WIDTH=\"12\"/>"
                      "<FIELD attrname=\"NOM_EMPL\" fieldtype=\"string\" WIDTH=\"120\"/>"
                      "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    out.reserve(rows * 310);
    char row[400];
    for (std::size_t i = 0; i < rows; ++i) {
        const int n = std::snprintf(
            row, sizeof row,
            "<ROW COD_EMPR=\"1\" COD_EMPL=\"%zu\" NRO_CONT=\"%zu\" NOM_EMPL=\"GÓMEZ PEÑA ANA MARÍA %zu\" "
            "FEC_INGR=\"20%02zu%02zu%02zu\" COD_CCOS=\"%zu\" VAL_SALA=\"%zu.%02zu\" IND_ACTI=\"S\" "
            "NOM_CARG=\"AUXILIAR ADMINISTRATIVO &amp; CONTABLE\" COD_GPRO=\"%zu\" POR_ENDE=\"%zu.5\" "
            "OBS_ENDE=\"Sin novedad en el periodo\" COD_DIVI=\"11001\" TIP_CONT=\"I\"/>",
            100000 + i, i % 3 + 1, i, i % 25, i % 12 + 1, i % 28 + 1, i % 40, 1000000 + i * 37, i % 100, i % 9,
            i % 50);
        out.append(row, static_cast<std::size_t>(n));
    }
    out += "</ROWDATA></DATAPACKET>";
    return out;
}

class Everyone : public server::RpcSessionAuthenticator {
public:
    std::shared_ptr<const server::RpcSession> Authenticate(const std::string&) override
    {
        return std::make_shared<server::RpcSession>();
    }
    bool IsPublic(const std::string&) const override { return true; }
};

std::vector<Variant> getRecordsArgs(const char* provider)
{
    // ProviderName, Count, out RecsOut, Options, CommandText, var Params, var OwnerData
    return {provider, int32_t{-1}, int32_t{0}, int32_t{0}, "SELECT * FROM NM_CONTR WHERE COD_EMPR = :P",
            plat::VarArrayOf({int16_t{1}}), Variant()};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    const std::string ready = packet(rows);

    auto dispatcher = std::make_shared<server::RpcDispatcher>(std::make_shared<Everyone>());
    dispatcher->Register("AS_GetRecords", 7, [&](server::RpcCallContext&, std::vector<Variant>& a) {
        a[2] = int32_t(rows);
        return Variant(a[0].AsString() == "Construido" ? packet(rows) : ready);
    });
    server::HttpRpcServer::Options options;
    options.port = 0;
    server::HttpRpcServer http(dispatcher, options);
    data::ConnectionTarget target;
    target.computerName = "127.0.0.1";
    target.port = http.Listen();

    server::InProcessRpcChannel local(dispatcher);
    data::HttpRpcChannel remote(target);

    std::printf("rpc: one AS_GetRecords answering %zu rows, %.1f MB of packet text; best of 10\n", rows,
                static_cast<double>(ready.size()) / 1e6);
    for (const char* provider : {"Construido", "Listo"}) {
        std::size_t got = 0;
        const auto callOn = [&](data::RpcChannel& channel) {
            return [&] {
                std::vector<Variant> args = getRecordsArgs(provider);
                got = channel.Call("AS_GetRecords", args).AsString().size();
            };
        };
        const double inProcess = bestOf(10, callOn(local));
        const double overHttp = bestOf(10, callOn(remote));
        if (got != ready.size()) {
            std::fprintf(stderr, "packet of %zu bytes came back as %zu\n", ready.size(), got);
            return 1;
        }
        std::printf("  %-38s in-process %7.2f ms   HTTP %7.2f ms   ratio %.2fx\n",
                    provider == std::string("Construido") ? "packet built on every call:"
                                                          : "ready-made packet (transport alone):",
                    inProcess * 1e3, overHttp * 1e3, overHttp / inProcess);
    }
    return 0;
}
