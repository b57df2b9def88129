// nmqolba: the batch command of the indebtedness report. Sub-commands
// register themselves on the application; failures print their Spanish
// message on standard error and end with a non-zero status.

#include "cli/ReportCommand.h"
#include "cli/SeedCommand.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"Comando por lotes del reporte de nivel de endeudamiento", "nmqolba"};
    app.require_subcommand(1);
    cli::AddSeedCommand(app);
    cli::AddReportCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::cerr << "nmqolba: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
