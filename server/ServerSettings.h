#pragma once
// What an application server instance is configured with. Secrets are
// never here in the clear: the mailbox key is read from its file when
// needed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace server {

struct ServerSettings {
    std::string dbUri;                        // "sqlite:PATH" or "postgresql://..."
    std::string shortDateFormat = "dd/mm/yyyy";  // answered by the login
    int workerThreads = 4;                    // answered by the login (element 14)
    bool trace = false;                       // answered by the login (element 15)
    std::string serverVersion = "1.0.0";
    std::chrono::seconds sessionLifetime{8 * 3600};
    std::chrono::milliseconds statementTimeout{60000};
    std::string mailboxKeyFile;               // key that encrypts GN_USUAR.PAS_MBOX
    // The most one provider read answers (0: unbounded): well above the
    // population of a 100,000-contract company, far below what would
    // exhaust the server's memory.
    int64_t maxAnswerRows = 500'000;
    std::size_t maxAnswerBytes = std::size_t{256} << 20;

    // Failed logins, counted per user code (known or not, so that a refusal
    // tells nothing of who exists) and per address of the caller.
    struct LoginLimits {
        int freeFailures = 3;                      // failures of a user before the first delay
        std::chrono::seconds firstDelay{1};        // then doubled with each further failure
        int userFailures = 10;                     // a user is locked at this many
        int addressFailures = 50;                  // an address (whatever the users) at this many
        std::chrono::seconds lockTime{15 * 60};    // zero: until an administrator unlocks
        std::chrono::seconds window{15 * 60};      // a failure after this long starts the count again
    } login;

    // The report process advances its run's progress row (GN_RGPRO) after
    // every this many contracts of a slice, computing them in chunks of at
    // most this size (capped at the keys one statement binds).
    int reportProgressStep = 500;
    // Test hook: runs on the worker's thread after each progress step of
    // the report process, so that a test can make a run slow.
    std::function<void()> afterReportProgress;

    std::string readerRole = "varuno_lectura";  // PostgreSQL role of the provider reads (ReadScope.h)
};

}  // namespace server
