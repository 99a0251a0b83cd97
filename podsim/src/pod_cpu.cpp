// The pod's 8051: RAM download through 0xA0, the CPU register that holds
// or runs it, and the image behaviour started when it runs.
#include "podsim/sim.h"

#include <algorithm>

namespace podsim {

using namespace quelb::usb;
using quelb::firmware::ImageId;

bool Pod::ramWrite(uint16_t address, std::span<const uint8_t> data)
{
    // The live CPU control address depends on the chip family in spec_. A write to the other
    // family's address succeeds but changes nothing.
    const uint16_t cpuControl = spec_.olderChip ? kCpuControlOlder : kCpuControlFx2;
    const uint16_t otherChip = spec_.olderChip ? kCpuControlFx2 : kCpuControlOlder;
    if (address == cpuControl) {
        // An empty write to the control register is the only control write refused.
        if (data.empty())
            return false;
        // Bit 0 set holds the CPU. Bit 0 clear restarts it only if it was held, so a second run
        // write does not identify the image again.
        if (data[0] & 1)
            holdCpu();
        else if (cpuHeld_)
            runCpu();
        return true;
    }
    if (address == otherChip)
        return true;
    // The address is widened to 64 bits so address plus length cannot wrap before the bounds
    // check. A write that would pass the end of RAM copies nothing.
    if (uint64_t{address} + data.size() > ram_.size())
        return false;
    std::copy(data.begin(), data.end(), ram_.begin() + address);
    return true;
}

void Pod::holdCpu()
{
    // A download over an image that was streaming is recorded with the time and that image, before
    // image_ is cleared.
    if (behaviour_ && behaviour_->streaming() && image_)
        downloadsDuringStream_.push_back({timeNs(), *image_});
    cpuHeld_ = true;
    image_.reset();
    // The behaviour is moved to retired_ rather than destroyed here. request() takes retired_ and
    // destroys it only after the lock is released.
    if (behaviour_)
        retired_.push_back(std::move(behaviour_));
}

void Pod::runCpu()
{
    cpuHeld_ = false;
    readySent_ = false;
    status_ = 0;
    // If identify finds no known image, behaviour_ stays empty and service() answers nothing.
    image_ = quelb::firmware::identify(std::span<const uint8_t>(ram_.data(), quelb::firmware::kImageSize));
    if (image_)
        behaviour_ = makeBehaviour(*this, *image_);
    // Transfers that queued up while the CPU was held are offered to the new image.
    for (auto &[address, queue] : queues_)
        service(address);
}

bool Pod::cpuHeld() const
{
    std::lock_guard lock(mutex_);
    return cpuHeld_;
}

std::vector<DownloadDuringStream> Pod::downloadsDuringStream() const
{
    std::lock_guard lock(mutex_);
    return downloadsDuringStream_;
}

std::optional<ImageId> Pod::runningImage() const
{
    std::lock_guard lock(mutex_);
    return image_;
}

} // namespace podsim
