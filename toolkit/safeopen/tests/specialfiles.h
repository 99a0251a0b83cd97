#pragma once
// Files a user may choose that are no regular file: a FIFO, a terminal (the
// far end of a pseudo-terminal of the test's own) and the null device. The
// FIFO and the terminal are watched, so a test sees whether anything opened
// them at all, not only whether the open was refused; the null device is
// opened by other programs all the time and is not watched. The FIFO has a
// reader, so an open for writing would succeed as well.
#include <string>
#include <vector>

namespace quelb::toolkit {

class SpecialFiles {
public:
    // The FIFO is made at `fifo`.
    explicit SpecialFiles(std::string fifo);
    SpecialFiles(const SpecialFiles &) = delete;
    SpecialFiles &operator=(const SpecialFiles &) = delete;
    ~SpecialFiles();

    // False when the files could not be made or watched.
    bool ready() const { return ready_; }
    // The FIFO, the terminal and the null device.
    std::vector<std::string> paths() const { return {fifo_, terminal_, "/dev/null"}; }
    // The watched files opened since the last call, each once.
    std::vector<std::string> opened();

private:
    std::string fifo_;
    std::string terminal_;
    int fifoReader_ = -1;
    int terminalMaster_ = -1;
    int watch_ = -1;
    int fifoWatch_ = -1;
    int terminalWatch_ = -1;
    bool ready_ = false;
};

} // namespace quelb::toolkit
