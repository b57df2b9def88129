#pragma once
// The login of the batch commands: the connection to the in-process server
// over --db or to the one at --server, the password (--password-file or
// VARUNO_PASSWORD, never the command line) and ProgramLogin with the
// checks of the module's own login. Failures raise plat::Exception with
// their Spanish message.

#include "cli/SessionOptions.h"

#include "calc/NmQolbaDataRun.h"
#include "data/LoginAnswer.h"
#include "data/LoginRequest.h"
#include "data/SDCOMConnection.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cli {

inline constexpr const char* kProgram = "VNMQOLBA";

// The login as it was sent (without the password) and answered.
struct Session {
    data::LoginRequest sent;
    data::LoginAnswer answer;
    std::string dateFormat = "dd/mm/yyyy";  // the session's short date format
};

std::string ReadPassword(const std::string& file);

// Connects to the in-process server over --db or to the one at --server,
// logs in with `password`, makes the company the session's and runs `work`;
// a connection that fails on the way raises which database or server and
// why. The connection ends with the call.
void WithSession(const SessionOptions& o, const std::string& password,
                 const std::function<void(data::SDCOMConnection&, const Session&)>& work);

// The session the data run's workers work in; threads 0: the login's.
NmQolbaDataRun::Session RunSession(const Session& session, int company, const std::string& server, int threads);

// The period of --from and --to (AAAA-MM-DD); the bonus report ("P") runs
// from the start of the history, as the report does.
struct Period {
    plat::TDateTime start = 0, end = 0;
};
Period ReadPeriod(const std::string& from, const std::string& to, const std::string& type);

}  // namespace cli
