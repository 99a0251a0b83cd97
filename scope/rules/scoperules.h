#pragma once
// The oscilloscope's acquisition, trigger, time-base and calibration rules as plain
// functions: no widgets, no pod.
#include <cstdint>
#include <optional>
#include <string>

namespace quelb::scope {

// The trigger level bar (tenths of a volt) as the raw count of a channel with
// the given calibration, limited to 0..255.
uint32_t TriggerLevelCount(int levelTenths, double voltsPerCount, double zeroCount);

// Seconds per sample of a rate code for the Auto time-out, rounded to the
// picosecond (4.1667e-8 at 24 Msps); 0 for an unknown code.
double AutoSamplePeriod(uint8_t rateCode);
// The Auto time-out in milliseconds, at least 500, at most what a timer takes.
int32_t AutoTimeoutMs(uint8_t rateCode, int32_t numberOfSamples);

// The analog trigger edge (3 rising, 4 falling) as the capture's mode bits.
enum class TriggerEdge : uint8_t { None = 0, Rising = 3, Falling = 4 };
// Mode 1 rising, 2 falling, 0 none or a free-running Auto capture; the spike
// filter (64) from 2 us/div up; 128 always (trigger only after the prestore).
uint32_t CaptureFlags(uint8_t edgeCondition, bool freeRun, double secondsPerDiv);

// The broken-capture count after one capture; stepDown: the twelfth broken
// capture in a row selects the next slower rate.
struct BrokenCaptureStep {
    int count = 0;
    bool stepDown = false;
};
BrokenCaptureStep NextBrokenCount(int count, bool broken);

// Auto Setup: the volts/division position for a peak-to-peak span, and the
// level or position bar for a middle level (floor of tenths, limited to the bar).
int AutoSetupVoltsIndex(double peakToPeakVolts);
int AutoSetupBar(double midVolts, int barLimit);

// ⌊SamplesPerPixel × 3500⌋ in 64 bits, at least 1 and at most the export's
// 32-bit limit; the library's zoom argument is the rounded product, saturated alike.
int32_t ZoomTimes3500(double samplesPerPixel);
int32_t ZoomArgument(double samplesPerPixel);
// The argument holds up to about 613,566 samples per column: a slower view is
// reduced into this many narrower columns per pixel column, then folded, so
// the trace keeps the ruler's scale (up to MaxReductionParts times the limit).
constexpr int MaxReductionParts = 64;
int ReductionParts(double samplesPerPixel);

// The scale labels in the trace's corner: " 5 V/div" and " 2 us/div".
std::string VoltsPerDivLabel(float voltsPerDiv);
std::string SecondsPerDivLabel(double secondsPerDiv);

// The size list: entry i (from 1) is " 100 K" × i; its samples are i × 100000
// rounded up to whole 65536 blocks.
std::string SizeEntryText(int entry);
int32_t SizeEntrySamples(int index);
// The smallest entry of `entries` whose buffer holds `samples`; -1 for none.
int SizeEntryHolding(uint32_t samples, int entries);

// The analog trigger mode of a capture file in this program's edge codes:
// the mixed-signal rising (1) and falling (2) edges read as 3 and 4.
uint8_t AnalogModeOfScopeFile(uint8_t stored);

// Calibration: a channel's count at 0 V is kept from 126 to 136; its volts
// per count from a reading at `volts` is kept from 0.06 to 0.09 (limits
// included, in single precision), and none when the reading equals the
// zero count.
bool CalibrationZeroAccepted(float zeroCount);
std::optional<float> CalibrationGain(double volts, float reading, float zeroCount);

} // namespace quelb::scope
