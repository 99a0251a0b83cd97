#include "localfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelb::toolkit {

LocalFile::LocalFile(const char *name, Mode mode)
{
    int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    flags |= mode == Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | (mode == Mode::Append ? O_APPEND : 0));
    const int fd = ::open(name, flags, 0666);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    // Truncated only once known to be a regular file.
    if (mode == Mode::Truncate && !truncate()) {
        ::close(fd_);
        fd_ = -1;
    }
}

LocalFile::~LocalFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t LocalFile::size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

bool LocalFile::truncate()
{
    return fd_ >= 0 && ::ftruncate(fd_, 0) == 0;
}

bool LocalFile::write(std::string_view text)
{
    if (fd_ < 0)
        return false;
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace quelb::toolkit
