#include "calc/NmQolbaDataRun.h"

#include "calc/NmQolbaLayouts.h"

#include "data/ThreadSlice.h"

#include "lib/ProcThreadPaquetes.h"
#include "lib/TVProcThread.h"
#include "lib/TVProcThreadList.h"

#include "platform/StrUtils.h"
#include "platform/Variant.h"

#include <algorithm>
#include <exception>
#include <utility>

using plat::Variant;

namespace {

constexpr int32_t kPopulationPerThread = 100;

void postPending(plat::TClientDataSet& ds)
{
    if (ds.State() == plat::dsEdit || ds.State() == plat::dsInsert)
        ds.Post();
}

void clear(plat::TClientDataSet& ds)
{
    if (ds.Active())
        ds.EmptyDataSet();
    else if (ds.FieldCount() > 0)
        ds.CreateDataSet();
}

// Into a target that is open and in browse state, however it was left.
void append(plat::TClientDataSet& receiver, plat::TClientDataSet& target)
{
    if (!target.Active())
        lib::CargarPaqueteCds(target, "");
    else
        postPending(target);
    if (receiver.Active() && receiver.RecordCount() > 0)
        target.AppendRecords(receiver);
}

// The server answers the two packets and the line as its results 1 to 3;
// the call drops result 0 (the error text), so they arrive as 0 to 2.
std::string elementText(const lib::TVProcThread& thread, int i)
{
    return lib::TVProcThread::ValOfVarArray(thread.DataOut, i, Variant("")).ToText();
}

// As elementText, taking a packet's text instead of copying it: the
// rows are about to live in the receivers.
std::string takeText(lib::TVProcThread& thread, int i)
{
    Variant& out = thread.DataOut;
    if (out.IsArray() && i <= out.HighBound() && out[static_cast<std::size_t>(i)].IsString())
        return std::move(out[static_cast<std::size_t>(i)].Text());
    return elementText(thread, i);
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

}  // namespace

// One slice's packets as its worker decoded them.
struct NmQolbaDataRun::Received {
    plat::TClientDataSet qolbe{"cdsQolbe1"};
    plat::TClientDataSet detail{"cdsDetProto1"};
};

NmQolbaDataRun::Session NmQolbaDataRun::Session::FromLogin(const data::LoginRequest& sent,
                                                           const data::LoginAnswer& answer, int16_t company,
                                                           const std::string& server, int threads)
{
    Session s;
    s.SessionId = answer.sessionId;
    s.CodigoEmpresa = company;
    s.ClientDirIP = sent.address;
    s.CodProg = sent.program;
    s.AliasConn = sent.alias;
    s.UserName = sent.user;
    s.TipoUsuario = sent.userType;
    s.ParSrv = server;
    s.Protocolo = sent.protocol;
    // The list counts in a byte: the count's low byte, as the form reads it.
    const int count = threads > 0 ? threads : answer.WorkerThreads();
    const auto lowByte = static_cast<uint8_t>(count & 0xFF);
    s.Threads = lowByte > 0 ? lowByte : uint8_t{1};
    return s;
}

NmQolbaDataRun::NmQolbaDataRun(data::SDCOMConnection& connection, Session session, plat::TClientDataSet& population,
                               Results results)
    : connection_(connection), session_(std::move(session)), population_(population), results_(results)
{
}

NmQolbaDataRun::~NmQolbaDataRun() = default;

NmQolbaDataRun::Outcome NmQolbaDataRun::Run(plat::TDateTime start, plat::TDateTime end, char type, bool debug)
{
    clear(results_.cdsDetProto);
    clear(results_.cdsQolbe);
    lines_.clear();

    lib::TVProcThreadList threads;
    static_cast<lib::TVProcSesion&>(threads) = session_;
    threads.DCOMCli = &connection_;
    threads.Registry = session_.Registry;
    threads.AfterExecUnlocked = [this](lib::TVProcThread& thread) { decode(thread); };
    threads.AfterExecTh = [this](lib::TVProcThread& thread) { receiveResult(thread); };
    threads.TramosPorHilo = kSlicesPerThread;

    threads.FunctionName = "GenerarDatos";
    threads.DataIn_Indexs.ThreadIdx = 1;
    threads.DataIn_Indexs.QBESqlFilter = 2;
    threads.DataIn = plat::VarArrayOf({Variant(session_.SessionId), Variant(uint8_t{0}), Variant(""),
                                       Variant::FromDate(start), Variant::FromDate(end), Variant(debug),
                                       Variant(std::string(1, type))});
    const uint8_t threadCount = session_.Threads == 0 ? uint8_t{1} : session_.Threads;
    threads.GenerarFiltrosQBE(threadCount, kPopulationPerThread, population_,
                              std::string(data::ThreadSlice::kContractFields), false, true);
    received_.clear();
    received_.resize(static_cast<std::size_t>(threads.Count()));
    sliceContracts_.clear();
    for (const std::string& filter : threads.QBESqlFilters)
        sliceContracts_.push_back(data::ThreadSlice::RowCount(filter));
    contractsDone_ = 0;
    // Before any slice can advance: the caller's display starts from nothing done.
    if (Observer != nullptr)
        Observer->OnProgress(progress(threads));

    threads.IniciarEjecucion();
    std::exception_ptr observerFailure;
    while (threads.EnEjecucion(50)) {
        if (Observer == nullptr || observerFailure)
            continue;
        try {
            Observer->OnProgress(progress(threads));
        } catch (...) {
            observerFailure = std::current_exception();
        }
    }
    received_.clear();
    if (observerFailure)
        std::rethrow_exception(observerFailure);
    if (Observer != nullptr)
        Observer->OnProgress(progress(threads));

    Outcome r;
    r.Threads = progress(threads).Threads;
    r.Slices = threads.Count();
    r.WithErrors = threads.ErrorEnEjecucion();
    if (r.WithErrors) {
        r.Errors = threads.ErroresEjecucion();
        r.Message = "Terminado con errores o advertencias!";
        const std::string errors = plat::Trim(joinLines(r.Errors));
        if (!errors.empty())
            r.Message += "\n" + errors;
    } else {
        r.Message = "Terminado exitosamente!";
    }
    r.Message += "\nTiempo total de proceso: " + plat::Trim(threads.TiempoEjecStr());
    r.DebugLines = std::move(lines_);
    lines_.clear();
    return r;
}

NmQolbaDataRun::Progress NmQolbaDataRun::progress(const lib::TVProcThreadList& threads) const
{
    Progress a;
    a.SlicesTotal = threads.Count();
    for (int i = 0; i < threads.Count(); ++i)
        a.SlicesDone += threads.Items(i).Finished() ? 1 : 0;
    for (const int contracts : sliceContracts_)
        a.ContractsTotal += contracts;
    a.ContractsDone = contractsDone_;
    a.Threads = threads.CanHilos > 0 ? std::min(threads.CanHilos, a.SlicesTotal) : a.SlicesTotal;
    return a;
}

// On the slice's worker, beside the others: the packets' decoding is most of a merge.
void NmQolbaDataRun::decode(lib::TVProcThread& thread)
{
    auto received = std::make_unique<Received>();
    NmQolbaLayouts::DefinirCdsQolbe1(received->qolbe);
    NmQolbaLayouts::DefinirCdsDetProto1(received->detail);
    // The targets keep their own order: the receivers need none.
    received->qolbe.SetIndexFieldNames("");
    received->detail.SetIndexFieldNames("");
    lib::CargarPaqueteCds(received->qolbe, takeText(thread, 0));
    lib::CargarPaqueteCds(received->detail, takeText(thread, 1));
    received_.at(static_cast<std::size_t>(thread.ThreadIdx - 1)) = std::move(received);
}

// Runs on a worker thread, one at a time under the list's lock: only the
// appending of rows already decoded.
void NmQolbaDataRun::receiveResult(lib::TVProcThread& thread)
{
    const auto i = static_cast<std::size_t>(thread.ThreadIdx - 1);
    if (const std::unique_ptr<Received> received = std::move(received_.at(i))) {
        append(received->qolbe, results_.cdsQolbe);
        append(received->detail, results_.cdsDetProto);
    }
    lines_.push_back(elementText(thread, 2));
    contractsDone_ += sliceContracts_.at(i);
    // Every slice's thread stays in the list until the run ends: its
    // packets, already merged, must not.
    thread.DataOut = Variant();
}
