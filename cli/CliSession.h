#pragma once
// The login of the batch commands: the connection to the in-process server
// over --db or to the one at --server, the password (--password-file or
// VARUNO_PASSWORD, never the command line) and ProgramLogin with the
// checks of the module's own login. Failures raise plat::Exception with
// their Spanish message.

#include "calc/NmQolbaDataRun.h"
#include "data/EConnectionFailed.h"
#include "data/LoginAnswer.h"
#include "data/LoginRequest.h"
#include "data/SDCOMConnection.h"
#include "platform/DateTime.h"

#include <cstdint>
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

// The embedded server on `database` (sqlite:PATH or postgresql://...) when
// it is given, otherwise the server at `server`.
void Connect(data::SDCOMConnection& connection, const std::string& database, const std::string& server);

// Logs in and makes `company` the session's.
Session LogIn(data::SDCOMConnection& connection, const std::string& user, int company,
              const std::string& password);

// The session the data run's workers work in; threads 0: the login's.
NmQolbaDataRun::Session RunSession(const Session& session, int company, const std::string& server, int threads);

std::string ConnectionMessage(const data::EConnectionFailed& e, const std::string& database);

// The period of --from and --to (AAAA-MM-DD); the bonus report ("P") runs
// from the start of the history, as the report does.
struct Period {
    plat::TDateTime start = 0, end = 0;
};
Period ReadPeriod(const std::string& from, const std::string& to, const std::string& type);

}  // namespace cli
