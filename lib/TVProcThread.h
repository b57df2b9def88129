#pragma once
// One worker of a threaded remote run: its own connection and server
// session, one call of the server's process entry ("ExecUThProcFunc"
// through Generic), its result code and error text.
//
// The thread never raises to its owner: a failed connection, login or call
// ends as EjecResult 1 with EjecError filled, and the log handler hears it.
// Created suspended; Start runs Execute once on a std::thread; the object
// joins that thread when destroyed. The session fields are set by the
// owner before Start and only read afterwards; DCOMCli is only read (its
// identity) and must outlive the run. BeforeExecTh, AfterExecTh and OnLog
// run on the worker thread.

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

    // Starts the body once; later calls do nothing.
    void Start();
    bool Started() const { return started_; }
    bool Finished() const { return finished_; }
    // True when the body finished within the time (or was never started).
    bool WaitFor(std::chrono::milliseconds timeout);

    int32_t EjecResult() const { return FEjecResult; }
    const std::string& EjecError() const { return FEjecError; }

    int32_t ThreadIdx = 0;
    const data::SDCOMConnection* DCOMCli = nullptr;
    // Where the thread's own connection looks its server up; the default table when null.
    const data::ServerRegistry* Registry = nullptr;
    std::string FunctionName;
    plat::Variant DataIn;
    plat::Variant DataOut;
    std::string QBESqlBase;
    std::string QBESqlFilter;
    TVProcThreadEvent BeforeExecTh;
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
    void Execute();
    void run();
    void log(const std::string& message);
    void copyIdentity(data::SDCOMConnection& connection) const;
    plat::Variant loginArray() const;

    int32_t FEjecResult = 0;
    std::string FEjecError;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::mutex doneMutex_;
    std::condition_variable done_;
};

}  // namespace lib
