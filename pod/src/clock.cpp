#include "clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace quelb {
namespace {

class SystemClock final : public Clock {
public:
    uint32_t tickMs() override
    {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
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
