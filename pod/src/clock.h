#pragma once
// The library's one source of time. Everything that waits or measures time
// goes through it, so tests can run long waits on a fake clock.
#include <cstdint>

namespace quelb {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps around like a 32-bit tick counter.
    virtual uint32_t tickMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
};

Clock &clock();
// Installs a clock for tests; nullptr restores the system clock.
void setClock(Clock *replacement);

} // namespace quelb
