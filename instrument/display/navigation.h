#pragma once
// Moving the view: the zoom ladder, scrolling, cursor placement, the overview
// bar and panning by drag. Plain arithmetic on the view, no widgets; the
// handlers of each capture program call these and then redraw. Products that
// can leave 32 bits (large buffers at wide zoom) are computed in double. The
// pointer and scroll arithmetic uses a view's fractional zoom when it has one.
#include "viewstate.h"

#include <cstdint>

namespace quelb::display {

// Reads the zoom mirrors into the two variables; mirrors that both round to
// 0 become the 2 samples per column the redraw uses, so no step divides by 0.
void TakeZoom(ViewState &view);

// The sample at the centre of a trace `width` columns wide, at the current zoom.
int32_t ViewCentre(const ViewState &view, int width);

// One step down the ladder ... 4, 2, 1 samples per column, then 2, 4 ... 128
// columns per sample, kept centred. False (nothing changed) at 128.
bool ZoomIn(ViewState &view, int width);
// One step up the ladder ... 4, 2, 1 columns per sample, then 2, 4 ...
// samples per column, kept centred. False once the zoom already shows more
// than the whole buffer.
bool ZoomOut(ViewState &view, int width, int32_t numberOfSamples);
// The whole buffer with a tenth of it as margin on each side; the mirror
// keeps the unrounded samples per column for the next step.
void ZoomAll(ViewState &view, int width, int32_t numberOfSamples);

// Samples one scroll step of `step` moves the view by: (samples per column
// + 1) × step zoomed out, step / columns per sample zoomed in.
double ScrollSamples(const ViewState &view, int step);

// Moves the left edge by `samples` (rounded half to even). False, with the
// view unchanged, when the new edge would leave the 32-bit range.
bool MoveScreenStart(ViewState &view, double samples);

// The sample under column x, not rounded.
double PointerSample(const ViewState &view, double x);
// The sample under column x for placing a cursor (rounded half to even).
int32_t CursorSampleAt(const ViewState &view, double x);
// Moves the left edge so that `sample` lies under column x at the current
// zoom (rounded half to even); does not redraw.
void PlaceSampleAt(ViewState &view, double sample, double x);

// The sample under column x for a measurement: rounded when zoomed out,
// the sample whose columns hold x when zoomed in.
int32_t MeasureSampleAt(const ViewState &view, double x);
// The column where a sample starts (rounded down), for measurement marks.
double MeasureColumnOf(const ViewState &view, double sample);

// The sample the overview bar stands for at x of its `overviewWidth`.
int32_t OverviewSample(double x, double overviewWidth, int32_t numberOfSamples);

// Samples a drag from column `fromX` to `toX` pans the view by (positive:
// towards later samples), not rounded.
double DragSamples(const ViewState &view, double fromX, double toX);

} // namespace quelb::display
