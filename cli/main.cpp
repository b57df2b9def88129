// nmqolba: the batch command of the indebtedness report. Sub-commands
// register themselves on the application; failures print their Spanish
// message on standard error and end with the exit codes of UsageErrors.h.

#include "cli/CertificateCommand.h"
#include "cli/ReportCommand.h"
#include "cli/RequestsCommand.h"
#include "cli/SeedCommand.h"
#include "cli/UsageErrors.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"Comando por lotes del reporte de nivel de endeudamiento", "nmqolba"};
    app.require_subcommand(1);
    cli::AddSeedCommand(app);
    cli::AddReportCommand(app);
    cli::AddCertificateCommands(app);
    cli::AddRequestsCommand(app);
    cli::UseSpanishUsage(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);  // prints the help, or the Spanish message
        return code == static_cast<int>(CLI::ExitCodes::Success) ? code : cli::kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "nmqolba: " << e.what() << '\n';
        return cli::kExitFailure;
    }
    return 0;
}
