/*
 * Registers "seed" and runs it: the parser fills a shared options object, and the callback passes
 * it to RunSeedCommand. The run settles the end month, opens the database, resolves the password,
 * and only then seeds, so a wrong month or an unusable password stops it before any data is
 * written. Progress goes to standard error and the summary to standard output, so redirecting one
 * leaves the other alone.
 */
#include "cli/SeedCommand.h"

#include "cli/UsageErrors.h"

#include "server/db/DbConnection.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"
#include "server/seed/SeedPassword.h"

#include "platform/DateTime.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace cli {

namespace {

// A bar on the terminal; nothing when standard error is redirected.
void showProgress(int done, int total)
{
    // A total of zero or less also has to leave here, because the lines below divide by it.
    if (!isatty(STDERR_FILENO) || total <= 0)
        return;
    constexpr int width = 30;
    // Widened before multiplying, so that a large count times 30 can't overflow an int. With 50 of
    // 200 done, 1500 / 200 gives 7 marks, 23 spaces and 25 %.
    const int filled = static_cast<int>(static_cast<long long>(done) * width / total);
    // The precision cuts the string of marks to the filled part and the field width pads the rest,
    // so the bar keeps its length and the carriage return redraws it in place.
    std::fprintf(stderr, "\rSembrando [%.*s%*s] %3d %% (%d/%d)", filled, "##############################",
                 width - filled, "", static_cast<int>(static_cast<long long>(done) * 100 / total), done, total);
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    for (char& c : out) {
        if (c == '.')
            c = ',';
    }
    return out;
}

}  // namespace

void AddSeedCommand(CLI::App& app)
{
    // The parser keeps references to these fields and the callback runs after this function has
    // returned, so the callback's copy of the shared pointer keeps them alive.
    auto options = std::make_shared<SeedCommandOptions>();
    CLI::App* seed = app.add_subcommand("seed", "Crea el esquema y siembra la empresa de demostración");
    seed->add_option("--db", options->database, "Base de datos: sqlite:RUTA o postgresql://...")->required();
    seed->add_option("--contracts", options->contracts, "Contratos de la empresa 1 (por omisión la demostración)")
        ->check(NumberBetween(1, 1000000));
    seed->add_option("--months", options->months, "Meses de historia de nómina")->check(NumberBetween(1, 240));
    seed->add_option("--hasta", options->until, "Último mes de la historia, AAAA-MM (por omisión el actual)")
        ->check(CLI::Validator(
            [](std::string& text) {
                try {
                    server::SeedEndMonth(text);
                    return std::string();
                } catch (const std::exception& error) {
                    return std::string(error.what());
                }
            },
            "AAAA-MM"));
    seed->add_option("--seed", options->seed, "Semilla de los datos");
    seed->add_option("--user", options->user, "Código del usuario");
    seed->add_option("--password-file", options->passwordFile, "Archivo cuya primera línea es la clave del usuario");
    seed->callback([options] { RunSeedCommand(*options); });
}

void RunSeedCommand(const SeedCommandOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    // Without --hasta the end date derives from the current time.
    const plat::TDateTime endDate =
        options.until.empty() ? server::DemoEndDate(plat::Now()) : server::SeedEndMonth(options.until);
    std::unique_ptr<server::DbConnection> db = server::OpenDatabase(options.database);
    const server::SeedPassword password =
        server::ResolveSeedPassword(options.passwordFile, options.user, db->Uri());

    server::SeedOptions seed;
    // Zero means the option was not given; the parser refuses an explicit 0, so it can't be
    // confused with a real value.
    seed.contracts = options.contracts > 0 ? options.contracts : server::kDemoContracts;
    seed.months = options.months > 0 ? options.months : server::kDemoMonths;
    seed.endDate = endDate;
    seed.seed = options.seed;
    seed.user = options.user;
    seed.passwordHash = server::HashPassword(password.password);
    seed.progress = showProgress;
    const server::SeedSummary summary = server::SeedDatabase(*db, seed);

    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("Base de datos %s sembrada: %d contratos, %d empleados, %lld filas de nómina en %s s\n",
                db->Uri().c_str(), summary.contracts, summary.employees,
                static_cast<long long>(summary.payrollRows), seconds(elapsed).c_str());
    // Set when the password was saved to a file; the user is told where, not what it is.
    if (!password.writtenTo.empty())
        std::printf("La clave del usuario %s se guardó en %s\n", options.user.c_str(), password.writtenTo.c_str());
}

}  // namespace cli
