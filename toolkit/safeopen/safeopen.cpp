#include "safeopen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelb::toolkit {

int OpenRegularFile(const char *path, OpenFor purpose, Links links)
{
    if (!path)
        return -1;
    // Without waiting: a FIFO with no writer (or reader) would block an
    // ordinary open. Nothing is emptied before the type is known.
    int flags = O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    switch (purpose) {
    case OpenFor::Read:
        flags |= O_RDONLY;
        break;
    case OpenFor::Replace:
        flags |= O_WRONLY | O_CREAT;
        break;
    case OpenFor::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    const int fd = ::open(path, flags, 0666);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (purpose == OpenFor::Replace && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    // Regular files never block; clearing the flag keeps later reads and
    // writes plain whatever the descriptor is handed to.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace quelb::toolkit
