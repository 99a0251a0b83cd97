/*
 * Draws the analog trace and a rotary knob onto toolkit picture boxes. AnalogTraceRenderer::Draw
 * scales each column's counts through SampleToScreenY and finds the first and last columns after
 * column 0 that hold data. It paints the empty ends solid and strokes the columns between, through
 * DrawColumnStrokes, or one vertex per sample when zoomed in, with a TracePen carrying the
 * position from line to line. KnobRenderer draws in twips around the picture's middle: DrawTicks
 * clears the picture first, so DrawPointer belongs after it, while DrawRing draws on a separate
 * picture.
 */
#include "analogrenderers.h"

#include "analogscale.h"
#include "colors.h"
#include "levels.h"

#include <algorithm>
#include <cmath>

namespace quelb::mso {

using toolkit::paletteColor;

void TracePen::dot(double px, double py)
{
    // The box is `width` pixels square around the point: for width 2, half is 0.5 and it runs from
    // px - 0.5 to px + 1.5.
    const double half = (width - 1) / 2.0;
    picture.box(px - half, py - half, px + half + 1, py + half + 1, colour, true);
    x = px;
    y = py;
}

void TracePen::lineTo(double px, double py)
{
    picture.line(x, y, px, py, colour);
    x = px;
    y = py;
}

void DrawColumnStrokes(TracePen &pen, std::span<const uint32_t> minima, std::span<const uint32_t> maxima, int first,
                       int last, double prevTop, const std::function<double(uint32_t)> &row)
{
    for (int x = first; x <= last; ++x) {
        const uint32_t lo = minima[static_cast<size_t>(x)];
        if (lo == NoSample)
            continue;
        const double bottom = row(lo), top = row(maxima[static_cast<size_t>(x)]);
        // Rows grow downward, so a bottom below the previous top means a gap. The pen jumps back
        // to the previous column's top, runs down to this bottom, then rises to this top.
        // Otherwise it runs on from where it stands, to the top and then down to the bottom.
        if (bottom > prevTop) {
            pen.x = x - 1;
            pen.y = prevTop;
            pen.lineTo(x, bottom);
            pen.lineTo(x, top);
        } else {
            pen.lineTo(x, top);
            pen.lineTo(x, bottom);
        }
        // prevTop is kept across skipped columns, so a column after a gap joins to the last top
        // drawn.
        prevTop = top;
    }
}

void AnalogTraceRenderer::Draw(PictureBox &trace, std::span<const uint32_t> minima, std::span<const uint32_t> maxima,
                               float samplesPerPixel, uint32_t samplesPerColumnX1024) const
{
    // Columns beyond the shorter span are not drawn.
    const int w = static_cast<int>(std::min(minima.size(), maxima.size()));
    if (w == 0)
        return;
    const auto h = static_cast<int16_t>(std::min(trace.height(), 32767));
    // Counts above 255 are drawn as 255.
    auto row = [&](uint32_t count) {
        return SampleToScreenY(static_cast<float>(std::min<uint32_t>(count, 255)), voltsPerDiv, offsetVolts, h,
                               VerticalDivisions);
    };
    trace.setDotted(false);
    trace.setPenWidth(1);
    // Column 0 is always drawn as a thin stroke, and its top seeds the join of the first data
    // column.
    const double columnZeroTop = row(maxima[0]);
    trace.line(0, columnZeroTop, 0, row(minima[0]), colour);

    // Starting at w and 0 means that with no data after column 0 neither loop draws anything, and
    // the two solid boxes cover the whole picture.
    int first = w, last = 0;
    for (int j = 1; j < w; ++j)
        if (minima[static_cast<size_t>(j)] != NoSample) {
            first = j;
            break;
        }
    for (int j = w - 1; j >= 1; --j)
        if (minima[static_cast<size_t>(j)] != NoSample) {
            last = j;
            break;
        }

    trace.setPenWidth(2);
    trace.box(0, 0, first - 1, h, colour, true);
    // The pen starts at the bottom of the column before `first`, so a first stroke that needs no
    // jump rises from the solid area's corner.
    TracePen pen{trace, colour, 2, first - 1.0, static_cast<double>(h)};
    if (samplesPerPixel >= 1) {
        DrawColumnStrokes(pen, minima, maxima, first, last, columnZeroTop, row);
    } else {
        // One vertex per sample; the walk starts at the first column with
        // data, so a view starting before the buffer puts no vertex into the
        // painted area.
        const double columnsPerSample = 1024.0 / std::max<uint32_t>(samplesPerColumnX1024, 1);
        // r accumulates fractional column positions: samplesPerColumnX1024 256 gives 4 columns per
        // sample, visiting first, first + 4, and so on. Each step advances at least one column, so
        // the walk always ends. Only the minima are drawn here.
        double r = first;
        for (int j = first; j <= last;) {
            pen.lineTo(j, row(minima[static_cast<size_t>(j)]));
            r += columnsPerSample;
            j = std::max(j + 1, static_cast<int>(std::floor(r)));
        }
    }
    // Columns after `last` are painted solid up to the width.
    trace.box(last + 1, 0, w, h, colour, true);
    trace.setPenWidth(1);
}

namespace {

constexpr double Pi = 3.1415927;

double radians(double degrees)
{
    return degrees * 2 * Pi / 360;
}

struct Centre {
    double x, y;
};

// Twips left free between a ring tick's end and the ring's edge.
constexpr double RingLabelGap = 75;

Centre middle(const PictureBox &box)
{
    // Pixel sizes become twips, the unit every knob drawing uses.
    return {box.width() * toolkit::TwipsPerPixel / 2.0, box.height() * toolkit::TwipsPerPixel / 2.0};
}

// A radial stroke and its shadow, 16 twips right and down.
void tick(PictureBox &box, Centre c, double degrees, double from, double to)
{
    const double a = radians(degrees);
    // Sine is subtracted because rows grow downward, so angles turn counter-clockwise from the
    // right.
    const double x1 = c.x + from * std::cos(a), y1 = c.y - from * std::sin(a);
    const double x2 = c.x + to * std::cos(a), y2 = c.y - to * std::sin(a);
    box.line(x1, y1, x2, y2, paletteColor(7));
    box.line(x1 + 16, y1 + 16, x2 + 16, y2 + 16, paletteColor(8));
}

// An arc counter-clockwise from `start` to `end` radians, as short strokes.
void arc(PictureBox &box, double x, double y, double r, double start, double end, const QColor &colour)
{
    constexpr int Steps = 16;
    for (int k = 0; k < Steps; ++k) {
        // Sixteen chords: from 5 to 6.2 radians each spans 0.075 radians.
        const double a1 = start + (end - start) * k / Steps, a2 = start + (end - start) * (k + 1) / Steps;
        box.line(x + r * std::cos(a1), y - r * std::sin(a1), x + r * std::cos(a2), y - r * std::sin(a2), colour);
    }
}

void filledCircle(PictureBox &box, double x, double y, double r, const QColor &colour)
{
    // One horizontal line every half pixel. The max keeps rounding at the top and bottom edges
    // from taking the root of a negative number.
    for (double dy = -r; dy <= r; dy += toolkit::TwipsPerPixel / 2.0) {
        const double half = std::sqrt(std::max(r * r - dy * dy, 0.0));
        box.line(x - half, y + dy, x + half, y + dy, colour);
    }
}

} // namespace

void KnobRenderer::DrawTicks(PictureBox &knob, double turn) const
{
    knob.clear();
    knob.setPenWidth(1);
    knob.setDotted(false);
    const Centre c = middle(knob);
    const double step = 360.0 / positions;
    // This draws positions + 1 ticks; the last lands 360 degrees on, on top of the first.
    for (int i = 0; i <= positions; ++i)
        tick(knob, c, (i + turn) * step, size / 1.5, size);
}

void KnobRenderer::DrawRing(PictureBox &ring, const std::array<bool, 24> &enabled) const
{
    ring.setPenWidth(1);
    ring.setDotted(false);
    const Centre c = middle(ring);
    // The ticks stop short of the ring's edge: the position labels around
    // the ring begin just outside it.
    const double outer = std::min(c.x, c.y) - RingLabelGap;
    const double step = 360.0 / positions;
    // At most 24 positions are marked, each offset half a step from the knob's unturned ticks.
    for (int i = 0; i < positions && i < static_cast<int>(enabled.size()); ++i)
        if (enabled[static_cast<size_t>(i)])
            tick(ring, c, (i + 0.5) * step, size / 1.5, outer);
}

void KnobRenderer::DrawPointer(PictureBox &knob, int index) const
{
    const Centre c = middle(knob);
    const double degrees = KnobPointerAngle(index, positions);
    // The pointer line reaches 1.5 × size, past the dot centred at radius size.
    tick(knob, c, degrees, size / 1.5, 1.5 * size);
    const double a = radians(degrees);
    const double x = c.x + size * std::cos(a), y = c.y - size * std::sin(a);
    filledCircle(knob, x, y, dotRadius, paletteColor(colour));
    knob.circle(x, y, dotRadius, paletteColor(0));
    // The arcs shade the dot: palette 8 along its lower right edge, palette 15 inside at the upper
    // left, and then the entry eight below the dot's colour.
    arc(knob, x, y, dotRadius, 5, 6.2, paletteColor(8));
    arc(knob, x, y, 0.6 * dotRadius, 2, 3.5, paletteColor(15));
    arc(knob, x, y, 0.6 * dotRadius, 5, 6.2, paletteColor(colour - 8));
}

} // namespace quelb::mso
