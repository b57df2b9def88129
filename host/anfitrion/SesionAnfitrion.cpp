/*
 * Fills a session from an ini file and finds the password that goes with it. Settings are overlaid
 * on the values the caller already has, while the password functions try their sources in a fixed
 * order and stop at the first one given.
 */
#include "host/anfitrion/SesionAnfitrion.h"

#include "platform/Exception.h"
#include "platform/TIniFile.h"
#include "server/EmbeddedServer.h"
#include "server/seed/SeedPassword.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace host {

namespace {

constexpr const char* kSeccion = "Sesion";

void leerValor(const plat::TIniFile& ini, const char* clave, std::string& destino)
{
    // An absent key leaves the caller's value alone, so a file may list just the settings it
    // changes.
    if (ini.ValueExists(kSeccion, clave))
        destino = ini.ReadString(kSeccion, clave, destino);
}

}  // namespace

void LeerArchivoSesion(const std::string& ruta, SesionAnfitrion& sesion)
{
    if (!std::filesystem::exists(ruta))
        throw plat::EInOutError("No existe el archivo de sesión: " + ruta);
    const plat::TIniFile ini(ruta);
    leerValor(ini, "Protocolo", sesion.protocolo);
    leerValor(ini, "Alias", sesion.alias);
    leerValor(ini, "Servidor", sesion.servidor);
    leerValor(ini, "Usuario", sesion.usuario);
    leerValor(ini, "Empresa", sesion.empresa);
    leerValor(ini, "Criterios", sesion.criterios);
    leerValor(ini, "Version", sesion.versionFecha);
    leerValor(ini, "ArchivoClave", sesion.archivoClave);
}

std::optional<std::string> ClaveIndicada(const std::string& archivoClave)
{
    if (!archivoClave.empty()) {
        std::ifstream archivo(archivoClave);
        std::string linea;
        // An empty file fails here, as getline finds nothing to read; a blank first line passes
        // and gives an empty password.
        if (!archivo || !std::getline(archivo, linea))
            throw plat::EInOutError("No se pudo leer el archivo de la clave: " + archivoClave);
        // A file with Windows line ends leaves "abc\r" after getline, which becomes "abc".
        if (!linea.empty() && linea.back() == '\r')
            linea.pop_back();
        return linea;
    }
    if (const char* clave = std::getenv("VARUNO_PASSWORD"))
        return std::string(clave);
    return std::nullopt;
}

std::string ClaveDemo()
{
    if (const char* clave = std::getenv("VARUNO_PASSWORD"))
        return clave;
    // Must run before the read below, because seeding a new database is what writes the settings
    // file.
    server::PrepareEmbeddedDatabase(server::EmbeddedDatabaseUri());
    const std::string clave = plat::TIniFile(server::DemoSettingsPath()).ReadString("Demo", "Clave", "");
    if (clave.empty())
        throw plat::Exception("No se conoce la clave del usuario de demostración: use VARUNO_PASSWORD o --password-file");
    return clave;
}

}  // namespace host
