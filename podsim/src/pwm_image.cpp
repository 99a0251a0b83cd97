#include "podsim/pwm.h"

#include <map>
#include <mutex>

namespace podsim {
namespace {

using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;

constexpr uint8_t kDuties = 0x01;
constexpr uint32_t kDutyBytes = 8;

// Kept apart from the behaviours, so the duties stay readable after the
// image was replaced.
std::mutex receivedMutex;
std::map<const Pod *, std::vector<PwmDuties>> received;

class PwmImage final : public ImageBehaviour {
public:
    explicit PwmImage(const Pod &pod)
    {
        std::lock_guard lock(receivedMutex);
        received.erase(&pod);
    }

    bool serves(uint8_t address) const override { return address == kDuties; }

    void onRequest(Pod &pod, uint8_t address) override
    {
        const PendingTransfer *transfer = pod.pending(address);
        // Other lengths are not duties; the firmware drops them.
        if (transfer->length == kDutyBytes) {
            PwmDuties entry{pod.timeNs(), {}};
            uint8_t levels = 0;
            for (uint32_t k = 0; k < kDutyBytes; ++k) {
                entry.duties[k] = transfer->data[k];
                if (transfer->data[k] >= 128)
                    levels = static_cast<uint8_t>(levels | 1u << k);
            }
            pod.recordOutput(0xFF, levels);
            std::lock_guard lock(receivedMutex);
            received[&pod].push_back(entry);
        }
        pod.completeOut(address);
    }
};

const BehaviourRegistration pwm{ImageKind::Pwm, [](Pod &pod, const ImageId &) { return std::make_unique<PwmImage>(pod); }};

} // namespace

std::vector<PwmDuties> pwmDutiesReceived(const Pod &pod)
{
    std::lock_guard lock(receivedMutex);
    const auto found = received.find(&pod);
    return found == received.end() ? std::vector<PwmDuties>{} : found->second;
}

} // namespace podsim
