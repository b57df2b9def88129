#pragma once
// The progress row (GN_RGPRO) of one run of the report process, the row
// the client's process-state display reads through DtsPGnRgpro. A run is
// one client process number (the session that started it) and its worker
// sessions each compute a slice: they all advance the same row, keyed by
// company, process, user, program and row code.
//
// Each advance is one statement that inserts the row or adds to NRO_REGI
// (an upsert on the row's unique index), so concurrent slices never lose a
// count and no slice needs a lock of its own. The row is written only when
// the process number is a session of the caller's user: a worker cannot
// move another user's display. Registering also removes the user's rows
// of runs whose session has ended or expired (a client that stopped, or
// one that never cleans up, such as a batch run). Database errors pass
// through as plat::EDatabaseError.

#include "server/db/DbConnection.h"

#include <cstdint>
#include <string>

namespace server {

class ProcessRegistration {
public:
    struct Key {
        int32_t company = 0;
        int32_t process = 0;  // RMT_IPRO: the client's session number
        std::string user;
        std::string program;
    };

    // The code of the report process's row (RES_RGPR).
    static constexpr const char* kRowCode = "G";
    static constexpr const char* kStep = "Generando los datos del reporte";

    // Checks the process number against the caller's sessions and removes
    // the rows of the user's ended runs; the connection must outlive the
    // registration.
    ProcessRegistration(DbConnection& db, Key key);

    // False when the process number is not one of the user's sessions:
    // then Advance writes nothing.
    bool Active() const { return active_; }

    // Adds `contracts` to the row's count and names the last contract
    // computed; FEC_RGPR takes the server's time.
    void Advance(int32_t contracts, int64_t employee, const std::string& name);

private:
    DbConnection& db_;
    Key key_;
    bool active_ = false;
};

}  // namespace server
