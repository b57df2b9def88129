// vnmqolba-server: the application server as a daemon. Serves POST
// /rpc/<Method> over HTTP(S) until SIGINT or SIGTERM, then lets the calls
// under way finish. Creates the schema when missing; seeds the demo company
// only when asked and only into a database without users. Logs no
// argument, password or token.

#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/EmbeddedServer.h"
#include "server/rpc/HttpRpcServer.h"
#include "server/db/Schema.h"

#include <CLI/CLI.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Values as the command line gives them. Times are plain numbers here, and serve() turns them into
// the durations that the server settings expect.
struct Options {
    std::string db;
    std::string listen = "127.0.0.1:" + std::to_string(data::ConnectionTarget::kDefaultPort);
    std::string tlsCert;
    std::string tlsKey;
    // 64 << 20 is 67,108,864 bytes, or 64 MiB.
    std::size_t maxBody = std::size_t{64} << 20;
    // Several defaults are taken from the server's own types, so a change there reaches the
    // command line without an edit here.
    int64_t maxRows = server::ServerSettings{}.maxAnswerRows;
    std::size_t maxAnswerBytes = server::ServerSettings{}.maxAnswerBytes;
    unsigned readTimeout = 10;
    unsigned idleTimeout = 30;
    unsigned maxConnectionsPerAddress = server::HttpRpcServer::Options{}.maxConnectionsPerAddress;
    unsigned threads = 0;
    std::string dateFormat = "dd/mm/yyyy";
    bool verbose = false;
    bool seedDemo = false;
    server::ServerSettings::LoginLimits login;
    unsigned lockMinutes = 15;
    unsigned windowMinutes = 15;
    unsigned firstDelaySeconds = 1;
};

// Binds the options straight to the fields of options, which must therefore still exist when the
// command line is parsed. The defaults quoted in the help texts are literals and have to be kept
// in step with the fields' real defaults by hand.
void addLoginOptions(CLI::App& app, Options& options)
{
    auto& login = options.login;
    app.add_option("--login-failures", login.userFailures,
                   "Inicios fallidos de un usuario que lo bloquean (por omisión 10)")
        ->check(CLI::PositiveNumber);
    app.add_option("--login-failures-address", login.addressFailures,
                   "Inicios fallidos desde una dirección, de cualquier usuario, que la bloquean (por omisión 50)")
        ->check(CLI::PositiveNumber);
    app.add_option("--login-free-failures", login.freeFailures,
                   "Inicios fallidos de un usuario antes de la primera espera (por omisión 3)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--login-delay", options.firstDelaySeconds,
                   "Primera espera en segundos, doblada en cada fallo siguiente; 0 sin esperas (por omisión 1)");
    app.add_option("--login-lock-minutes", options.lockMinutes,
                   "Minutos de bloqueo; 0: hasta que un administrador desbloquee (por omisión 15)");
    app.add_option("--login-window-minutes", options.windowMinutes,
                   "Minutos tras los que un fallo empieza la cuenta de nuevo (por omisión 15)")
        ->check(CLI::PositiveNumber);
}

