#pragma once
// One slice of a threaded remote run: its own connection in the caller's
// server session, one call of the server's process entry
// ("ExecUThProcFunc" through Generic), its result code and error text.
//
// The body never raises to its owner: a failed connection, a refused
// session or a failed call ends as EjecResult 1 with EjecError filled, and
// the log handler hears it. The body runs once, either on a thread of its
// own (Start) or on a worker of the thread list's pool (RunHere); the
// object joins its own thread when destroyed. The session fields and
// CallerToken are set by the owner before the body runs and only read
// afterwards; DCOMCli is only read (its identity) and must outlive the
// run. BeforeExecTh, AfterExecUnlocked, AfterExecTh and OnLog run on the
// thread that runs the body.

#include "lib/TVProcSesion.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"

#include "platform/Variant.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace lib {

class TVProcThread;
using TVProcThreadEvent = std::function<void(TVProcThread&)>;
using TVProcThreadLogEvent = std::function<void(TVProcThread&, const std::string& AMessage)>;

class TVProcThread : public TVProcSesion {
public:
    TVProcThread();
    ~TVProcThread();
    TVProcThread(const TVProcThread&) = delete;
    TVProcThread& operator=(const TVProcThread&) = delete;

    // Runs the body once on a thread of its own; later calls do nothing.
    void Start();
    // Waiting for a worker of the list's pool: counts as started from now on.
    void Enqueue() { started_ = true; }
    // Runs the body once on the calling thread; later calls do nothing.
    void RunHere();
    bool Started() const { return started_; }
    bool Finished() const { return finished_; }
    // True when the body finished within the time (or was never started).
    bool WaitFor(std::chrono::milliseconds timeout);

    int32_t EjecResult() const { return FEjecResult; }
    const std::string& EjecError() const { return FEjecError; }

    int32_t ThreadIdx = 0;
    const data::SDCOMConnection* DCOMCli = nullptr;
    // The caller's session token: the only credential the thread presents.
    std::string CallerToken;
    // Where the thread's own connection looks its server up; the default table when null.
    const data::ServerRegistry* Registry = nullptr;
    std::string FunctionName;
    plat::Variant DataIn;
    plat::Variant DataOut;
    std::string QBESqlBase;
    std::string QBESqlFilter;
    TVProcThreadEvent BeforeExecTh;
    // After the remote call, before AfterExecTh and outside the list's lock:
    // work on what arrived that may run beside other threads (decoding it).
    TVProcThreadEvent AfterExecUnlocked;
    TVProcThreadEvent AfterExecTh;
    TVProcThreadLogEvent OnLog;

    // Generic(function name + pDataIn...) on an open or openable connection;
    // never raises: failures give 1 with pStError filled.
    static int32_t ExecRemoteFunctionTS(data::SDCOMConnection& DCOMConn, const std::string& FunctionName,
                                        const plat::Variant& pDataIn, plat::Variant& pDataOut,
                                        std::string& pStError);
    static std::string GetLocalIP();
    static plat::Variant ValOfVarArray(const plat::Variant& Value, int ValIndex, const plat::Variant& DefaultValue);
    static std::string VarArrayToString(const plat::Variant& Value);

private:
    bool claim();
    void Execute();
    void run();
    void log(const std::string& message);
    void copyIdentity(data::SDCOMConnection& connection) const;

    int32_t FEjecResult = 0;
    std::string FEjecError;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> claimed_{false};
    std::atomic<bool> finished_{false};
    std::mutex doneMutex_;
    std::condition_variable done_;
};

}  // namespace lib
