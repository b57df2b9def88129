#pragma once
// Where the seeded user's password comes from: the file named by
// --password-file (its first line), else the environment variable
// VARUNO_PASSWORD, else a new random one that is written, for the user to
// read, to the settings file DemoSettingsPath() with owner-only
// permissions. Never from a command line, never printed.

#include <string>

namespace server {

struct SeedPassword {
    std::string password;
    std::string writtenTo;  // the settings file, when it was generated
};

// <user configuration folder>/demo.ini: section [Demo] with Usuario,
// Clave and BaseDatos (the database's URI, password masked).
std::string DemoSettingsPath();

// Raises plat::EInOutError when the file cannot be read or written and
// plat::Exception when the file's first line is empty.
SeedPassword ResolveSeedPassword(const std::string& passwordFile, const std::string& user,
                                 const std::string& maskedDatabaseUri);

}  // namespace server
