/*
 * Binds the shared options to the caller's variables and checks them in two stages. The parser
 * writes through the references given here, so those variables must outlive the parse. Ranges and
 * words are checked while parsing; RequireConnection runs afterwards, from the callback.
 */
#include "cli/SessionOptions.h"

#include "cli/UsageErrors.h"

namespace cli {

void AddConnectionOptions(CLI::App* cmd, SessionOptions& o)
{
    auto* db = cmd->add_option("--db", o.database, "Base de datos: sqlite:RUTA o postgresql://...");
    auto* srv = cmd->add_option("--server", o.server, "Servidor de aplicaciones: http(s)://HOST:PUERTO");
    // Refuses both options together, but can't notice that both are missing; RequireConnection
    // covers that case.
    db->excludes(srv);
    cmd->add_option("--user", o.user, "Código del usuario")->required();
    cmd->add_option("--company", o.company, "Código de la empresa (1 a 32767)")->required()->check(NumberBetween(1, 32767));
}

void AddPasswordFileOption(CLI::App* cmd, SessionOptions& o)
{
    cmd->add_option("--password-file", o.passwordFile, "Archivo cuya primera línea es la clave del usuario");
}

void AddPeriodOptions(CLI::App* cmd, std::string& from, std::string& to, std::string& type)
{
    cmd->add_option("--from", from, "Fecha inicial AAAA-MM-DD")->required();
    cmd->add_option("--to", to, "Fecha final AAAA-MM-DD")->required();
    cmd->add_option("--type", type, "Tipo de reporte: N nómina, P primas")->check(OneOf({"N", "P"}));
}

void AddThreadsOption(CLI::App* cmd, int& threads)
{
    cmd->add_option("--threads", threads, "Hilos de ejecución, 1 a 255 (por omisión los de la sesión)")
        ->check(NumberBetween(1, 255));
}

void RequireConnection(const SessionOptions& o)
{
    // Equal answers mean that both are empty or both are filled, and either case is an error. An
    // option given with empty text counts as missing.
    if (o.database.empty() == o.server.empty())
        throw CLI::ValidationError("indique --db o --server");
}

}  // namespace cli
