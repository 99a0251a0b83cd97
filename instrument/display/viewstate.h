#pragma once
// The view every capture program's windows share: which stretch of the sample
// buffer the traces show, the zoom, the cursors and the time origin, with the
// arithmetic on it. Plain state, no widgets.
#include <cstdint>

namespace quelb::display {

struct ViewState {
    int32_t ScreenStart = 0;      // sample at the left edge; may lie outside the buffer
    int32_t CenterSample = 0;     // sample at the centre column
    int32_t SamplesPerPixel = 2;  // zoomed out: samples per column; 0 when zoomed in
    int32_t PixelsPerSample = 0;  // zoomed in: columns per sample; 0 when zoomed out
    // The zoom mirrors the zoom operations write; a redraw reads them into the
    // two variables above. Kept as numbers, since the zoom operations may
    // write fractions that only the reading rounds.
    double ScaleP = 2;
    double SubScale = 0;
    int32_t CursorX = 0;
    int32_t CursorO = 0;
    int32_t TriggerSample = 0;
    uint8_t TimeReference = 0;    // origin of displayed times: 0 trigger, 1 X cursor, 2 O cursor
    int32_t ValidSamples = 0;     // samples of the buffer that hold data
    bool HairlineShown = false;   // the hover hairline is on the traces
    int32_t HairlineX = 0;        // its column
    // A view zoomed by a time base keeps the fraction of its samples per
    // column (below 1 when zoomed in): ScaleP is then read without rounding
    // into FractionalSamplesPerPixel, which the arithmetic below uses.
    bool FractionalZoom = false;
    float FractionalSamplesPerPixel = 0;
};

// The zoom that is used: both values 0 (a zoom that cannot occur on its own,
// but can arrive from elsewhere) falls back to the start-up 2 samples per column.
struct Zoom {
    int32_t samplesPerPixel;
    int32_t pixelsPerSample;
};
Zoom EffectiveZoom(const ViewState &view);

// ScaleP and SubScale into SamplesPerPixel and PixelsPerSample, rounded half
// to even (a fractional view also into FractionalSamplesPerPixel, unrounded).
void ReadZoomMirrors(ViewState &view);

// Samples across a trace of `width` columns.
double VisibleSamples(const ViewState &view, int width);

// Column of a sample (not rounded).
double ColumnOf(const ViewState &view, int32_t sample);

// Places the view so that the sample lies at the centre column; does not redraw.
void CenterDisplayOn(ViewState &view, int32_t sample, int width);

// Recomputes CenterSample from ScreenStart and keeps the centre within
// 0 .. numberOfSamples, so the view shows at most half a screen beyond either end.
void KeepCentreInBuffer(ViewState &view, int width, int32_t numberOfSamples);

// A rounded value as a sample index, saturated to the 32-bit range.
int32_t ToSample(double value);

} // namespace quelb::display
