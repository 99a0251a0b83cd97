/*
 * Simulates an SPI image on the pod. Each frame written to 0x02 that has at least the 7 header
 * bytes yields one reply, queued until a read on 0x86 is pending. Each reply is the frame's
 * payload shifted back by one byte, with the last byte carried over to the next reply.
 */
#include "podsim/spi_slave.h"

#include <deque>

namespace podsim {
namespace {

using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;

constexpr uint8_t kFrames = 0x02;
constexpr uint8_t kReplies = 0x86;
constexpr uint32_t kHeaderBytes = 7;

class SpiSlave final : public ImageBehaviour {
public:
    bool serves(uint8_t address) const override { return address == kFrames || address == kReplies; }

    void onRequest(Pod &pod, uint8_t address) override
    {
        if (address == kFrames) {
            const PendingTransfer *frame = pod.pending(kFrames);
            // A shorter frame is still completed, but it is not recorded and it gets no reply.
            if (frame->length >= kHeaderBytes)
                exchange(pod, std::vector<uint8_t>(frame->data, frame->data + frame->length));
            pod.completeOut(kFrames);
        }
        // Replies are handed out in order, one per pending read, until either the queue or the
        // reads run out.
        while (!replies_.empty() && pod.pending(kReplies)) {
            pod.completeIn(kReplies, replies_.front());
            replies_.pop_front();
        }
    }

    void onAbort(Pod &, uint8_t address) override
    {
        // An abort drops the queued replies but keeps held_.
        if (address == kReplies)
            replies_.clear();
    }

private:
    void exchange(Pod &pod, std::vector<uint8_t> frame)
    {
        // For example, with held_ 0 and payload {A, B, C} the reply is {0, A, B, C} and held_
        // becomes C. An empty payload gives {held_} and leaves held_ unchanged.
        std::vector<uint8_t> reply{held_};
        reply.insert(reply.end(), frame.begin() + kHeaderBytes, frame.end());
        held_ = reply.back();
        replies_.push_back(std::move(reply));
        pod.spiFrames().push_back(std::move(frame));
    }

    uint8_t held_ = 0;
    std::deque<std::vector<uint8_t>> replies_;
};

const BehaviourRegistration spi{ImageKind::Spi,
                                [](Pod &, const ImageId &) { return std::make_unique<SpiSlave>(); }};

} // namespace

std::vector<std::vector<uint8_t>> spiFramesReceived(const Pod &pod)
{
    return pod.spiFramesReceived();
}

} // namespace podsim
