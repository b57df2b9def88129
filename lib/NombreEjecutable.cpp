/*
 * Resolves the /proc/self/exe link to the running binary's file name and drops a trailing ".exe",
 * in any letter case.
 */
#include "lib/NombreEjecutable.h"

#include "platform/StrUtils.h"

#include <filesystem>

std::string NombreEjecutable()
{
    std::error_code error;
    const std::string nombre = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (nombre.size() > 4 && plat::SameText(nombre.substr(nombre.size() - 4), ".exe"))
        return nombre.substr(0, nombre.size() - 4);
    // A link that cannot be read raises nothing and ends here as an empty name.
    return nombre;
}
