/*
 * Owns one descriptor from OpenRegularFile, or -1 when it refused the name. Every member checks it
 * first, so after a failed open size gives -1, truncate and write give false, and the destructor
 * closes nothing.
 */
#include "localfile.h"

#include "safeopen.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quelb::toolkit {

LocalFile::LocalFile(const char *name, Mode mode)
    : fd_(OpenRegularFile(name,
                          mode == Mode::Read       ? OpenFor::Read
                          : mode == Mode::Truncate ? OpenFor::Replace
                                                   : OpenFor::Append,
                          Links::Refuse))
{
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
        // A return of 0 would never shorten the text, so it ends the loop as a failure instead of
        // spinning. A short write drops the bytes already written and tries again with the rest.
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace quelb::toolkit
