#pragma once
// The suite's host libraries, named as on the original platform
// ("VLuParams.dll") and loaded as shared objects ("libVLuParams.so") from,
// in this order: the folder of the module that holds this code, the folders
// of $VARUNO_LIBRARY_PATH (colon separated), the system's search path.
//
// The object owns what it loaded and unloads it when it goes, unless
// Release() was called (some callers keep a library for the life of the
// process). A missing library or entry is no error here: Load answers
// false and Symbol nullptr, and the callers decide what to raise.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plat {

// "VLuParams.dll" -> "libVLuParams.so"; a name without ".dll" keeps its base.
std::string LibraryFileName(std::string_view originalName);

class THostLibrary {
public:
    explicit THostLibrary(std::string originalName);
    ~THostLibrary();
    THostLibrary(const THostLibrary&) = delete;
    THostLibrary& operator=(const THostLibrary&) = delete;
    THostLibrary(THostLibrary&& other) noexcept;
    THostLibrary& operator=(THostLibrary&& other) noexcept;

    // True when loaded (also when it already was); false with LastError() set.
    bool Load();
    bool Loaded() const { return handle_ != nullptr; }
    void Unload();
    // Keeps the library loaded after this object is destroyed.
    void Release() { released_ = true; }

    // nullptr when not loaded or the entry is missing.
    void* Symbol(const char* name) const;
    template <class F>
    F Function(const char* name) const
    {
        static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>);
        return reinterpret_cast<F>(Symbol(name));
    }

    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }  // the file loaded, empty when none
    const std::string& LastError() const { return lastError_; }

    // The folders searched before the system's path, in order.
    static std::vector<std::string> SearchFolders();

private:
    std::string name_;
    std::string path_;
    std::string lastError_;
    void* handle_ = nullptr;
    bool released_ = false;
};

}  // namespace plat
