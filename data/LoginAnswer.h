#pragma once
// The login answer, ProgramLogin's second argument: a 16-element array
// whose positions carry the session, by name. The server writes all 16;
// the module reads elements 14 and 15 only when they are there, so an
// answer of 14 leaves one worker thread and no trace.
//
// Reading is lenient where the module is: a missing, Empty or Null element
// reads as its blank value. A value of the wrong kind raises the
// variant's conversion error.

#include "platform/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

struct LoginAnswer {
    enum Slot : std::size_t {
        Engine,
        Database,
        Server,
        BlockMessage,
        Blocked,
        Reserved,
        HasCompanies,
        CompanyCodes,
        CompanyNames,
        ServerVersion,
        ServerDate,
        Permissions,
        SessionId,
        DateFormat,
        Threads,
        Trace,
        SlotCount
    };

    // Shown when access is blocked and the server gave no text of its own.
    static constexpr const char* kDefaultBlockMessage = "Verifique Permisos de Usuarios y Empresas. Bloqueado Acceso!";

    std::string engine;  // "ORA", "MSSQL", "PG", "SQLITE"
    std::string database;
    std::string server;
    std::string blockMessage;
    bool blocked = false;
    bool reserved = false;  // not read by the module
    bool hasCompanies = false;
    std::string companyCodes;  // comma-separated
    std::string companyNames;  // comma-separated, in the order of the codes
    std::string serverVersion;
    std::string serverDate;
    std::string permissions;  // see PermissionString
    int32_t sessionId = 0;
    std::string dateFormat;  // the session's short date format
    int16_t threads = 0;     // 0: not given
    bool trace = false;

    static LoginAnswer Read(const plat::Variant& out);
    // All 16 elements, each of the kind the module expects (session 32-bit,
    // threads 16-bit).
    plat::Variant Write() const;

    // The companies as the server lists them; a comma inside a name would
    // shift the lists, so it is written as a blank.
    void SetCompanies(const std::vector<std::string>& codes, const std::vector<std::string>& names);
    std::vector<std::string> Codes() const;
    // One name per code: a missing name is the code itself.
    std::vector<std::string> Names() const;

    // The worker threads of the report process: 1 when not given or 0.
    int16_t WorkerThreads() const { return threads == 0 ? int16_t{1} : threads; }
};

}  // namespace data
