#pragma once
// Measuring the signal under the pointer on a trace: the width of the level
// run there, the signal's period and frequency, or the byte of all eight
// signals. The computation reads the current buffer through the library's
// sample access and pattern search; the renderer draws its result into the
// trace. Shared by every capture program with logic traces.
#include "picturebox.h"
#include "viewstate.h"

#include <QString>
#include <cstdint>
#include <span>

namespace quelb::display {

using toolkit::PictureBox;

enum class MeasureMode { Off, Width, Frequency, Period, Byte };

struct PulseMeasurement {
    bool drawn = false;        // false: the mode has no end to measure to
    double spanStart = 0;      // columns of the arrow span, limited to the trace
    double spanEnd = 0;
    QString text;
};

// The run of signal `signal`'s level at the sample under column x: its
// first sample a, the sample e - 1 after it and f - 1, the first of the next
// run of the same level. The width and period are times between these
// samples in double precision, kept as single. Without an end (e = -1) the
// width cannot be measured; without a next run (f = -1) neither period nor
// frequency.
PulseMeasurement MeasurePulse(const ViewState &view, uint8_t rateCode, int32_t numberOfSamples, int signal,
                              double x, int traceWidth, MeasureMode mode);

// The byte of all signals at the sample under column x (the first sample
// left of the buffer, the last one right of it).
uint8_t ByteAt(const ViewState &view, int32_t numberOfSamples, double x);

// Draws a measurement span with its arrowheads and text, in black, at the
// trace's mid-height; the text at the pointer's column.
struct PulseMeasurementRenderer {
    void Draw(PictureBox &trace, const PulseMeasurement &measurement, double pointerX) const;
};

// A 30-pixel black line at the pointer in every trace and the byte as "0x"
// and hexadecimal beside it in the pointed trace, in that trace's fore
// colour (black when it is one of the ticked traces).
struct ByteMeasurementRenderer {
    void Draw(std::span<PictureBox *const> traces, PictureBox &pointed, uint8_t value, double pointerX) const;
};

} // namespace quelb::display
