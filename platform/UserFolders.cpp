/*
 * Works out per-user paths from environment variables, with defaults under the home folder, and
 * creates folders on request. No state is kept: the path getters read the environment on each
 * call, so a changed variable shows up in the next one. Both xdgDir and overridden read through
 * env, which trims trailing slashes. Creation goes through makeFolders, whose errno result becomes
 * a bool in ForceDirectories and an EInOutError in the two functions that return a path.
 */
#include "platform/UserFolders.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace plat {

namespace {

std::string withoutTrailingSlash(std::string path)
{
    // Stopping at one character keeps the root "/" intact, while "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The variable's value, or empty when unset or empty.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? withoutTrailingSlash(value) : std::string();
}

std::string homeDir()
{
    if (std::string home = env("HOME"); !home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when no entry matches, hence the test of found. pw_dir points into
    // buffer, so it must be copied out before returning.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return withoutTrailingSlash(found->pw_dir);
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the default under the home folder.
std::string xdgDir(const char* variable, const char* underHome)
{
    const std::string value = env(variable);
    return value.starts_with('/') ? value : homeDir() + "/" + underHome;
}

// Unlike xdgDir, this takes a relative value as it stands.
std::string overridden(const char* variable, const std::string& fallback)
{
    std::string value = env(variable);
    return value.empty() ? fallback : value;
}

// 0 on success, else the errno of the step that failed.
int makeFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        return ENOENT;
    // Walks the prefixes from the top: "/a/b" creates "/a", then "/a/b" once find gives npos.
    // Starting at 1 keeps a leading slash from yielding an empty prefix.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return errno;
        if (end == std::string::npos)
            break;
    }
    // EEXIST above may also mean a plain file, so the final path is checked to be a folder; stat
    // follows symbolic links.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

mode_t modeFor(FolderAccess access)
{
    return access == FolderAccess::OwnerOnly ? 0700 : 0777;
}

std::string forced(const std::string& path)
{
    if (const int err = makeFolders(path, modeFor(FolderAccess::OwnerOnly)))
        throw EInOutError("No se pudo crear la carpeta '" + path + "': " + SystemErrorText(err));
    return path;
}

}  // namespace

std::string UserConfigDir()
{
    return xdgDir("XDG_CONFIG_HOME", ".config") + "/varuno";
}

std::string UserDataDir()
{
    return xdgDir("XDG_DATA_HOME", ".local/share") + "/varuno";
}

std::string UserCacheDir()
{
    return xdgDir("XDG_CACHE_HOME", ".cache") + "/varuno";
}

std::string TextosIniPath()
{
    return overridden("VARUNO_TEXTOS_INI", UserConfigDir() + "/Textos.ini");
}

std::string ConsultasDir()
{
    return overridden("VARUNO_CONSULTAS_DIR", UserDataDir() + "/Consultas");
}

std::string RegistryFilePath()
{
    return overridden("VARUNO_REGISTRY_FILE", UserConfigDir() + "/registry.ini");
}

std::string TempDir()
{
    return overridden("TMPDIR", "/tmp");
}

bool ForceDirectories(const std::string& path, FolderAccess access)
{
    return makeFolders(withoutTrailingSlash(path), modeFor(access)) == 0;
}

std::string ForceUserConfigDir()
{
    return forced(UserConfigDir());
}

std::string ForceUserDataDir()
{
    return forced(UserDataDir());
}

}  // namespace plat
