#pragma once
// The current user's registry hive, kept in an INI file owned by the user
// (RegistryFilePath(), mode 0600): one section per key path, one
// "name=value" line per string value. Key paths are backslash separated and
// ignore case; "\A\B" is absolute, "B" is relative to the open key. A key
// exists when its section exists or a key below it does, as in the real
// hive.
//
// Look-ups answer false or "" when something is missing; only writes
// raise: EInOutError when no key is open, the key was opened read-only, a
// name cannot be stored, or the file cannot be written.

#include "platform/TIniFile.h"

#include <string>
#include <string_view>

namespace plat {

class TRegistry {
public:
    TRegistry();  // on RegistryFilePath()
    explicit TRegistry(std::string fileName);

    // False when the key is missing and canCreate is false.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    const std::string& CurrentPath() const { return currentPath_; }  // "Software\X", empty when closed

    bool KeyExists(std::string_view key) const;
    bool CreateKey(std::string_view key);
    // Removes the key with every key below it; false when it did not exist.
    bool DeleteKey(std::string_view key);

    // Values of the open key; "" when the value or the key is missing.
    std::string ReadString(std::string_view name) const;
    void WriteString(std::string_view name, std::string_view value);
    bool ValueExists(std::string_view name) const;
    bool DeleteValue(std::string_view name);

private:
    std::string resolve(std::string_view key) const;
    void checkWritable(std::string_view name) const;

    TIniFile file_;
    std::string currentPath_;
    bool open_ = false;
    bool readOnly_ = false;
};

}  // namespace plat
