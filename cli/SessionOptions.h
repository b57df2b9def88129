#pragma once
// The options the commands that log in share, added in the order their
// help lists them: the connection (--db or --server), the user and the
// company, the password file, the period and type, the threads.

#include <CLI/CLI.hpp>

#include <string>

namespace cli {

struct SessionOptions {
    std::string database;  // sqlite:PATH or postgresql://...
    std::string server;    // http(s)://host:port
    std::string user;
    int company = 0;
    std::string passwordFile;
};

// --db or --server, --user, --company.
void AddConnectionOptions(CLI::App* cmd, SessionOptions& o);

void AddPasswordFileOption(CLI::App* cmd, SessionOptions& o);

// --from, --to (AAAA-MM-DD) and --type (N or P).
void AddPeriodOptions(CLI::App* cmd, std::string& from, std::string& to, std::string& type);

void AddThreadsOption(CLI::App* cmd, int& threads);

// From the command's callback: exactly one of --db and --server.
void RequireConnection(const SessionOptions& o);

}  // namespace cli
