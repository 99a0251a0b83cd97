// Signal sources for the capture images, and the capture model setting.
#include "podsim/capture.h"
#include "podsim/sim.h"
#include "sloped.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace podsim {
namespace {

// Returned by ScriptedEdges::nextEdge once no edge remains, so it compares later than any deadline
// a caller passes.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Guards `model`: setCaptureModel and captureModel copy it whole under this lock, so a capture
// image reads one consistent setting while another thread sets it.
std::mutex modelLock;
CaptureModel model;

// Bit `bit` of a counter that counts up every `step` seconds from `start`: the level holds for
// step * 2^bit. Example: bit 2, step 1 µs gives 4 µs low, then 4 µs high, and so on.
class CounterBit final : public EdgeSource {
public:
    CounterBit(int bit, double step, double start) : half_(step * std::ldexp(1.0, bit)), start_(start) {}
    bool level(double t) const override
    {
        // Low before the start; after it, odd half-periods are high, so the bit reads as a counter
        // starting at zero.
        return t >= start_ && static_cast<int64_t>(std::floor((t - start_) / half_)) % 2 == 1;
    }
    double nextEdge(double t) const override
    {
        // Before the start the level stays low through the start itself, so the first edge is at
        // start + half.
        return t < start_ ? start_ + half_ : start_ + (std::floor((t - start_) / half_) + 1) * half_;
    }

private:
    double half_, start_;
};

// The level toggles at each listed time, which must be sorted. At an edge's exact time the level
// is already the new one. Example: initial low, edges {1, 2}: t = 1 reads high, t = 2 reads low.
class ScriptedEdges final : public EdgeSource {
public:
    ScriptedEdges(bool initial, std::vector<double> edges) : initial_(initial), edges_(std::move(edges)) {}
    bool level(double t) const override
    {
        const auto passed = std::upper_bound(edges_.begin(), edges_.end(), t) - edges_.begin();
        return initial_ != (passed % 2 == 1);
    }
    double nextEdge(double t) const override
    {
        // upper_bound finds the first edge strictly after t, so asking at an edge's own time
        // returns the edge after it.
        const auto next = std::upper_bound(edges_.begin(), edges_.end(), t);
        return next == edges_.end() ? kNever : *next;
    }

private:
    bool initial_;
    std::vector<double> edges_;
};

// Low before `phase`, then high for the first half of each period and low for the second. Example:
// period 2 µs, phase 0 gives high over [0, 1) µs and low over [1, 2) µs.
class SquareClock final : public EdgeSource {
public:
    SquareClock(double period, double phase) : half_(period / 2), phase_(phase) {}
    bool level(double t) const override
    {
        return t >= phase_ && static_cast<int64_t>(std::floor((t - phase_) / half_)) % 2 == 0;
    }
    double nextEdge(double t) const override
    {
        if (t < phase_)
            return phase_;
        return phase_ + (std::floor((t - phase_) / half_) + 1) * half_;
    }

private:
    double half_, phase_;
};

} // namespace

void setCaptureModel(const CaptureModel &m)
{
    std::lock_guard lock(modelLock);
    model = m;
}

CaptureModel captureModel()
{
    std::lock_guard lock(modelLock);
    return model;
}

std::shared_ptr<EdgeSource> counterBit(int bit, double stepSeconds, double startSeconds)
{
    return std::make_shared<CounterBit>(bit, stepSeconds, startSeconds);
}

std::shared_ptr<EdgeSource> scriptedEdges(bool initial, std::vector<double> edgeSeconds)
{
    // The lookups need sorted times. Two equal times cancel: the level is unchanged and nextEdge
    // skips both.
    std::sort(edgeSeconds.begin(), edgeSeconds.end());
    return std::make_shared<ScriptedEdges>(initial, std::move(edgeSeconds));
}

std::shared_ptr<EdgeSource> squareClock(double periodSeconds, double phaseSeconds)
{
    return std::make_shared<SquareClock>(periodSeconds, phaseSeconds);
}

// Line n carries bit n of one counter, so each logic sample reads the count.
void setCounter(Pod &pod, double stepSeconds, double startSeconds)
{
    for (int line = 0; line < 8; ++line)
        pod.setLine(line, counterBit(line, stepSeconds, startSeconds));
}

std::shared_ptr<AnalogSource> squareWave(double lowVolts, double highVolts, double hertz)
{
    return analogFunction([=](double t) { return std::fmod(t * hertz, 1.0) < 0.5 ? highVolts : lowVolts; });
}

std::shared_ptr<AnalogSource> rampWave(double fromVolts, double toVolts, double periodSeconds)
{
    return slopedFunction(
        [=](double t) { return fromVolts + (toVolts - fromVolts) * std::fmod(t / periodSeconds, 1.0); },
        (toVolts - fromVolts) / periodSeconds, periodSeconds);
}

// The latest spike at or before t decides: its spike lasts `widthSeconds`. Example: spike at 1 s,
// width 0.01 s: t = 1.005 gives spikeVolts. A null base reads 0 V outside spikes.
std::shared_ptr<AnalogSource> withSpikes(std::shared_ptr<AnalogSource> base, std::vector<double> spikeSeconds,
                                         double widthSeconds, double spikeVolts)
{
    std::sort(spikeSeconds.begin(), spikeSeconds.end());
    return analogFunction([=](double t) {
        auto after = std::upper_bound(spikeSeconds.begin(), spikeSeconds.end(), t);
        if (after != spikeSeconds.begin() && t - *std::prev(after) < widthSeconds)
            return spikeVolts;
        return base ? base->volts(t) : 0.0;
    });
}

// The same instant, rounded to the nanosecond, and seed always give the same value, in
// [-amplitude, amplitude).
std::shared_ptr<AnalogSource> noiseVolts(double amplitudeVolts, uint32_t seed)
{
    return analogFunction([=](double t) {
        // A mix of the seed and the instant (splitmix64's finaliser).
        uint64_t x = static_cast<uint64_t>(std::llround(t * 1e9)) + (uint64_t{seed} << 32) + 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        // The top 53 bits become a fraction in [0, 1).
        const double unit = static_cast<double>(x >> 11) / static_cast<double>(1ull << 53);
        return amplitudeVolts * (2 * unit - 1);
    });
}

std::shared_ptr<AnalogSource> periodicSpikes(std::shared_ptr<AnalogSource> base, double everySeconds,
                                             double widthSeconds, double spikeVolts)
{
    return analogFunction([=](double t) {
        // Spikes start at every multiple of everySeconds, zero included; this also holds for
        // negative t.
        const double phase = t - std::floor(t / everySeconds) * everySeconds;
        if (phase < widthSeconds)
            return spikeVolts;
        return base ? base->volts(t) : 0.0;
    });
}

// 0.078125 V per count, with 0 V at 128, clamped to 0..255. Example: 1 V gives 140.8, rounded to
// 141; -10.1 V gives -1.3, clamped to 0.
uint8_t analogCount(double volts)
{
    return static_cast<uint8_t>(std::clamp(std::lround(volts / 0.078125 + 128), 0L, 255L));
}

} // namespace podsim
