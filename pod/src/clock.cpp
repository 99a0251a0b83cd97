#include "clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

namespace quelb {
namespace {

class SystemClock final : public Clock {
public:
    // The coarse monotonic clock costs a few nanoseconds, so hot loops that
    // look at the tick after every sample (the sliced calibration) stay cheap;
    // its resolution of a few milliseconds matches a tick counter's.
    uint32_t tickMs() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                     static_cast<uint64_t>(now.tv_nsec) / 1000000u);
    }
    void sleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock systemClock;
std::atomic<Clock *> current{&systemClock};

} // namespace

Clock &clock() { return *current.load(std::memory_order_acquire); }

void setClock(Clock *replacement)
{
    current.store(replacement ? replacement : &systemClock, std::memory_order_release);
}

} // namespace quelb
