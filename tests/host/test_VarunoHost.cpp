/*
 * Runs the varuno-host program as a separate process and judges it by its exit code and printed
 * text. Each test supplies environment settings and arguments to ejecutar, which builds a shell
 * command and collects the result. The runs share one pair of data and configuration folders, so
 * what one run stores there can be found by the next.
 */
#include "tests/host/ModuloPrueba.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Resultado {
    // Stays -1 when the command could not be started, and is also the value when it did not exit
    // normally, so it cannot be mistaken for an exit code.
    int estado = -1;
    std::string salida;  // standard output and error together
};

// varuno-host with the given environment and arguments, offscreen unless
// another platform is named. Its demo mode seeds the embedded database of
// the user's folders: the tests' own, never the user's.
Resultado ejecutar(const std::string& entorno, const std::string& argumentos,
                   const std::string& plataforma = "offscreen")
{
    // Static, so the folders last until the test program ends.
    static const TempFolder carpetas;
    // The caller's text comes right after env because its -u options must precede the assignments.
    // The arguments are not quoted: the shell splits them into words.
    const std::string orden = "env " + entorno + " XDG_DATA_HOME='" + carpetas / "datos" + "' XDG_CONFIG_HOME='" +
                              carpetas / "config" + "' QT_QPA_PLATFORM=" + plataforma + " '" + CarpetaBin() +
                              "/varuno-host' " + argumentos + " 2>&1";
    Resultado r;
    FILE* proceso = ::popen(orden.c_str(), "r");
    if (!proceso)
        return r;
    char bloque[512];
    while (std::fgets(bloque, sizeof bloque, proceso))
        r.salida += bloque;
    const int estado = ::pclose(proceso);
    r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return r;
}

// Without any display: the help needs no platform plugin.
TEST(VarunoHostTest, LaAyudaNombraLasOpcionesDeLaSesion)
{
    // With xcb and no display, starting the graphical platform would fail, so an exit code of 0
    // shows that the help is answered before that.
    const Resultado r = ejecutar("-u DISPLAY -u WAYLAND_DISPLAY", "--help", "xcb");
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_NE(r.salida.find("varuno-host [options]"), std::string::npos) << r.salida;
    for (const char* opcion : {"--protocol", "--alias", "--server", "--user", "--company", "--criteria", "--version",
                               "--password-file", "--settings", "--quit-after-load"})
        EXPECT_NE(r.salida.find(opcion), std::string::npos) << opcion;
}

TEST(VarunoHostTest, CargaElModuloIncrustaSuVentanaYSeCierra)
{
    const Resultado r = ejecutar("VARUNO_PASSWORD=secreto",
                                 "--user DEMO --company 1D --criteria INFO_DEPUR --quit-after-load");
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_NE(r.salida.find("Módulo cargado, ventana "), std::string::npos) << r.salida;
}

TEST(VarunoHostTest, SinClaveTerminaConElMensaje)
{
    // Removes any password variable inherited from the developer's shell, which would otherwise
    // let the program go on.
    const Resultado r = ejecutar("-u VARUNO_PASSWORD", "--user DEMO --quit-after-load");
    EXPECT_EQ(r.estado, 1) << r.salida;
    EXPECT_NE(r.salida.find("Falta la clave del usuario"), std::string::npos) << r.salida;
}

TEST(VarunoHostTest, UnArchivoDeSesionInexistenteTerminaConElMensaje)
{
    // A password is supplied so that the missing session file is the only reason to stop.
    const Resultado r = ejecutar("VARUNO_PASSWORD=x", "--settings /nonexistent/sesion.ini --quit-after-load");
    EXPECT_EQ(r.estado, 1) << r.salida;
    EXPECT_NE(r.salida.find("No existe el archivo de sesión: /nonexistent/sesion.ini"), std::string::npos)
        << r.salida;
}

}  // namespace
