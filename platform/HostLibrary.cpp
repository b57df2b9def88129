/*
 * Turns a ".dll" style name into a shared object name, opens it with dlopen and owns the handle.
 * Load tries the folders from SearchFolders in order and then the bare name, leaving either a path
 * or an error text behind; Symbol looks up entries in the handle it obtained. A null handle_ means
 * nothing is held, and Unload, repeated loads and moved-from objects all rely on that.
 */
#include "platform/HostLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace plat {

namespace {

bool endsWithDll(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string_view ext = name.substr(name.size() - 4);
    // Setting bit 0x20 lower-cases ASCII letters, so ".DLL" matches too.
    return ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 'l';
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A file directly under the root keeps "/" as its folder instead of an empty string, which
    // would mean unknown.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string absolute(const char* path)
{
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

// The shared object (or program) this code was linked into.
std::string moduleFolder()
{
    Dl_info info{};
    // dladdr finds the module that contains this variable's address, so it must be defined in this
    // code.
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) != 0 && info.dli_fname && std::string_view(info.dli_fname).find('/') !=
                                                                std::string_view::npos)
        return folderOf(absolute(info.dli_fname));
    // The main program is reported by the name it was started with.
    return folderOf(absolute("/proc/self/exe"));
}

bool isReadableFile(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::string LibraryFileName(std::string_view originalName)
{
    const std::size_t slash = originalName.find_last_of("/\\");
    if (slash != std::string_view::npos)
        originalName.remove_prefix(slash + 1);
    if (endsWithDll(originalName))
        originalName.remove_suffix(4);
    return "lib" + std::string(originalName) + ".so";
}

THostLibrary::THostLibrary(std::string originalName) : name_(std::move(originalName)) {}

THostLibrary::~THostLibrary()
{
    Unload();
}

THostLibrary::THostLibrary(THostLibrary&& other) noexcept
    : name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)),
      handle_(std::exchange(other.handle_, nullptr)),
      released_(other.released_)
{
}

THostLibrary& THostLibrary::operator=(THostLibrary&& other) noexcept
{
    if (this != &other) {
        // Must run before the members are overwritten: it closes the old handle according to the
        // old released_ flag.
        Unload();
        name_ = std::move(other.name_);
        path_ = std::move(other.path_);
        lastError_ = std::move(other.lastError_);
        handle_ = std::exchange(other.handle_, nullptr);
        released_ = other.released_;
    }
    return *this;
}

std::vector<std::string> THostLibrary::SearchFolders()
{
    std::vector<std::string> folders;
    if (std::string own = moduleFolder(); !own.empty())
        folders.push_back(own);
    if (const char* list = std::getenv("VARUNO_LIBRARY_PATH")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            // Empty entries are skipped, so "a::b" gives two folders.
            if (std::string_view folder = rest.substr(0, colon); !folder.empty())
                folders.emplace_back(folder);
            rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        }
    }
    return folders;
}

bool THostLibrary::Load()
{
    if (handle_)
        return true;
    const std::string file = LibraryFileName(name_);
    auto open = [&](const std::string& candidate) {
        // RTLD_NOW makes unresolved functions fail here rather than at their first call, and
        // RTLD_LOCAL keeps the library's symbols out of later lookups by others.
        handle_ = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            path_ = candidate;
            lastError_.clear();
        }
        return handle_ != nullptr;
    };
    // A file that is there but does not load (wrong format, missing
    // dependencies) does not hide one further down the path.
    std::string failure;
    for (const std::string& folder : SearchFolders()) {
        const std::string candidate = folder + "/" + file;
        if (!isReadableFile(candidate))
            continue;
        if (open(candidate))
            return true;
        // Read at once, because a later dl call may replace the message. The last file that failed
        // is the one reported.
        const char* why = ::dlerror();
        failure = why ? why : "error desconocido";
    }
    // The bare name lets the dynamic loader use its own search path.
    if (open(file))
        return true;
    lastError_ = failure.empty() ? "No se encontró la librería " + file
                                 : "No se pudo cargar la librería " + file + ": " + failure;
    return false;
}

void THostLibrary::Unload()
{
    // After Release the handle is forgotten but left open, even on an explicit Unload.
    if (handle_ && !released_)
        ::dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

void* THostLibrary::Symbol(const char* name) const
{
    // In glibc a null handle is RTLD_DEFAULT, so without this test the lookup would search the
    // whole program.
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace plat
