/*
 * Creates an empty, uniquely named file beside the target, to be filled by name or through Commit,
 * then renames it over the target. Failures go through Fail, which throws. The destructor unlinks
 * the file unless the rename succeeded and set committed_.
 */
#include "report/TargetFile.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "platform/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rpt {

// temp_ is built from target_, not from the moved-from parameter; this relies on target_ being
// declared first.
TargetFile::TargetFile(std::string target) : target_(std::move(target)), temp_(target_ + ".XXXXXX")
{
    // The rename at the end would refuse a folder; say so before any work.
    if (std::error_code ec; std::filesystem::is_directory(target_, ec)) {
        temp_.clear();
        Fail(EISDIR);
    }
    const int fd = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        temp_.clear();
        Fail(err);
    }
    // mkostemp makes it private; a report is an ordinary document.
    ::fchmod(fd, 0644);
    ::close(fd);
}

TargetFile::~TargetFile()
{
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
}

void TargetFile::Commit()
{
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    committed_ = true;
}

void TargetFile::Commit(std::string_view contents)
{
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        Fail(errno);
    bool ok = plat::WriteAll(fd, contents);
    // errno is saved before close can overwrite it, and a close error counts only when the write
    // succeeded, so the first failure is reported.
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        Fail(err);
    Commit();
}

void TargetFile::Fail(int errorNumber) const
{
    throw plat::EInOutError("No se puede escribir el archivo " + target_ + ": " +
                            plat::SystemErrorText(errorNumber));
}

}  // namespace rpt
