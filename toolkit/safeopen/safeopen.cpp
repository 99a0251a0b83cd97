#include "safeopen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelb::toolkit {

namespace {

int purposeFlags(OpenFor purpose)
{
    switch (purpose) {
    case OpenFor::Read:
        return O_RDONLY;
    case OpenFor::Replace:
        return O_WRONLY;
    case OpenFor::Append:
        return O_WRONLY | O_APPEND;
    }
    return O_RDONLY;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int OpenRegularFile(const char *path, OpenFor purpose, Links links)
{
    if (!path)
        return -1;
    // O_NONBLOCK covers a FIFO put in the name's place between the look and
    // the open; O_NOCTTY a terminal put there.
    const int flags = purposeFlags(purpose) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (links == Links::Refuse ? O_NOFOLLOW : 0);
    const bool creates = purpose != OpenFor::Read;
    // A name that appears or goes between the look and the open is looked at
    // once more.
    for (int look = 0; look < 2; ++look) {
        // Opening a terminal, tape or other device acts on it: only a name
        // that is a regular file now, or a missing one to create, is opened.
        struct stat named {};
        const bool missing = (links == Links::Follow ? ::stat(path, &named) : ::lstat(path, &named)) != 0;
        if (missing && !(creates && errno == ENOENT))
            return -1;
        if (!missing && !S_ISREG(named.st_mode))
            return -1;
        // A chosen name may be a link to a file still to be made; a scratch
        // name is made afresh, so nothing put there since is opened.
        const int create = !missing ? 0 : links == Links::Follow ? O_CREAT : O_CREAT | O_EXCL;
        const int fd = ::open(path, flags | create, 0666);
        if (fd < 0) {
            if (creates && (errno == ENOENT || errno == EEXIST))
                continue;
            return -1;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || (!missing && !sameFile(named, opened)) ||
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
    return -1;
}

} // namespace quelb::toolkit
