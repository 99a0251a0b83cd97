#pragma once
// Real time, except that sleeps take a fraction (1 / divisor, a hundredth
// unless told) of what they claim: long waits of the library pass quickly
// while worker threads still run for real.
#include <atomic>
#include <chrono>
#include <thread>

#include "clock.h"

namespace quelb::testing {

class FastClock final : public Clock {
public:
    explicit FastClock(uint32_t divisor = 100) : divisor_(divisor) {}
    uint32_t tickMs() override
    {
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<uint32_t>(real.count()) + skipped_;
    }
    void sleepMs(uint32_t ms) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / divisor_));
        skipped_ += ms - ms / divisor_;
    }

private:
    const uint32_t divisor_;
    std::atomic<uint32_t> skipped_{0};
};

} // namespace quelb::testing
