#pragma once
// The reference waveform on the trace: drawn from its stored counts under the
// live trace, with the vertical settings of the redraw and no time alignment.
#include "picturebox.h"
#include "reference.h"

#include <functional>

namespace quelb::scope {

// The screen row of a converter count in this redraw.
using CountRow = std::function<double(uint32_t count)>;

// Draws the reference 1 pixel wide in cyan over the columns of a trace
// `width` wide: min/max strokes at one sample per column or more, otherwise a
// line through one vertex per sample, never bare points.
void DrawReferenceWaveform(toolkit::PictureBox &trace, const ReferenceColumns &reference, int width,
                           double samplesPerPixel, const CountRow &row);

} // namespace quelb::scope
