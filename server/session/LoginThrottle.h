#pragma once
// Failed logins slow down and then lock whoever makes them, by the user
// code typed and by the caller's address, with the rules of the settings'
// LoginLimits. The counts live in GN_FALLO, so every server instance on the
// database applies the same ones.
//
// A user's count grows with each failure from any address; from
// freeFailures on, each failure makes the next attempt wait (firstDelay,
// doubled per failure), and at userFailures the user is locked. An address
// only locks, at addressFailures (of any users): it stops guessing across
// many users without slowing the others behind the same address, and it
// never locks a user elsewhere; the user's own count does that. A success
// clears the user's count, not the address's: one good account must not
// wipe a run of guesses.
//
// Nothing here sleeps: a refusal answers at once and says how long to
// wait. Thread-safe (each call on the calling thread's connection); database
// failures raise plat::EDatabaseError.

#include "server/ServerContext.h"

#include <string>

namespace server {

class LoginThrottle {
public:
    // The context must outlive the throttle.
    explicit LoginThrottle(ServerContext& context);

    // The Spanish refusal when the user or the address must not try now,
    // "" when they may.
    std::string Refusal(const std::string& user, const std::string& address);
    void RecordFailure(const std::string& user, const std::string& address);
    void RecordSuccess(const std::string& user);

    // The address of a transport peer "host:port" or "[v6]:port"; any other
    // text (the in-process channel's) as it is.
    static std::string AddressOf(const std::string& peer);

private:
    struct Rule;
    void Count(const Rule& rule, const std::string& key);

    ServerContext& context_;
};

}  // namespace server
