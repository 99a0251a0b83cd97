#pragma once
// The analog channel's scales as plain rules: converter counts, volts and
// rows of the trace picture, the volts/division and time/division tables,
// the knobs' geometry and the analog trigger. No widgets, no pod: shared by
// every analog program.
#include <array>
#include <cstdint>
#include <optional>

namespace quelb::mso {

// Nominal scale of an 8-bit count: 0.078125 V per count, 128 = 0 V.
float CountToVolts(uint8_t count);
float LevelToVolts(float level);

// Rows of a trace `height` pixels high spanning `divisions` divisions: a level
// equal to the offset lies on the middle row, higher volts higher up.
double SampleToScreenY(float count, float voltsPerDiv, float offsetVolts, int16_t height, int16_t divisions);
double VoltsToScreenY(float volts, float voltsPerDiv, float offsetVolts, int16_t height, int16_t divisions);
float ScreenYToVolts(int32_t row, float voltsPerDiv, float offsetVolts, int16_t height, int16_t divisions);

constexpr int16_t VerticalDivisions = 8;

// Volts per pixel row of a trace `height` pixels high over `divisions` divisions.
float VoltsPerRow(float voltsPerDiv, int16_t height, int16_t divisions);
// The trace position's move, in tenths of a volt, for a drag `rowsUp` rows
// up (negative: down), rounded toward minus infinity: a pixel up and a pixel
// down differ by one tenth.
int32_t OffsetDragTenths(float voltsPerRow, double rowsUp);

// Volts/division knob: 8 positions, 5 and 6 not selectable.
constexpr int VoltsKnobPositions = 8;
std::optional<float> VoltsPerDivOf(int index);

// Seconds/division knob: 24 positions, 21 not selectable.
constexpr int TimebaseKnobPositions = 24;
std::optional<double> SecondsPerDivOf(int index);
constexpr int FinestTimebase = 20;   // 100 ns/div
constexpr int WidestTimebase = 22;   // 2 s/div

// The next selectable time base towards shorter (Zoom In) or longer (Zoom
// Out) times, walking 22, 23, 0, 1, ... 20; none at the end of the chain or
// from a position outside the knob.
std::optional<int> ZoomInIndex(int timebaseIndex);
std::optional<int> ZoomOutIndex(int timebaseIndex);

// Samples per pixel column of a time base over a trace `width` pixels wide
// (ten divisions); 0 for an unknown rate or a trace without width.
double SamplesPerPixelOf(double secondsPerDiv, uint8_t rateCode, int width);

// Angle in degrees, counter-clockwise from the right, of a point (dx right,
// dy up of the knob's middle), from 0 to 360; dx 0 counts as 0.0002 and a
// point level with the middle on its left as 180°.
double KnobAngle(double dx, double dy);
// The position whose sector holds the angle (each position owns
// [index x step, (index + 1) x step)), limited to the knob's positions.
int KnobIndex(double angle, int positions);
// The knob position under the pointer (x, y in the knob picture's units)
// for a knob `width` x `height` of `positions`.
int KnobPositionAt(double x, double y, double width, double height, int positions);
// Where a position's pointer points, in degrees.
double KnobPointerAngle(int index, int positions);

// The analog trigger level bar (tenths of a volt, -100..100) as the count the
// pod compares with: 128 in the middle, never above 255.
uint32_t TriggerLevelCount(int levelTenths);

// Analog trigger button: none (0) -> rising (1) -> falling (2) -> none.
uint8_t NextAnalogTrigger(uint8_t mode);

} // namespace quelb::mso
