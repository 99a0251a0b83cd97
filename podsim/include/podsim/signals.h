#pragma once
// The outside world of a simulated pod: sources for its inputs, defined in
// continuous time (seconds of pod time), so any image can sample them at its
// own rate.
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace podsim {

class LogicSource {
public:
    virtual ~LogicSource() = default;
    virtual bool level(double seconds) const = 0;
};

class AnalogSource {
public:
    virtual ~AnalogSource() = default;
    virtual double volts(double seconds) const = 0;
};

std::shared_ptr<LogicSource> constantLevel(bool high);
// High for `duty` of each period, the first period starting at `phaseSeconds`.
std::shared_ptr<LogicSource> clockSignal(double periodSeconds, double duty = 0.5, double phaseSeconds = 0);
// The levels one after another, `stepSeconds` each, repeated.
std::shared_ptr<LogicSource> patternSignal(std::vector<bool> levels, double stepSeconds);
std::shared_ptr<LogicSource> logicFunction(std::function<bool(double)> level);

std::shared_ptr<AnalogSource> dcVolts(double volts);
std::shared_ptr<AnalogSource> sineVolts(double amplitude, double hertz, double offset = 0);
std::shared_ptr<AnalogSource> analogFunction(std::function<double(double)> volts);

// A released line without a source reads the pull-up (high); an analog
// channel without one reads 0 V.
struct Inputs {
    std::array<std::shared_ptr<LogicSource>, 8> lines;
    std::array<std::shared_ptr<AnalogSource>, 2> analog; // CH1, CH2
    std::shared_ptr<LogicSource> trg;
    std::shared_ptr<LogicSource> clk;

    // Bit n = level of line n at that time.
    uint8_t logicByte(double seconds) const;
};

} // namespace podsim
