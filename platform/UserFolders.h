#pragma once
// Where the system keeps its files on this platform. The fixed Windows
// locations of the original become folders of the XDG base directories,
// each overridable by environment (tests point them at temporary folders):
//
//   UserConfigDir()  $XDG_CONFIG_HOME/varuno  (~/.config/varuno)
//   UserDataDir()    $XDG_DATA_HOME/varuno    (~/.local/share/varuno)
//   UserCacheDir()   $XDG_CACHE_HOME/varuno   (~/.cache/varuno)
//   TextosIniPath()  $VARUNO_TEXTOS_INI      or UserConfigDir()/Textos.ini
//   ConsultasDir()   $VARUNO_CONSULTAS_DIR   or UserDataDir()/Consultas
//   RegistryFilePath() $VARUNO_REGISTRY_FILE or UserConfigDir()/registry.ini
//   TempDir()        $TMPDIR or /tmp
//
// Paths come without a trailing "/". Nothing here creates a folder except
// ForceDirectories and the Force... functions.

#include <string>

namespace plat {

std::string UserConfigDir();
std::string UserDataDir();
std::string UserCacheDir();
std::string TextosIniPath();
std::string ConsultasDir();
std::string RegistryFilePath();
std::string TempDir();

enum class FolderAccess {
    Shared,     // new folders 0777 less the umask
    OwnerOnly,  // new folders 0700 (settings, the embedded database)
};

// Creates the folder and every missing parent. True when the folder exists
// afterwards; false when it cannot be created (the platform's convention).
// Folders that already exist keep their permissions.
bool ForceDirectories(const std::string& path, FolderAccess access = FolderAccess::Shared);

// The user's configuration and data folders, created owner-only when
// missing. Raise EInOutError "No se pudo crear la carpeta '<path>': ..."
std::string ForceUserConfigDir();
std::string ForceUserDataDir();

}  // namespace plat
