// The test attachment service as a program, for end-to-end tests that run
// the module and the application server as separate processes. Prints the
// service's address on its first line once it listens; ends on SIGINT or
// SIGTERM. Loopback only unless --host says otherwise.

#include "ServicioAdjuntosPrueba.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"Servicio de adjuntos de prueba"};
    std::string carpeta;
    std::string host = "127.0.0.1";
    int puerto = 0;
    app.add_option("--carpeta", carpeta, "Carpeta donde se guardan los archivos")->required();
    app.add_option("--host", host, "Dirección donde escuchar");
    app.add_option("--puerto", puerto, "Puerto (0: uno libre)");
    CLI11_PARSE(app, argc, argv);

    // Blocked before any thread starts, so that only sigwait sees them.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    try {
        services::prueba::ServicioAdjuntosPrueba servicio(carpeta);
        servicio.Iniciar(host, puerto);
        std::cout << servicio.Url() << std::endl;
        int senal = 0;
        sigwait(&senales, &senal);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
