#pragma once
// "nmqolba seed": creates the schema and fills the demo data (server/seed/Seed.h)
// on the database named by --db. The user's password comes from
// --password-file or VARUNO_PASSWORD, or is generated into the user's
// settings file (server/seed/SeedPassword.h); it never appears on the command
// line or in the output.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace cli {

struct SeedCommandOptions {
    std::string database;
    int contracts = 0;  // 0: the demo company
    int months = 0;     // 0: the demo's months
    std::string until;  // "YYYY-MM", the history's last month; empty: the current one
    uint64_t seed = 1;
    std::string user = "DEMO";
    std::string passwordFile;
};

// Registers the sub-command on `app`; it runs when parsed.
void AddSeedCommand(CLI::App& app);

// Raises the seed's or the database's exception on failure.
void RunSeedCommand(const SeedCommandOptions& options);

}  // namespace cli
