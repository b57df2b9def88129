#include "report/TargetFile.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rpt {

namespace {

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

TargetFile::TargetFile(std::string target) : target_(std::move(target)), temp_(target_ + ".XXXXXX")
{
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
    bool ok = WriteAll(fd, contents);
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
