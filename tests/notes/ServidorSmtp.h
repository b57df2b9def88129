#pragma once
// A mail server of the test's own on loopback (servidor_smtp.py beside this
// file, on the system's python3 with aiosmtpd), started on a free port and
// stopped when the object goes. The messages it accepted are read back
// from its folder. A test certificate for 127.0.0.1 is made with the
// openssl command line.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace notastest {

// Certificate and key, self-signed for 127.0.0.1; false when openssl fails.
inline bool CrearCertificado(const std::string& carpeta, const std::string& nombre)
{
    const std::string orden = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                              carpeta + "/" + nombre + ".key' -out '" + carpeta + "/" + nombre +
                              ".pem' >/dev/null 2>&1";
    return std::system(orden.c_str()) == 0;
}

class ServidorSmtp {
public:
    struct Opciones {
        std::string modo = "plano";
        std::string certificado = "";  // base name in the folder, for starttls and tls
        std::string usuario = "";
        std::string clave = "";
    };

    ServidorSmtp(const std::string& carpeta, const Opciones& o) : carpeta_(carpeta + "/buzon-" + o.modo)
    {
        std::filesystem::create_directories(carpeta_);
        const std::string guion = (std::filesystem::path(__FILE__).parent_path() / "servidor_smtp.py").string();
        std::vector<std::string> args = {"/usr/bin/python3", "-W", "ignore", guion, "--modo", o.modo, "--carpeta", carpeta_};
        if (!o.certificado.empty()) {
            args.insert(args.end(), {"--cert", carpeta + "/" + o.certificado + ".pem", "--llave",
                                     carpeta + "/" + o.certificado + ".key"});
        }
        if (!o.usuario.empty())
            args.insert(args.end(), {"--usuario", o.usuario, "--clave", o.clave});
        int tubo[2];
        if (pipe(tubo) != 0)
            return;
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&acciones, tubo[0]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &acciones, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&acciones);
        close(tubo[1]);
        puerto_ = leerPuerto(tubo[0]);
        close(tubo[0]);
    }

    ~ServidorSmtp()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int estado = 0;
            waitpid(pid_, &estado, 0);
        }
    }

    ServidorSmtp(const ServidorSmtp&) = delete;
    ServidorSmtp& operator=(const ServidorSmtp&) = delete;

    // 0 when it did not start.
    int Puerto() const { return puerto_; }

    // The messages accepted so far, each with its envelope first.
    std::vector<std::string> Mensajes() const
    {
        std::vector<std::string> mensajes;
        for (int n = 1;; ++n) {
            std::ifstream f(carpeta_ + "/" + std::to_string(n) + ".eml", std::ios::binary);
            if (!f)
                return mensajes;
            std::ostringstream texto;
            texto << f.rdbuf();
            mensajes.push_back(texto.str());
        }
    }

private:
    static int leerPuerto(int fd)
    {
        std::string linea;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < limite) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c = 0;
            if (read(fd, &c, 1) != 1)
                return 0;
            if (c == '\n')
                return std::atoi(linea.c_str());
            linea += c;
        }
        return 0;
    }

    std::string carpeta_;
    pid_t pid_ = -1;
    int puerto_ = 0;
};

}  // namespace notastest
