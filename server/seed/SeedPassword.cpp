/*
 * Settles the seeded user's password by trying its sources in order and stopping at the first that
 * applies. A named file is final: when it is unreadable or starts with an empty line, the
 * exception leaves and no later source is tried. A filled writtenTo marks a generated password.
 */
#include "server/seed/SeedPassword.h"

#include "server/session/PasswordHash.h"

#include "platform/Exception.h"
#include "platform/TIniFile.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace server {

namespace {

std::string firstLineOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw plat::EInOutError("No se pudo leer el archivo de clave '" + file + "': " + std::strerror(errno));
    std::string line;
    std::getline(in, line);
    // Binary mode keeps the carriage return of a CRLF file, which would otherwise become part of
    // the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        throw plat::Exception("El archivo de clave '" + file + "' no tiene una clave en su primera línea");
    return line;
}

}  // namespace

std::string DemoSettingsPath() { return plat::UserConfigDir() + "/demo.ini"; }

SeedPassword ResolveSeedPassword(const std::string& passwordFile, const std::string& user,
                                 const std::string& maskedDatabaseUri)
{
    if (!passwordFile.empty())
        return {firstLineOf(passwordFile), {}};
    // A variable that is set but empty counts as unset.
    if (const char* fromEnvironment = std::getenv("VARUNO_PASSWORD"); fromEnvironment && *fromEnvironment)
        return {fromEnvironment, {}};
    SeedPassword generated{RandomPassword(), DemoSettingsPath()};
    // The folder has to be there before the settings file is written into it.
    plat::ForceUserConfigDir();
    plat::TIniFile settings(generated.writtenTo, plat::IniFileAccess::OwnerOnly);
    settings.WriteString("Demo", "Usuario", user);
    settings.WriteString("Demo", "Clave", generated.password);
    settings.WriteString("Demo", "BaseDatos", maskedDatabaseUri);
    return generated;
}

}  // namespace server
