// Static-I/O images: the mode byte is an output-enable mask (bit set =
// line driven), states sent on 0x02 are put on the lines one per pace
// period and the last one is held, and {mode, n} asks for n readings on
// 0x86, taken after every state received before it was put out.
#include "podsim/i2c_slave.h"
#include "podsim/sim.h"

#include <deque>

namespace podsim {
namespace {

using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;

constexpr uint8_t kCommands = 0x01;
constexpr uint8_t kStates = 0x02;
constexpr uint8_t kReadings = 0x86;

// Time per state or reading. The "…1us" pulse calls use family B, 24.
int64_t paceNs(const ImageId &id)
{
    constexpr int64_t us = 1000;
    if (id.kind == ImageKind::StaticIoA) {
        constexpr int64_t pace[] = {1 * us, 2 * us, 5 * us, 10 * us, 20 * us};
        return pace[(id.variant / 4) % 5];
    }
    if (id.kind == ImageKind::StaticIoB) {
        constexpr int64_t pace[] = {50 * us, 100 * us, 200 * us, 500 * us, 1000 * us, 10 * us, 1 * us};
        return pace[(id.variant / 4) % 7];
    }
    return 1 * us;
}

class StaticIo final : public ImageBehaviour {
public:
    explicit StaticIo(const ImageId &id) : paceNs_(paceNs(id)) {}

    bool serves(uint8_t address) const override
    {
        return address == kCommands || address == kStates || address == kReadings;
    }

    void onRequest(Pod &pod, uint8_t address) override
    {
        PendingTransfer *t = pod.pending(address);
        if (address == kCommands) {
            if (t->length >= 3) {
                mask_ = t->data[0];
                const uint16_t count = static_cast<uint16_t>(t->data[1] << 8 | t->data[2]);
                putOut(pod);
                if (count)
                    asked_.push_back(count);
            }
            pod.completeOut(address);
        } else if (address == kStates) {
            for (uint32_t i = 0; i < t->length; ++i) {
                levels_ = t->data[i];
                putOut(pod);
                pod.advanceTime(paceNs_);
            }
            pod.completeOut(address);
        }
        answerReadings(pod);
    }

    void onAbort(Pod &, uint8_t address) override
    {
        if (address == kReadings)
            asked_.clear();
    }

private:
    // The lines take the state; a slave on the bus sees it.
    void putOut(Pod &pod)
    {
        pod.recordOutput(mask_, levels_);
        if (const auto slave = i2cSlaveOf(pod))
            slave->step(mask_, levels_);
    }

    void answerReadings(Pod &pod)
    {
        while (!asked_.empty() && pod.pending(kReadings)) {
            std::vector<uint8_t> samples(asked_.front());
            for (uint8_t &sample : samples) {
                sample = pod.pinLevels(static_cast<double>(pod.timeNs()) * 1e-9);
                pod.advanceTime(paceNs_);
            }
            asked_.pop_front();
            pod.completeIn(kReadings, samples);
        }
    }

    int64_t paceNs_;
    uint8_t mask_ = 0;
    uint8_t levels_ = 0;
    std::deque<uint16_t> asked_;
};

std::unique_ptr<ImageBehaviour> make(Pod &, const ImageId &id) { return std::make_unique<StaticIo>(id); }

const BehaviourRegistration a{ImageKind::StaticIoA, make};
const BehaviourRegistration b{ImageKind::StaticIoB, make};
const BehaviourRegistration plain{ImageKind::StaticIo, make};

} // namespace
} // namespace podsim
