#pragma once
// The report's data run: the server computes the result rows of the
// selected contracts in parallel worker threads, in the caller's session
// (up to the session's thread count; each thread's share cut into a few
// slices of at least 100 contracts, a thread taking the next slice when it
// is done). Each slice's packets are decoded on its worker thread and
// appended to the result datasets as the slice arrives. Both the report
// form and the batch command drive it.
//
// Ownership: the connection (logged in: the workers present its session),
// the population and the two result datasets belong to the caller and
// must outlive Run; the run owns its worker list only while it
// runs. The result datasets must have their fields (NmQolbaLayouts) and no
// remote server. Each slice decodes into receiving copies of its own
// (laid out as cdsQolbe1 and cdsDetProto1), so that slices decode side by
// side; the module's own receiving copies are not used.
// Failures: errors of single threads never raise; they make the outcome
// "with errors", are listed in its message, and the rows that did arrive
// stay. Missing session data and a population that cannot be sliced raise
// the worker list's plat::Exception before any thread starts.

#include "lib/TVProcSesion.h"
#include "data/LoginAnswer.h"
#include "data/LoginRequest.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lib {
class TVProcThread;
class TVProcThreadList;
}

class NmQolbaDataRun {
public:
    // The caller's session, which the worker threads work in.
    struct Session : lib::TVProcSesion {
        uint8_t Threads = 1;  // the login's thread count; 0 counts as 1
        const data::ServerRegistry* Registry = nullptr;  // null: the default table

        // The session a login opened: the workstation's alias, user, user
        // type, program, address and protocol as the login sent them, the
        // answer's session and thread count (1 when it gives none), and what
        // may have changed since: the session's company, the server the
        // connection names. threads: those asked for, 0 the answer's.
        static Session FromLogin(const data::LoginRequest& sent, const data::LoginAnswer& answer, int16_t company,
                                const std::string& server, int threads = 0);
    };

    // The two datasets the rows land in.
    struct Results {
        plat::TClientDataSet& cdsQolbe;
        plat::TClientDataSet& cdsDetProto;
    };

    // Where the run stands: slices and their contracts done of the total.
    struct Progress {
        int ContractsDone = 0;
        int ContractsTotal = 0;
        int SlicesDone = 0;
        int SlicesTotal = 0;
        int Threads = 0;
    };

    // Called on the caller's thread once before the threads start (an
    // exception then starts none) and while it waits (an exception is kept
    // until the threads end, then raised).
    class IProgressObserver {
    public:
        virtual ~IProgressObserver() = default;
        virtual void OnProgress(const Progress& progress) = 0;
    };

    struct Outcome {
        bool WithErrors = false;
        std::string Message;  // "Terminado ..." with the errors and the elapsed time
        std::vector<std::string> Errors;
        std::vector<std::string> DebugLines;  // one per slice's result
        int Threads = 0;
        int Slices = 0;
    };

    // Each thread's share of the population is cut into this many slices.
    static constexpr int32_t kSlicesPerThread = 8;

    NmQolbaDataRun(data::SDCOMConnection& connection, Session session, plat::TClientDataSet& population,
                   Results results);
    ~NmQolbaDataRun();

    // type: 'N' payroll or 'P' bonuses (the caller sends start 0 for 'P').
    Outcome Run(plat::TDateTime start, plat::TDateTime end, char type, bool debug = false);

    IProgressObserver* Observer = nullptr;

private:
    struct Received;

    void decode(lib::TVProcThread& thread);
    void receiveResult(lib::TVProcThread& thread);
    Progress progress(const lib::TVProcThreadList& threads) const;

    data::SDCOMConnection& connection_;
    Session session_;
    plat::TClientDataSet& population_;
    Results results_;
    std::vector<std::string> lines_;
    // Per slice (by list position): what its worker decoded, until merged.
    std::vector<std::unique_ptr<Received>> received_;
    std::vector<int> sliceContracts_;
    std::atomic<int> contractsDone_{0};
};
