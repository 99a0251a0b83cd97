/*
 * Converts between the analog channel's 8-bit counts, volts and trace rows, walks the two knob
 * tables and their zoom chain, and turns a pointer position into a knob position through KnobAngle
 * and KnobIndex. Every count-to-volts step uses 20 V over 256 counts with 128 at 0 V, and every
 * row step uses VoltsPerRow, so the Y conversions invert one another.
 */
#include "analogscale.h"

#include "numtext.h"

#include <algorithm>
#include <cmath>

namespace quelb::mso {

namespace {
constexpr double Pi = 3.1415927;

double roundHalfEven(double x)
{
    return std::nearbyint(x); // the default rounding mode rounds halves to even
}
} // namespace

float VoltsPerRow(float voltsPerDiv, int16_t height, int16_t divisions)
{
    // With height 0 the float division gives infinity, or NaN when the numerator is also 0.
    // Example: 5 V/div over 8 divisions on 160 rows gives 0.25 V per row.
    return static_cast<float>(divisions * voltsPerDiv) / height;
}

int32_t OffsetDragTenths(float voltsPerRow, double rowsUp)
{
    const float tenths = std::floor(10 * voltsPerRow * static_cast<float>(rowsUp));
    // A trace without height gives no step; the bar spans 200 tenths at most.
    if (!std::isfinite(tenths))
        return 0;
    // The clamp keeps the float inside int32_t before the cast. Example at 0.2484 V per row: one
    // row up is floor(2.48) = 2, one row down floor(-2.48) = -3.
    return static_cast<int32_t>(std::clamp(tenths, -1000.0f, 1000.0f));
}

float CountToVolts(uint8_t count)
{
    return static_cast<float>(count * 20 / 256.0 - 10);
}

float LevelToVolts(float level)
{
    return static_cast<float>(level * 20.0 / 256.0 - 10);
}

double SampleToScreenY(float count, float voltsPerDiv, float offsetVolts, int16_t height, int16_t divisions)
{
    const float d = VoltsPerRow(voltsPerDiv, height, divisions);
    const float volts = static_cast<float>(count * 20.0 / 256.0 - 10);
    const float v = static_cast<float>((volts - offsetVolts) / d);
    // Example: 160 rows at 5 V/div, count 0 is -10 V, 40 rows below the offset, so row 160 - (-40
    // + 80) = 120.
    return height - (v + height / 2.0);
}

double VoltsToScreenY(float volts, float voltsPerDiv, float offsetVolts, int16_t height, int16_t divisions)
{
    const float d = VoltsPerRow(voltsPerDiv, height, divisions);
    const float v = static_cast<float>((volts - offsetVolts) / d);
    return (height - v) - height / 2.0;
}

float ScreenYToVolts(int32_t row, float voltsPerDiv, float offsetVolts, int16_t height, int16_t divisions)
{
    const float d = VoltsPerRow(voltsPerDiv, height, divisions);
    return static_cast<float>(d * ((height - row) - height / 2.0) + offsetVolts);
}

std::optional<float> VoltsPerDivOf(int index)
{
    switch (index) {
    case 0: return 2.0f;
    case 1: return 1.0f;
    case 2: return 0.5f;
    case 3: return 0.2f;
    case 4: return 0.1f;
    case 7: return 5.0f;
    default: return std::nullopt;
    }
}

std::optional<double> SecondsPerDivOf(int index)
{
    static constexpr std::array<double, TimebaseKnobPositions> table = {
        0.5,     0.2,     0.1,      0.05,     0.02,      0.01,      0.005,     0.002,
        0.001,   0.0005,  0.0002,   0.0001,   0.00005,   0.00002,   0.00001,   0.000005,
        0.000002, 0.000001, 0.0000005, 0.0000002, 0.0000001, 0,      2,         1};
    // The range check comes before the table read, so position 21's zero is never returned; 22 and
    // 23 hold 2 s and 1 s, just before position 0.
    if (index < 0 || index >= TimebaseKnobPositions || index == 21)
        return std::nullopt;
    return table[static_cast<size_t>(index)];
}

std::optional<int> ZoomInIndex(int timebaseIndex)
{
    if (timebaseIndex == FinestTimebase || !SecondsPerDivOf(timebaseIndex))
        return std::nullopt;
    // Stepping up wraps 23 to 0 and passes over 21; the start is checked first, so the loop always
    // meets a selectable position.
    int next = timebaseIndex;
    do
        next = (next + 1) % TimebaseKnobPositions;
    while (!SecondsPerDivOf(next));
    return next;
}

std::optional<int> ZoomOutIndex(int timebaseIndex)
{
    if (timebaseIndex == WidestTimebase || !SecondsPerDivOf(timebaseIndex))
        return std::nullopt;
    int next = timebaseIndex;
    // Adding TimebaseKnobPositions - 1 keeps the remainder non-negative, so 0 steps back to 23.
    do
        next = (next + TimebaseKnobPositions - 1) % TimebaseKnobPositions;
    while (!SecondsPerDivOf(next));
    return next;
}

double SamplesPerPixelOf(double secondsPerDiv, uint8_t rateCode, int width)
{
    if (width <= 0)
        return 0;
    // width / 10 is pixels per division. Example: 2 µs/div at code 247, the 24Msps speed step, is
    // 48 samples over 68.1 pixels, 0.7048 per pixel.
    return secondsPerDiv * numtext::samplesPerSecond(rateCode) / (width / 10.0);
}

double KnobAngle(double dx, double dy)
{
    // Straight above or below the middle the slope is taken as very steep,
    // not infinite.
    if (dx == 0)
        dx = 0.0002;
    // atan yields -90°..90° from the slope alone; the steps below turn points left of the middle
    // by half a turn and points below it by a full turn. Example: (1, -1) gives -45°, then 315°.
    double a = std::atan(dy / dx) * 360.0 / 2.0 / Pi;
    if (dy <= 0 && dx < 0)
        a -= 180;
    else if (dy > 0 && dx < 0)
        a += 180;
    if (dy < 0)
        a += 360;
    // Level with the middle on the left: half a turn, not the negative -180°.
    if (a < 0)
        a += 360;
    return a;
}

int KnobIndex(double angle, int positions)
{
    // Example: 315° over 24 positions of 15° is index 21; exactly 360° gives 24, limited to 23.
    const int index = static_cast<int>(std::floor(angle / (360.0 / positions)));
    return std::clamp(index, 0, positions - 1);
}

int KnobPositionAt(double x, double y, double width, double height, int positions)
{
    return KnobIndex(KnobAngle(x - width / 2, height / 2 - y), positions);
}

double KnobPointerAngle(int index, int positions)
{
    return (index + 0.5) * (360.0 / positions);
}

uint32_t TriggerLevelCount(int levelTenths)
{
    // Example: 5 tenths gives 10.5 × 12.8 = 134.4, count 134; 100 tenths gives 256, limited to
    // 255.
    const double count = roundHalfEven((levelTenths / 10.0 + 10) * 256 / 20);
    return count < 0 ? 0 : (count > 255 ? 255 : static_cast<uint32_t>(count));
}

uint8_t NextAnalogTrigger(uint8_t mode)
{
    // Every mode of 2 or more, 255 included, returns to 0.
    return mode + 1 > 2 ? 0 : static_cast<uint8_t>(mode + 1);
}

} // namespace quelb::mso
