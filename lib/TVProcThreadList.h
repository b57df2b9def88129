#pragma once
// A threaded remote run: cuts a population into slices, builds one filter
// text per slice, runs one TVProcThread per slice on a pool of at most
// CanHilos workers (a worker takes the next slice when it is done) and
// gathers results, errors and the elapsed time. The list owns its threads
// and its workers.
//
// Missing session data raises plat::Exception from Add and
// IniciarEjecucion; the threads' own failures never raise, they are read
// from ErrorEnEjecucion / ErroresEjecucion. The completion step of every
// thread runs under the list's lock, so the AfterExecTh handler never runs
// twice at the same time (it runs on a worker thread). Everything else is
// called from the owner's thread.

#include "lib/TVProcSesion.h"
#include "lib/TVProcThread.h"

#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lib {

class TVProcThreadList;
using TVProcThreadListEvent = std::function<void(TVProcThreadList&)>;
// Progress while the filters are built; the caller draws it as it likes.
using TVProcThreadListEventProgress =
    std::function<void(TVProcThreadList& Sender, double EstCode, const std::string& EstDesc, int32_t RegActu,
                       int32_t TotRegs, const std::string& IndBarr, const std::string& Descrip)>;

// Positions in DataIn that receive per-thread values; -1 = none.
struct RDataIn_Indexs {
    int32_t ThreadIdx = -1;
    int32_t QBESql = -1;
    int32_t QBESqlBase = -1;
    int32_t QBESqlFilter = -1;
};

class TVProcThreadList : public TVProcSesion {
public:
    static constexpr uint32_t kWaitObject0 = 0;
    static constexpr uint32_t kWaitTimeout = 258;

    TVProcThreadList();
    ~TVProcThreadList();  // waits for running threads, then frees them
    TVProcThreadList(const TVProcThreadList&) = delete;
    TVProcThreadList& operator=(const TVProcThreadList&) = delete;

    static void CalcCanLimThreads(uint8_t pMaxThrd, int32_t pMinPbth, int32_t pTotPobl, int32_t& vCanThrd,
                                  int32_t& vCanPbth);
    const std::vector<std::string>& GenerarFiltrosQBE(uint8_t pCanHilos, int32_t pPoblHilo, plat::TClientDataSet& pQryQBE,
                                                      const std::string& pFilterFields, bool pAgregarDuplicados,
                                                      bool pCrearHilos);
    int Add(const std::string& Filter);
    int Add(std::unique_ptr<TVProcThread> Value);
    void IniciarEjecucion(uint32_t Delay = 0);
    bool EnEjecucion(uint32_t Delay = 0) const;
    // 0 when every wait succeeded or none was needed, kWaitTimeout when the last one timed out.
    uint32_t WaitFor(uint32_t ATimeOut);
    void LimpiarHilos();
    void ValidarVariables();
    plat::Variant DataOutsToArray() const;

    int Count() const { return static_cast<int>(threads_.size()); }
    TVProcThread& Items(int index) const { return *threads_.at(static_cast<std::size_t>(index)); }

    bool ErrorEnEjecucion() const;
    const std::vector<std::string>& ErroresEjecucion();
    plat::TDateTime TiempoEjecucion() const;
    std::string TiempoEjecStr() const { return TiempoTranscurrido(TiempoEjecucion()); }
    std::string DataInStr() const { return TVProcThread::VarArrayToString(DataIn); }
    plat::TDateTime TiempEjecInic() const { return tiempEjecInic_; }
    plat::TDateTime TiempEjecFina() const;

    static bool VarIndexValid(const plat::Variant& A, int Idx);
    static bool VarIndexValid(const plat::Variant& A, int IdxA, int IdxB);
    // Connects DCOMConn first when closed (a failure to connect gives 1).
    static int32_t ExecRemoteFunctionTS(data::SDCOMConnection& DCOMConn, const std::string& FunctionName,
                                        const plat::Variant& pDataIn, plat::Variant& pDataOut,
                                        std::string& pStError);
    static std::string CopyFromTo(const std::string& S, const std::string& A, const std::string& B, bool IncludeAB);
    static std::string TiempoTranscurrido(plat::TDateTime aDate);

    TVProcThreadEvent BeforeExecTh;
    TVProcThreadEvent AfterExecUnlocked;  // handed to every thread
    TVProcThreadEvent AfterExecTh;
    TVProcThreadLogEvent OnLog;
    TVProcThreadListEventProgress OnProgress;
    TVProcThreadListEvent AfterGenerarFiltrosQBE;

    const data::SDCOMConnection* DCOMCli = nullptr;
    const data::ServerRegistry* Registry = nullptr;  // handed to the threads
    std::string FunctionName;
    plat::Variant DataIn;
    RDataIn_Indexs DataIn_Indexs;
    std::string QBESqlBase;
    std::vector<std::string> QBESqlFilters;
    int32_t CanHilos = 0;
    int32_t PoblHilo = 0;
    // More slices than threads even out the threads' ends: each thread's
    // share is cut into this many slices, none below the minimum slice
    // GenerarFiltrosQBE is given unless the share itself is smaller.
    int32_t TramosPorHilo = 1;
    int32_t PoblTramo = 0;  // rows per slice computed

private:
    void afterExec(TVProcThread& thread);
    std::string completeStatement(const std::string& filter) const;
    void work();
    void joinWorkers();

    std::vector<std::unique_ptr<TVProcThread>> threads_;
    std::vector<std::thread> workers_;
    std::atomic<std::size_t> next_{0};
    std::vector<std::string> FErroresEjecucion;
    plat::TDateTime tiempEjecInic_ = 0;
    plat::TDateTime tiempEjecFina_ = 0;
    mutable std::mutex lock_;
};

}  // namespace lib
