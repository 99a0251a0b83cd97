// What the pod puts on its lines: the record of output states, wires back
// to its inputs, and the levels its pins show.
#include "podsim/sim.h"

namespace podsim {

using namespace quelb::usb;

void Pod::wire(int from, int to)
{
    std::lock_guard lock(mutex_);
    // wires_[to] holds the source line. at() throws if either index is out of range, so from is
    // checked even though it is not stored.
    wires_.at(static_cast<size_t>(to)) = static_cast<int8_t>(from);
    (void)wires_.at(static_cast<size_t>(from));
}

std::vector<OutputStep> Pod::outputs() const
{
    std::lock_guard lock(mutex_);
    return {outputs_.begin(), outputs_.end()};
}

uint64_t Pod::outputsDropped() const
{
    std::lock_guard lock(mutex_);
    return outputsDropped_;
}

uint64_t Pod::outputsRecorded() const
{
    std::lock_guard lock(mutex_);
    // Counts every step ever recorded, whether kept or dropped.
    return outputsDropped_ + outputs_.size();
}

void Pod::setOutputLimit(size_t steps)
{
    std::lock_guard lock(mutex_);
    outputLimit_ = steps;
    for (; outputs_.size() > outputLimit_; ++outputsDropped_)
        outputs_.pop_front();
}

// Takes no lock itself. The drive state is updated even when the step is dropped, so pinLevels
// stays current. A limit of 0 keeps no steps but still counts them as dropped.
void Pod::recordOutput(uint8_t driveMask, uint8_t levels)
{
    driveMask_ = driveMask;
    driveLevels_ = levels;
    if (outputLimit_ == 0) {
        ++outputsDropped_;
        return;
    }
    if (outputs_.size() >= outputLimit_) {
        outputs_.pop_front();
        ++outputsDropped_;
    }
    outputs_.push_back({timeNs_, driveMask, levels});
}

std::vector<ClockRun> Pod::clkOutputs() const
{
    std::lock_guard lock(mutex_);
    return {clockRuns_.begin(), clockRuns_.end()};
}

void Pod::startClockOutput(int64_t startNs, double periodNs)
{
    // At most kClockRunsKept runs are kept, the oldest dropped first. A new run has 0 cycles until
    // extendClockOutput sets the count on the latest run.
    if (clockRuns_.size() == kClockRunsKept)
        clockRuns_.pop_front();
    clockRuns_.push_back({startNs, periodNs, 0});
}

void Pod::extendClockOutput(uint64_t cycles)
{
    if (!clockRuns_.empty())
        clockRuns_.back().cycles = cycles;
}

uint8_t Pod::pinLevels(double seconds) const
{
    uint8_t outside = inputs_.logicByte(seconds);
    for (int to = 0; to < 8; ++to) {
        const int from = wires_[static_cast<size_t>(to)];
        if (from >= 0 && (driveMask_ >> from & 1))
            outside = static_cast<uint8_t>((outside & ~(1 << to)) | ((driveLevels_ >> from & 1) << to));
    }
    return static_cast<uint8_t>((driveLevels_ & driveMask_) | (outside & ~driveMask_));
}

} // namespace podsim
