#pragma once
// The signal generator's rules as plain functions: the flags byte a
// generation starts with, the start-condition cycle, the status of a demo
// generation, the size entry a file's sample count
// takes, and the view arithmetic of the generator's own display (sample to
// column, the selection band). No widgets, no pod.
#include "capturerules.h"
#include "viewstate.h"

#include <cstdint>

namespace quelb::siggen {

// GenerateTrigger: bits 0-6 the start condition on TRG (0 at once, 1 rising,
// 2 falling, 3 high, 4 low), bit 7 set = data changes on the rising CLK edge.
constexpr uint8_t ClkRiseBit = 0x80;
uint8_t FlagsByte(uint8_t generateTrigger, bool clkRise);
// The next start condition: 0 -> 1 -> ... -> 4 -> 0, bit 7 kept.
uint8_t NextStartCondition(uint8_t generateTrigger);
// The trigger picture (0 don't care ... 4 falling edge) of a start condition:
// 0 don't care, 1 rising, 2 falling, 3 high, 4 low.
uint8_t StartConditionPicture(uint8_t generateTrigger);

// The status a demo generation reports: finished, started, full.
capturerun::CaptureStatusValues DemoGenerateStatus(int32_t numberOfSamples);

// The size entry for a file of `count` samples: the smallest entry that
// holds them, or -1 when no entry of a list of `entries` does (or count is 0).
int SizeEntryForCount(uint32_t count, int entries);

// Column of a sample's left edge: rounded half to even when zoomed out, 0
// for a negative zoom.
int64_t SampleToScreenX(const display::ViewState &view, int64_t sample);

// The selection band's columns, limited to 0..width, whichever way the
// selection was dragged.
struct BandColumns {
    int64_t a, b;
};
BandColumns SelectionColumns(const display::ViewState &view, int32_t selectionStart, int32_t selectionEnd,
                             int width);

// The sample position of a mouse x on a trace. Zoom position: unrounded,
// x / columns a sample from ScreenStart. Select position: the sample drawn
// under x (half a cell back when zoomed in), rounded half to even.
double ZoomPosition(const display::ViewState &view, double x);
double SelectPosition(const display::ViewState &view, double x);

// The whole samples a middle drag paints: from the rounded lower end to the
// rounded last step of 1.0 from it towards the upper end.
struct PaintRange {
    double first, last;
};
PaintRange PaintedSamples(double from, double to);

} // namespace quelb::siggen
