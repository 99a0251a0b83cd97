/*
 * Arithmetic on the view for zoom steps, scrolling and conversions between columns and samples.
 * The zoom lives in the ScaleP and SubScale mirrors; TakeZoom turns them into the view's working
 * variables, so each zoom step calls it before reading and again after writing. Every conversion
 * goes through scaleOf, which picks the fractional zoom when the view has one, and otherwise the
 * integer samples or columns per sample. A zoom step reads the centre sample before it changes the
 * scale and recentres on it afterwards.
 */
#include "navigation.h"

#include "numtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelb::display {

using numtext::roundHalfEven;

namespace {

// ScaleP and SubScale are doubles, so "zero" means they round to 0, not that they are exactly 0.
bool roundsToZero(double mirror)
{
    return roundHalfEven(mirror) == 0;
}

// The zoom the pointer arithmetic uses: a view zoomed by a time base keeps
// the fraction of its samples per column.
struct Scale {
    double samplesPerPixel;
    double pixelsPerSample;
};

Scale scaleOf(const ViewState &view)
{
    // Only samplesPerPixel is fractional here; pixelsPerSample is kept at 1 or more so that the
    // divide branches never divide by zero.
    if (view.FractionalZoom)
        return {view.FractionalSamplesPerPixel, static_cast<double>(std::max(view.PixelsPerSample, 1))};
    const Zoom zoom = EffectiveZoom(view);
    return {static_cast<double>(zoom.samplesPerPixel), static_cast<double>(zoom.pixelsPerSample)};
}

} // namespace

void TakeZoom(ViewState &view)
{
    // Both mirrors at 0 would leave no scale; falling back to 2 samples per column matches the
    // redraw.
    if (roundsToZero(view.ScaleP) && roundsToZero(view.SubScale)) {
        view.ScaleP = 2;
        view.SubScale = 0;
    }
    ReadZoomMirrors(view);
}

int32_t ViewCentre(const ViewState &view, int width)
{
    return ToSample(view.ScreenStart + VisibleSamples(view, width) / 2);
}

bool ZoomIn(ViewState &view, int width)
{
    TakeZoom(view);
    // At more than 64 columns per sample the next step would pass 128, so the view is left
    // unchanged.
    if (view.PixelsPerSample > 64)
        return false;
    // The centre is read at the old zoom, before the mirrors change, so the same sample stays in
    // the middle.
    const int32_t centre = ViewCentre(view, width);
    if (view.ScaleP > 1) {
        // From 1 < ScaleP < 2 half would be 0: the next rung is 1 sample per column.
        view.ScaleP = std::max(1.0, std::trunc(view.ScaleP / 2));
        view.SubScale = 0;
    } else {
        // At 1 sample per column or closer, the columns per sample double; a PixelsPerSample of 0
        // counts as 1, giving 2.
        view.SubScale = 2.0 * (view.PixelsPerSample == 0 ? 1 : view.PixelsPerSample);
        view.ScaleP = 0;
    }
    TakeZoom(view);
    CenterDisplayOn(view, centre, width);
    return true;
}

bool ZoomOut(ViewState &view, int width, int32_t numberOfSamples)
{
    TakeZoom(view);
    // Stops once the current samples per column already cover more than the whole buffer: 65536
    // samples over 681 columns is about 96.2, so 128 refuses.
    if (static_cast<double>(numberOfSamples) / width < view.SamplesPerPixel)
        return false;
    const int32_t centre = ViewCentre(view, width);
    if (view.SubScale > 1) {
        view.SubScale = std::trunc(view.SubScale / 2);
        view.ScaleP = 0;
    } else {
        // ScaleP 0 counts as 1 and becomes 2; a fractional mirror from ZoomAll such as 115.48
        // doubles to 230.96 and truncates to 230.
        view.ScaleP = std::trunc(2 * (view.ScaleP == 0 ? 1 : view.ScaleP));
        view.SubScale = 0;
    }
    TakeZoom(view);
    CenterDisplayOn(view, centre, width);
    return true;
}

void ZoomAll(ViewState &view, int width, int32_t numberOfSamples)
{
    // For 65536 samples the left edge is ToSample(-6553.6), a tenth of the buffer before sample 0;
    // with width 681, ScaleP becomes 1.2 × 65536 / 681 ≈ 115.48.
    view.ScreenStart = ToSample(-0.1 * numberOfSamples);
    view.ScaleP = 1.2 * numberOfSamples / width;
    view.SubScale = 0;
}

double ScrollSamples(const ViewState &view, int step)
{
    const Scale scale = scaleOf(view);
    // Zoomed out at 4 samples per column, a step of 10 moves (4 + 1) × 10 = 50 samples; zoomed in
    // at 4 columns per sample, it moves 2.5.
    if (scale.samplesPerPixel != 0)
        return (scale.samplesPerPixel + 1) * step;
    return step / scale.pixelsPerSample;
}

bool MoveScreenStart(ViewState &view, double samples)
{
    const double start = roundHalfEven(view.ScreenStart + samples);
    // The range is checked on the double before the cast, so an edge outside int32 is rejected
    // instead of converted.
    if (start >= 2147483648.0 || start < -2147483648.0)
        return false;
    view.ScreenStart = static_cast<int32_t>(start);
    return true;
}

double PointerSample(const ViewState &view, double x)
{
    const Scale scale = scaleOf(view);
    if (scale.samplesPerPixel != 0)
        return x * scale.samplesPerPixel + view.ScreenStart;
    return x / scale.pixelsPerSample + view.ScreenStart;
}

int32_t CursorSampleAt(const ViewState &view, double x)
{
    return ToSample(PointerSample(view, x));
}

void PlaceSampleAt(ViewState &view, double sample, double x)
{
    const Scale scale = scaleOf(view);
    view.ScreenStart = ToSample(scale.samplesPerPixel != 0 ? sample - x * scale.samplesPerPixel
                                                           : sample - x / scale.pixelsPerSample);
}

int32_t MeasureSampleAt(const ViewState &view, double x)
{
    const Scale scale = scaleOf(view);
    if (scale.samplesPerPixel != 0)
        return ToSample(x * scale.samplesPerPixel + view.ScreenStart);
    // Zoomed in, floor picks the sample whose columns hold x: at 4 columns per sample, x 9 gives
    // floor(2.25) = 2 samples past the edge.
    return ToSample(std::floor(x / scale.pixelsPerSample) + view.ScreenStart);
}

double MeasureColumnOf(const ViewState &view, double sample)
{
    const Scale scale = scaleOf(view);
    // Zoomed out, a sample between columns maps to the column on its left.
    if (scale.samplesPerPixel != 0)
        return std::floor((sample - view.ScreenStart) / scale.samplesPerPixel);
    return std::floor((sample - view.ScreenStart) * scale.pixelsPerSample);
}

int32_t OverviewSample(double x, double overviewWidth, int32_t numberOfSamples)
{
    // A bar with no width maps to sample 0 instead of dividing by zero.
    if (overviewWidth <= 0)
        return 0;
    return ToSample(x / overviewWidth * numberOfSamples);
}

double DragSamples(const ViewState &view, double fromX, double toX)
{
    const Scale scale = scaleOf(view);
    // Dragging left (fromX > toX) gives a positive count, which pans towards later samples.
    if (scale.samplesPerPixel != 0)
        return (fromX - toX) * scale.samplesPerPixel;
    return (fromX - toX) / scale.pixelsPerSample;
}

} // namespace quelb::display
