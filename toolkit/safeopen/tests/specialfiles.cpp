/*
 * Sets up a FIFO and a pseudo-terminal whose opens a test can detect. The constructor makes the
 * FIFO, keeps a read end open and opens the terminal's master. It then adds inotify IN_OPEN
 * watches on the FIFO and on the terminal's slave name. opened() drains the queued events and
 * lists which of the two names were opened. ready_ is set only when every step succeeded.
 */
#include "specialfiles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quelb::toolkit {

SpecialFiles::SpecialFiles(std::string fifo) : fifo_(std::move(fifo))
{
    if (::mkfifo(fifo_.c_str(), 0600) != 0)
        return;
    // O_NONBLOCK lets a read-only FIFO open return without waiting for a writer.
    fifoReader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    terminalMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt must succeed before the slave named by ptsname can be opened.
    if (fifoReader_ < 0 || terminalMaster_ < 0 || ::grantpt(terminalMaster_) != 0 ||
        ::unlockpt(terminalMaster_) != 0)
        return;
    const char *name = ::ptsname(terminalMaster_);
    if (!name)
        return;
    terminal_ = name;
    // Watched only once set up, so the test's own opens above are not seen.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0)
        return;
    fifoWatch_ = ::inotify_add_watch(watch_, fifo_.c_str(), IN_OPEN);
    terminalWatch_ = ::inotify_add_watch(watch_, terminal_.c_str(), IN_OPEN);
    // Both watches must exist; otherwise opens could go unseen.
    ready_ = fifoWatch_ >= 0 && terminalWatch_ >= 0;
}

SpecialFiles::~SpecialFiles()
{
    // Only descriptors that were opened are closed. The FIFO name is unlinked in any case.
    for (const int fd : {watch_, terminalMaster_, fifoReader_})
        if (fd >= 0)
            ::close(fd);
    ::unlink(fifo_.c_str());
}

std::vector<std::string> SpecialFiles::opened()
{
    std::vector<std::string> names;
    // An open's event is queued before the open returns: what is there now
    // is all there is.
    alignas(inotify_event) std::array<char, 4096> events;
    ssize_t got;
    // watch_ is non-blocking, so the read fails once the queue is empty, which ends the loop.
    while (watch_ >= 0 && (got = ::read(watch_, events.data(), events.size())) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events.data() + at);
            // Any event not from the FIFO's watch is counted as the terminal's.
            const std::string &name = event->wd == fifoWatch_ ? fifo_ : terminal_;
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
            // Each record is the fixed header plus len bytes of name, so this steps to the next
            // record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

} // namespace quelb::toolkit
