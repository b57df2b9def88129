#pragma once

// The temporary file an output is written into, beside its target so that
// the final rename stays on one file system. The target is touched only by
// Commit(); the destructor removes a temporary that was never committed.
// A folder as the target fails at construction. Failing to create, write or rename raises plat::EInOutError
// "No se puede escribir el archivo <target>: <reason>".

#include <string>
#include <string_view>

namespace rpt {

class TargetFile {
public:
    explicit TargetFile(std::string target);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    const std::string& Target() const { return target_; }
    // Exists (empty) from construction on, for libraries that open by name.
    const std::string& TempPath() const { return temp_; }

    // Renames the temporary, as its writer left it, over the target.
    void Commit();
    // Writes contents into the temporary, then commits.
    void Commit(std::string_view contents);

    [[noreturn]] void Fail(int errorNumber) const;

private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};

}  // namespace rpt
