#pragma once
// Plain file access for the library's files. A saved file replaces its target
// only once it has been written whole: a failed save leaves the old file.
#include "safeopen.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelb {

// Writes to a new file beside the target and renames it over the target on
// commit(). Small writes are gathered into large ones; large spans go to the
// file directly. Without a successful commit() the new file is removed.
class ReplacingFile {
public:
    explicit ReplacingFile(const char *target);
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    ~ReplacingFile();

    bool isOpen() const { return fd_ >= 0; }
    void write(std::span<const uint8_t> bytes);
    void write(std::string_view text);
    // True when every byte reached the file and it now stands at the target.
    bool commit();

private:
    void flushPending();
    void writeThrough(const uint8_t *bytes, size_t count);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
    std::vector<uint8_t> pending_;
};

// A scratch file in the current directory, created anew. Such a directory may
// be writable by others, so a planted symbolic link is never followed, and
// anything but a regular file (a FIFO, a device) is not opened, as if it
// could not be created; the open never waits.
class ScratchFile {
public:
    explicit ScratchFile(const char *name);
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    ~ScratchFile();

    bool isOpen() const { return fd_ >= 0; }
    bool writeAll(const uint8_t *data, size_t size);

private:
    int fd_ = -1;
};

class InputFile {
public:
    using Links = toolkit::Links;
    // Links::Refuse for files in a folder others may write to, where a
    // planted symbolic link must not be followed. Anything but a regular
    // file (a directory, FIFO or device) is not opened, as if missing.
    explicit InputFile(const char *path, Links links = Links::Follow);
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile();

    bool isOpen() const { return fd_ >= 0; }
    uint64_t size() const;
    // Reads into `into` from `offset` until it is full, the file ends or a
    // read fails; returns the bytes delivered.
    size_t readAt(uint64_t offset, std::span<uint8_t> into) const;

private:
    int fd_ = -1;
};

} // namespace quelb
