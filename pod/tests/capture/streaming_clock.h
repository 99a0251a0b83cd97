#pragma once
// A fast clock (see fast_clock.h) for the rate tests on a pod that streams in
// real time: a wait of a second or more also lasts until the pod's own time
// has moved on by the same fraction, so the capture has streamed that long
// however late a loaded machine ran the pod's pacer.
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "fast_clock.h"
#include "podsim/sim.h"

namespace quelb::testing {

class StreamingClock final : public Clock {
public:
    StreamingClock(std::shared_ptr<podsim::Pod> pod, uint32_t divisor) : fast_(divisor), divisor_(divisor), pod_(std::move(pod))
    {
    }
    uint32_t tickMs() override { return fast_.tickMs(); }
    void sleepMs(uint32_t ms) override
    {
        const int64_t from = podTimeNs();
        fast_.sleepMs(ms);
        if (ms < kStreamedWaitMs)
            return;
        const int64_t until = from + int64_t{ms} * 1000000 / divisor_;
        // A pod that does not stream leaves the wait at its bound.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (podTimeNs() < until && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    static constexpr uint32_t kStreamedWaitMs = 1000;

    int64_t podTimeNs() { return pod_->withLock([](podsim::Pod &p) { return p.timeNs(); }); }

    FastClock fast_;
    const uint32_t divisor_;
    std::shared_ptr<podsim::Pod> pod_;
};

} // namespace quelb::testing
