/*
 * Maps registry keys onto sections of an INI file: the key A\B is the section [A\B], and its
 * values are the lines in it. Opening a key sets the current path that value reads and writes use,
 * and CloseKey drops it. Key names are resolved against that path unless they start with a
 * backslash. No tree is stored, so a parent exists as long as some section lies below it.
 */
#include "platform/TRegistry.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/UserFolders.h"


namespace plat {

namespace {

// "\A\\ B \" -> "A\B": names trimmed as the file trims its section
// names (else a key opened with a trailing blank or line end would not be
// found again), empty parts dropped.
std::string joinParts(std::string_view base, std::string_view key)
{
    std::string path;
    // Base "A\B" with key " C \" gives "A\B\C": the blanks go, and the empty part after the last
    // separator is dropped.
    for (std::string_view part : {base, key}) {
        while (!part.empty()) {
            const std::size_t sep = part.find('\\');
            const std::string name = Trim(part.substr(0, sep));
            if (!name.empty())
                path.append(path.empty() ? "" : "\\").append(name);
            part.remove_prefix(sep == std::string_view::npos ? part.size() : sep + 1);
        }
    }
    return path;
}

bool isSameOrBelow(const std::string& section, const std::string& key)
{
    if (key.empty())
        return true;
    // Folded first: a letter and its capital may differ in length (ſ, S).
    const std::string s = AnsiUpperCase(section), k = AnsiUpperCase(key);
    if (s.compare(0, k.size(), k) != 0)
        return false;
    // A matching start is not enough: "A\B2" begins with "A\B" but is a different key, while
    // "A\B\C" has a separator at that point and lies below it.
    return s.size() == k.size() || s[k.size()] == '\\';
}

// The folder of the settings file, created owner-only before the first write.
void prepareFolder(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    // A file in the current or the root directory needs no folder created.
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string folder = fileName.substr(0, slash);
    if (!ForceDirectories(folder, FolderAccess::OwnerOnly))
        throw EInOutError("No se pudo crear la carpeta '" + folder + "' del registro");
}

}  // namespace

TRegistry::TRegistry() : TRegistry(RegistryFilePath()) {}

TRegistry::TRegistry(std::string fileName) : file_(std::move(fileName), IniFileAccess::OwnerOnly) {}

bool TRegistry::OpenKey(std::string_view key, bool canCreate)
{
    const std::string path = resolve(key);
    // The path is already complete, and the leading backslash stops KeyExists from resolving it
    // again. With A open, "B" becomes "A\B"; without the backslash the search would be for
    // "A\A\B".
    if (!KeyExists("\\" + path)) {
        if (!canCreate)
            return false;
        prepareFolder(file_.FileName());
        file_.CreateSection(path);
    }
    // Changed only once the key exists, so a failed open leaves the earlier key open.
    currentPath_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key)
{
    const std::string path = resolve(key);
    if (!KeyExists("\\" + path))
        return false;
    currentPath_ = path;
    open_ = true;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    open_ = false;
    readOnly_ = false;
}

bool TRegistry::KeyExists(std::string_view key) const
{
    const std::string path = resolve(key);
    for (const std::string& section : file_.ReadSections())
        if (isSameOrBelow(section, path))
            return true;
    // The root exists even when the file has no sections.
    return path.empty();
}

bool TRegistry::CreateKey(std::string_view key)
{
    const std::string path = resolve(key);
    if (!KeyExists("\\" + path)) {
        prepareFolder(file_.FileName());
        file_.CreateSection(path);
    }
    return true;
}

bool TRegistry::DeleteKey(std::string_view key)
{
    const std::string path = resolve(key);
    if (path.empty())
        return false;  // the hive itself stays
    bool found = false;
    // The loop runs over its own copy of the names, so erasing sections does not disturb it. Keys
    // below the given one go too, each with its own write of the file.
    for (const std::string& section : file_.ReadSections())
        if (isSameOrBelow(section, path)) {
            file_.EraseSection(section);
            found = true;
        }
    return found;
}

std::string TRegistry::ReadString(std::string_view name) const
{
    return open_ ? file_.ReadString(currentPath_, name, "") : std::string();
}

void TRegistry::WriteString(std::string_view name, std::string_view value)
{
    checkWritable(name);
    prepareFolder(file_.FileName());
    // The open key may exist only as a parent of other sections; this write then adds its own
    // section.
    file_.WriteString(currentPath_, name, value);
}

bool TRegistry::ValueExists(std::string_view name) const
{
    return open_ && file_.ValueExists(currentPath_, name);
}

bool TRegistry::DeleteValue(std::string_view name)
{
    checkWritable(name);
    if (!file_.ValueExists(currentPath_, name))
        return false;
    file_.DeleteKey(currentPath_, name);
    return true;
}

std::string TRegistry::resolve(std::string_view key) const
{
    const bool absolute = key.starts_with('\\');
    // With no key open, a relative name starts at the root just as an absolute one does.
    return joinParts(absolute || !open_ ? std::string_view() : std::string_view(currentPath_), key);
}

void TRegistry::checkWritable(std::string_view name) const
{
    if (!open_)
        throw EInOutError("No hay una clave del registro abierta para escribir el valor '" + std::string(name) + "'");
    if (readOnly_)
        throw EInOutError("La clave del registro '\\" + currentPath_ + "' está abierta solo para lectura");
}

}  // namespace plat
