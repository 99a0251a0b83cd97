/*
 * Simulates a PWM firmware image on a pod. It is registered for ImageKind::Pwm at static
 * initialisation, and building one clears the pod's stored duties. Each 8-byte OUT transfer to
 * address 0x01 is logged as eight timestamped duties and recorded as one output byte. Every
 * transfer is completed, whatever its length.
 */
#include "podsim/pwm.h"

namespace podsim {
namespace {

using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;

constexpr uint8_t kDuties = 0x01;
constexpr uint32_t kDutyBytes = 8;

class PwmImage final : public ImageBehaviour {
public:
    explicit PwmImage(Pod &pod) { pod.pwmDuties().clear(); }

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
                // A duty of 128 or more counts as high, so bit k of the output byte is set when
                // channel k is at half duty or above.
                if (transfer->data[k] >= 128)
                    levels = static_cast<uint8_t>(levels | 1u << k);
            }
            pod.recordOutput(0xFF, levels);
            pod.pwmDuties().push_back(entry);
        }
        pod.completeOut(address);
    }
};

const BehaviourRegistration pwm{ImageKind::Pwm, [](Pod &pod, const ImageId &) { return std::make_unique<PwmImage>(pod); }};

} // namespace

std::vector<PwmDuties> pwmDutiesReceived(const Pod &pod)
{
    return pod.pwmDutiesReceived();
}

} // namespace podsim
