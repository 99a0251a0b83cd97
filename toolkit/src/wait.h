#pragma once
// Yielding to the window system inside a handler. Handlers may run inside a
// wait, so work that must not be started twice (start-up, speed test, capture,
// decoding, calibration) holds a LongOperation and refuses to start while
// another one runs.
#include <cstdint>
#include <functional>

namespace quelb::toolkit {

// Processes the pending events once.
void yieldOnce();

// Runs the event loop for about a millisecond: a poll's pause between reads.
void yieldBriefly();

// Runs the event loop until tick() has advanced by ms milliseconds (a 32-bit
// tick that may wrap). ms <= 0 returns at once without yielding.
void waitMs(int ms, const std::function<uint32_t()> &tick);

// Runs the event loop until done() holds or tick() has advanced by limitMs
// (limitMs < 0: no limit of time, for waits another event always ends).
// Returns done() as last checked.
bool waitUntil(const std::function<bool()> &done, int limitMs, const std::function<uint32_t()> &tick);

class LongOperation {
public:
    LongOperation();
    ~LongOperation();
    LongOperation(const LongOperation &) = delete;
    LongOperation &operator=(const LongOperation &) = delete;

    // False when another long operation was already running; this one must
    // then not start.
    bool started() const { return started_; }
    static bool running();

private:
    bool started_;
};

} // namespace quelb::toolkit
