#pragma once
// "nmqolba report": logs in to the application server (the in-process one
// over --db, or the one at --server), selects the population with the
// query-by-example criteria of the --where pairs, runs the data run and
// writes the result rows. The password comes from --password-file or
// VARUNO_PASSWORD, never from the command line.
//
// Every failure raises a plat::Exception with its Spanish message (main
// prints it and exits 1).

#include "cli/SessionOptions.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace cli {

struct ReportCommandOptions : SessionOptions {
    std::string from, to;  // YYYY-MM-DD
    std::string type = "N";
    std::string format = "json";
    int threads = 0;  // 0: the login's
    std::vector<std::string> where;  // FIELD=VALUE
    std::string out;
};

void AddReportCommand(CLI::App& app);

// The final message of the run goes to standard error.
void RunReportCommand(const ReportCommandOptions& options);

}  // namespace cli
