#pragma once
// The capture images of the simulated pod: how they pace the stream and how
// their analog front end errs, plus signal sources that the capture images
// sample quickly (by their edges instead of sample by sample).
#include "podsim/signals.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace podsim {

class Pod;

enum class Pacing : uint8_t {
    RealTime,     // samples at the sample rate into a small FIFO; a full FIFO breaks the stream
    AsFastAsRead, // every read is filled at once; the stream never breaks (tests)
};

struct CaptureModel {
    Pacing pacing = Pacing::RealTime;
    // The most bytes per second the host takes (0 = no limit): a faster stream
    // fills the FIFO and breaks, as on a computer that cannot keep up.
    double hostBytesPerSecond = 0;
    uint32_t fifoBytes = 4096;
    // Analog front end per channel (CH1, CH2): reads gain x volts + zero error.
    std::array<double, 2> analogGain{1.0, 1.0};
    std::array<double, 2> analogZeroVolts{0.0, 0.0};
    // The outside world runs on: pod time never falls behind the library's
    // clock (also while the pod idles) and captures read the sources at pod
    // time, so slow sources move on from one capture to the next. Off, pod
    // time moves only as images pace it and every capture reads the sources
    // from time 0.
    bool continuousTime = false;
};

// For captures started afterwards, on every simulated pod.
void setCaptureModel(const CaptureModel &model);
CaptureModel captureModel();
// Steps the real-time pacers of all capture images took with nothing to do
// (no stream, or a broken one with no read queued). An idle pacer waits for
// the host's next request, so this grows by one as a pod falls idle and then
// stays.
uint64_t idleCapturePacerSteps();

// A logic source that knows when it may next change level.
class EdgeSource : public LogicSource {
public:
    // The first time after `seconds` at which the level changes (infinity: never).
    virtual double nextEdge(double seconds) const = 0;
};

// Bit `bit` of a counter that counts up every `stepSeconds`, from 0 at `startSeconds`.
std::shared_ptr<EdgeSource> counterBit(int bit, double stepSeconds, double startSeconds = 0);
// `initial` until the first of the (increasing) edge times, toggled at each.
std::shared_ptr<EdgeSource> scriptedEdges(bool initial, std::vector<double> edgeSeconds);
// A clock that is high for the first half of each period from `phaseSeconds` on.
std::shared_ptr<EdgeSource> squareClock(double periodSeconds, double phaseSeconds = 0);

// An analog source whose voltage changes at most this fast between jumps, so
// a capture fills each stretch over which its count cannot change with one
// reading instead of sampling it sample by sample.
class SlopedSource : public AnalogSource {
public:
    // The largest |dV/dt| in volts per second (0: constant).
    virtual double maxSlope() const = 0;
    // The first time after `seconds` at which the voltage jumps (infinity: never).
    virtual double nextJump(double seconds) const = 0;
};

// Bits 0-7 of one counter on the eight lines, counting up every `stepSeconds`.
void setCounter(Pod &pod, double stepSeconds, double startSeconds = 0);

std::shared_ptr<AnalogSource> squareWave(double lowVolts, double highVolts, double hertz);
// From `fromVolts` to `toVolts` over each period, then back at once.
std::shared_ptr<AnalogSource> rampWave(double fromVolts, double toVolts, double periodSeconds);
// `base`, except within `widthSeconds` after each spike time, where it reads `spikeVolts`.
std::shared_ptr<AnalogSource> withSpikes(std::shared_ptr<AnalogSource> base, std::vector<double> spikeSeconds,
                                         double widthSeconds, double spikeVolts);

// Noise uniform in [-amplitude, amplitude]: one value per instant (the
// nanosecond), the same for the same seed and instant.
std::shared_ptr<AnalogSource> noiseVolts(double amplitudeVolts, uint32_t seed);
// `base`, except for `widthSeconds` at the start of every period, where it
// reads `spikeVolts` (a width of one sample period gives one-sample spikes).
std::shared_ptr<AnalogSource> periodicSpikes(std::shared_ptr<AnalogSource> base, double everySeconds,
                                             double widthSeconds, double spikeVolts);

// The analog count (0..255) the pod reports for a voltage: 128 at 0 V,
// 0.078125 V per count.
uint8_t analogCount(double volts);

} // namespace podsim
