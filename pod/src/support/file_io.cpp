/*
 * Saves, reads and scratch writes files by raw descriptors. A ReplacingFile opens a fresh hidden
 * file beside its target and gathers small writes in a buffer of up to 1 MiB. It writes larger
 * spans straight through, and on commit it flushes, closes and renames the file over the target.
 * Its destructor removes the temporary file whenever commit was not reached or did not succeed.
 * InputFile reads with positioned reads, so it keeps no file position. ScratchFile loops until a
 * whole block is written.
 */
#include "file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelb {
namespace {

constexpr size_t kGatherBytes = size_t{1} << 20;
constexpr size_t kMaxSystemCall = size_t{1} << 30; // below Linux's per-call limit

// "a/b/c" gives "a/b", "/x" gives "/", and a bare name gives ".".
std::string directoryOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name in the target's folder, so the rename stays on one file
// system, and short, so a long target name does not make it too long.
int createTemporary(const std::string &target, std::string &name)
{
    static std::atomic<unsigned> serial{0};
    const std::string folder = directoryOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.quelb-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
        // O_EXCL makes an existing file a collision rather than something to reuse; only that
        // collision is retried, and any other error returns -1 at once.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

ReplacingFile::ReplacingFile(const char *target)
{
    // With no target, fd_ stays -1, so isOpen is false and commit returns false.
    if (!target || !*target)
        return;
    target_ = target;
    // A file the user may not write stays, as it would if rewritten in place.
    if (::access(target, F_OK) == 0 && ::access(target, W_OK) != 0)
        return;
    fd_ = createTemporary(target_, temporary_);
    if (fd_ < 0)
        return;
    // Saving over a file keeps its permissions, as rewriting it in place would.
    struct stat old;
    if (::stat(target, &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
    pending_.reserve(kGatherBytes);
}

ReplacingFile::~ReplacingFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

void ReplacingFile::write(std::span<const uint8_t> bytes)
{
    if (failed_ || fd_ < 0)
        return;
    if (pending_.size() + bytes.size() <= kGatherBytes) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return;
    }
    // The gathered bytes must reach the file first to keep the order. For example, 900 KiB pending
    // plus a 200 KiB span flushes the 900 KiB and keeps the 200 KiB as the new pending data.
    flushPending();
    if (bytes.size() >= kGatherBytes)
        writeThrough(bytes.data(), bytes.size());
    else
        pending_.assign(bytes.begin(), bytes.end());
}

void ReplacingFile::write(std::string_view text)
{
    write(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

void ReplacingFile::flushPending()
{
    writeThrough(pending_.data(), pending_.size());
    pending_.clear();
}

void ReplacingFile::writeThrough(const uint8_t *bytes, size_t count)
{
    while (count > 0 && !failed_) {
        const ssize_t written = ::write(fd_, bytes, std::min(count, kMaxSystemCall));
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure so the loop cannot spin forever; after a failure,
        // every later write is dropped.
        if (written <= 0) {
            failed_ = true;
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

bool ReplacingFile::commit()
{
    if (fd_ < 0)
        return false;
    if (!failed_)
        flushPending();
    const bool closed = ::close(fd_) == 0;
    // Cleared so the destructor neither closes the descriptor again nor unlinks the file a second
    // time.
    fd_ = -1;
    if (!failed_ && closed && ::rename(temporary_.c_str(), target_.c_str()) == 0)
        return true;
    ::unlink(temporary_.c_str());
    return false;
}

InputFile::InputFile(const char *path, Links links)
{
    fd_ = toolkit::OpenRegularFile(path, toolkit::OpenFor::Read, links);
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

uint64_t InputFile::size() const
{
    struct stat info;
    // A failure reads as size 0, the same as an empty file.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

size_t InputFile::readAt(uint64_t offset, std::span<uint8_t> into) const
{
    size_t delivered = 0;
    while (fd_ >= 0 && delivered < into.size()) {
        const ssize_t got = ::pread(fd_, into.data() + delivered,
                                    std::min(into.size() - delivered, kMaxSystemCall),
                                    static_cast<off_t>(offset + delivered));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file; short reads just continue from the new offset.
        if (got <= 0)
            break;
        delivered += static_cast<size_t>(got);
    }
    return delivered;
}

ScratchFile::ScratchFile(const char *name)
{
    // Not through a planted link.
    fd_ = toolkit::OpenRegularFile(name, toolkit::OpenFor::Replace, toolkit::Links::Refuse);
}

ScratchFile::~ScratchFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ScratchFile::writeAll(const uint8_t *data, size_t size)
{
    // An empty block returns true without touching the descriptor.
    while (size > 0) {
        const ssize_t done = ::write(fd_, data, std::min(size, kMaxSystemCall));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

} // namespace quelb
