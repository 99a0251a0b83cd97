#pragma once
// A file in the current directory, which others may be able to write to: a
// planted symbolic link is never followed, only a regular file is used, and
// opening never blocks (a FIFO or device is refused unopened, as if missing).
#include <cstdint>
#include <string_view>

namespace quelb::toolkit {

class LocalFile {
public:
    enum class Mode { Read, Truncate, Append };
    // Truncate and Append create a missing file.
    LocalFile(const char *name, Mode mode);
    LocalFile(const LocalFile &) = delete;
    LocalFile &operator=(const LocalFile &) = delete;
    ~LocalFile();

    bool isOpen() const { return fd_ >= 0; }
    int64_t size() const;
    bool truncate();
    // True when every byte was written.
    bool write(std::string_view text);

private:
    int fd_ = -1;
};

} // namespace quelb::toolkit
