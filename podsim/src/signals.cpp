/*
 * Builds logic and analog input sources from plain functions of time in seconds. LogicFn and
 * AnalogFn wrap a callable. SlopedFn also reports a bound on the slope and a period of jumps
 * through the SlopedSource interface. The clock, pattern, DC and sine helpers are lambdas handed
 * to these wrappers, and Inputs::logicByte packs each line's level into a byte, line n as bit n.
 */
#include "podsim/signals.h"
#include "sloped.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace podsim {
namespace {

class LogicFn final : public LogicSource {
public:
    explicit LogicFn(std::function<bool(double)> fn) : fn_(std::move(fn)) {}
    bool level(double seconds) const override { return fn_(seconds); }

private:
    std::function<bool(double)> fn_;
};

class AnalogFn final : public AnalogSource {
public:
    explicit AnalogFn(std::function<double(double)> fn) : fn_(std::move(fn)) {}
    double volts(double seconds) const override { return fn_(seconds); }

private:
    std::function<double(double)> fn_;
};

class SlopedFn final : public SlopedSource {
public:
    SlopedFn(std::function<double(double)> fn, double slope, double jumpPeriod)
        : fn_(std::move(fn)), slope_(slope), jumpPeriod_(jumpPeriod)
    {
    }
    double volts(double seconds) const override { return fn_(seconds); }
    double maxSlope() const override { return slope_; }
    // Returns the next multiple of the jump period strictly after seconds. Example: period 1 ms at
    // 2.5 ms gives 3 ms, and at exactly 3 ms gives 4 ms. A non-positive period means there are no
    // jumps.
    double nextJump(double seconds) const override
    {
        if (jumpPeriod_ <= 0)
            return std::numeric_limits<double>::infinity();
        return (std::floor(seconds / jumpPeriod_) + 1) * jumpPeriod_;
    }

private:
    std::function<double(double)> fn_;
    double slope_, jumpPeriod_;
};

} // namespace

std::shared_ptr<AnalogSource> slopedFunction(std::function<double(double)> volts, double maxSlope,
                                             double jumpPeriodSeconds)
{
    // The slope is stored as an absolute value, so a negative amplitude still gives a non-negative
    // bound.
    return std::make_shared<SlopedFn>(std::move(volts), std::fabs(maxSlope), jumpPeriodSeconds);
}

std::shared_ptr<LogicSource> logicFunction(std::function<bool(double)> level)
{
    return std::make_shared<LogicFn>(std::move(level));
}

std::shared_ptr<AnalogSource> analogFunction(std::function<double(double)> volts)
{
    return std::make_shared<AnalogFn>(std::move(volts));
}

std::shared_ptr<LogicSource> constantLevel(bool high)
{
    return logicFunction([high](double) { return high; });
}

std::shared_ptr<LogicSource> clockSignal(double periodSeconds, double duty, double phaseSeconds)
{
    return logicFunction([=](double t) {
        if (periodSeconds <= 0)
            return false;
        // High for the first duty fraction of each cycle. Example: period 10 us, duty 0.5, phase 0
        // at 13 us gives cycles = 1.3 and a fraction of 0.3, which is below 0.5, so the line is
        // high. A non-positive period is always low.
        const double cycles = (t - phaseSeconds) / periodSeconds;
        return cycles - std::floor(cycles) < duty;
    });
}

std::shared_ptr<LogicSource> patternSignal(std::vector<bool> levels, double stepSeconds)
{
    return logicFunction([levels = std::move(levels), stepSeconds](double t) {
        // Before time zero, or with a non-positive step, the first level is held. An empty pattern
        // is always low.
        if (levels.empty() || stepSeconds <= 0 || t < 0)
            return levels.empty() ? false : bool(levels.front());
        const auto step = static_cast<uint64_t>(t / stepSeconds);
        // The step index wraps with %, so the pattern repeats without end.
        return bool(levels[step % levels.size()]);
    });
}

std::shared_ptr<AnalogSource> dcVolts(double volts)
{
    return slopedFunction([volts](double) { return volts; }, 0);
}

std::shared_ptr<AnalogSource> sineVolts(double amplitude, double hertz, double offset)
{
    // The bound 2πfA is the largest rate of change of A·sin(2πft).
    return slopedFunction([=](double t) { return offset + amplitude * std::sin(2 * std::numbers::pi * hertz * t); },
                          2 * std::numbers::pi * hertz * amplitude);
}

uint8_t Inputs::logicByte(double seconds) const
{
    uint8_t byte = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        // A line with no source reads high.
        const bool high = lines[n] ? lines[n]->level(seconds) : true;
        byte |= static_cast<uint8_t>(high << n);
    }
    return byte;
}

} // namespace podsim