// "host:port" or "[v6]:port"; the host alone takes the default port.
void splitListen(const std::string& text, server::HttpRpcServer::Options& out)
{
    std::string host = text;
    std::string port;
    const std::size_t colon = text.rfind(':');
    const bool bracketed = !text.empty() && text.front() == '[';
    // In a bracketed address only a colon right after ']' starts the port. "[::1]:8080" splits
    // into "[::1]" and "8080", while the last colon of "[::1]" belongs to the address and the
    // whole text stays the host. The index colon - 1 is valid because a bracketed text has '[' at
    // position 0.
    if (colon != std::string::npos && (!bracketed || text[colon - 1] == ']')) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    // The brackets are only notation, so the host is stored without them; serve() puts them back
    // when it prints the URL.
    if (bracketed && host.size() >= 2 && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // Reached by ":8080" or "[]:8080": a port alone is not accepted.
    if (host.empty())
        throw std::runtime_error("Dirección de escucha inválida: " + text);
    out.host = host;
    // With no port, as in "localhost" or "localhost:", out.port keeps the value it already had.
    if (!port.empty()) {
        std::size_t used = 0;
        const int value = std::stoi(port, &used);
        // Comparing used with the length rejects trailing text: "80x" stops after 2 of 3
        // characters. Text without a leading number makes std::stoi itself throw, which main()
        // reports like other errors. Port 0 is accepted.
        if (used != port.size() || value < 0 || value > 65535)
            throw std::runtime_error("Puerto inválido en la dirección de escucha: " + text);
        out.port = value;
    }
}

// Waiting connections cost a descriptor each, no thread: allow as many as
// the system lets this process have.
void raiseOpenFilesLimit()
{
    rlimit limit{};
    // Raises the soft limit to the hard one, which needs no privilege. A failure is ignored and
    // the process goes on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// glibc gives each busy thread a heap of its own; after a load of many
// sessions the memory left free in thirty of them stays with the process.
// Four heaps held an idle server at a half of it, at the same speed.
void limitHeaps()
{
    mallopt(M_ARENA_MAX, 4);
}

// Seeding, when asked for, comes first and the schema step runs in both cases. The connection
// opened here closes on return; the application server is given the URI, not this connection.
void prepareDatabase(const Options& options)
{
    if (options.seedDemo)
        server::PrepareEmbeddedDatabase(options.db);
    // Also on a database seeded before: the provider reads need their views.
    std::unique_ptr<server::DbConnection> db = server::OpenDatabase(options.db);
    server::CreateSchema(*db);
}

// Runs the daemon from start to stop on the main thread. The order matters: heap limit and signal
// mask first, then the database, the application server, and last the HTTP server that lets calls
// in.
int serve(const Options& options)
{
    limitHeaps();
    // Blocked before any thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so those started later block both
    // signals too. A signal that arrives during start-up stays pending and is taken by sigwait
    // once the server is listening.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    prepareDatabase(options);
    server::ServerSettings settings;
    settings.dbUri = options.db;
    settings.shortDateFormat = options.dateFormat;
    settings.maxAnswerRows = options.maxRows;
    settings.maxAnswerBytes = options.maxAnswerBytes;
    settings.login = options.login;
    // The three login times replace whatever options.login carried for them, so this must follow
    // the copy above.
    settings.login.firstDelay = std::chrono::seconds{options.firstDelaySeconds};
    settings.login.lockTime = std::chrono::minutes{options.lockMinutes};
    settings.login.window = std::chrono::minutes{options.windowMinutes};
    server::AppServer app(settings);

    server::HttpRpcServer::Options http;
    splitListen(options.listen, http);
    http.tlsCertFile = options.tlsCert;
    http.tlsKeyFile = options.tlsKey;
    http.maxBodyBytes = options.maxBody;
    http.readTimeout = std::chrono::seconds(options.readTimeout);
    http.idleTimeout = std::chrono::seconds(options.idleTimeout);
    http.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    http.threads = options.threads;
    http.verbose = options.verbose;
    raiseOpenFilesLimit();
    // Declared after app and therefore destroyed before it, while the dispatcher it was given
    // still exists.
    server::HttpRpcServer httpServer(app.Dispatcher(), http);
    // The port printed below is the one Listen() returns, not the requested one, which may be 0.
    const int port = httpServer.Listen();
    const bool tls = !options.tlsCert.empty();
    const bool v6 = http.host.find(':') != std::string::npos;
    std::printf("vnmqolba-server escuchando en %s://%s%s%s:%d\n", tls ? "https" : "http", v6 ? "[" : "",
                http.host.c_str(), v6 ? "]" : "", port);
    // Output to a pipe or a file is held in a buffer; without the flush, a program waiting for
    // this line might not see it while the server runs.
    std::fflush(stdout);

    int signal = 0;
    // The main thread sleeps here for the whole life of the server and wakes only for one of the
    // two blocked signals.
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "vnmqolba-server: deteniendo (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    httpServer.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Servidor de aplicaciones del reporte de nivel de endeudamiento", "vnmqolba-server"};
    Options options;
    app.add_option("--db", options.db, "Base de datos: sqlite:RUTA o postgresql://...")->required();
    app.add_option("--listen", options.listen, "Dirección y puerto de escucha (HOST:PUERTO)");
    auto* cert = app.add_option("--tls-cert", options.tlsCert, "Certificado PEM: sirve HTTPS");
    auto* key = app.add_option("--tls-key", options.tlsKey, "Clave privada PEM del certificado");
    // Each option requires the other, so serve() can decide between HTTP and HTTPS by looking at
    // the certificate alone.
    cert->needs(key);
    key->needs(cert);
    // Accepts from 1 KiB up to 4 GiB (1 << 32 bytes).
    app.add_option("--max-body", options.maxBody, "Tamaño máximo de una petición en bytes")
        ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 32));
    // The field is signed, so a negative number would parse; the check refuses it and leaves 0 as
    // the way to say no limit.
    app.add_option("--max-rows", options.maxRows, "Filas máximas de una lectura de un proveedor (0: sin límite)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-answer-bytes", options.maxAnswerBytes,
                   "Tamaño máximo en bytes del paquete de una lectura de un proveedor (0: sin límite)");
    app.add_option("--read-timeout", options.readTimeout,
                   "Segundos para recibir las cabeceras de una petición y máximo silencio dentro de ella")
        ->check(CLI::Range(1u, 3600u));
    app.add_option("--idle-timeout", options.idleTimeout,
                   "Segundos que una conexión puede esperar su siguiente petición")
        ->check(CLI::Range(1u, 86400u));
    app.add_option("--max-connections-per-address", options.maxConnectionsPerAddress,
                   "Conexiones simultáneas desde una misma dirección (0: sin límite)");
    app.add_option("--threads", options.threads, "Hilos que atienden peticiones (0: según los procesadores)");
    app.add_option("--date-format", options.dateFormat, "Formato corto de fecha de las sesiones");
    app.add_flag("--verbose", options.verbose, "Una línea por llamada: método, estado, duración, origen");
    app.add_flag("--seed-demo", options.seedDemo, "Siembra la empresa de demostración si la base no tiene usuarios");
    addLoginOptions(app, options);
    try {
        app.parse(argc, argv);
        // Inside the try so that failures while starting, such as a bad listen address or a
        // database error, end as one line on stderr and exit code 1.
        return serve(options);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help through a ParseError; exit() prints the right text and gives
        // the exit code, 0 for help. This handler must stay first, since ParseError is a
        // std::exception too.
        return app.exit(e);
    } catch (const std::exception& e) {
        std::cerr << "vnmqolba-server: " << e.what() << '\n';
        return 1;
    }
}
