#include "drawing.h"

#include <algorithm>
#include <cstdlib>

namespace quelb::logger {
namespace {

struct Point {
    int x, y; // twips
};

// The centre line and the two cursors, the same in both views.
CursorMarks DrawCentreAndCursors(Raster &raster, const ViewState &view, int16_t width, int16_t height)
{
    const int bottom = height;
    const int centre = SampleToPixel(view, width, view.CenterSample);
    if (centre != -1)
        raster.line(centre, 0, centre, bottom, kDarkCyan, true);
    const bool dotted = view.CursorX != view.CursorO;
    CursorMarks marks;
    marks.xLine = SampleToPixel(view, width, view.CursorX);
    if (marks.xLine != -1)
        raster.line(marks.xLine, 0, marks.xLine, bottom, kDarkGreen, dotted);
    marks.oLine = SampleToPixel(view, width, view.CursorO);
    if (marks.oLine != -1)
        raster.line(marks.oLine, 0, marks.oLine, bottom, kDarkRed, dotted);
    return marks;
}

// Forward from the centre record, then backward from it again, each until a
// record lies outside the box or the records; step(from, to, forward).
template <typename At, typename Step>
void TwoPasses(int16_t centre, At &&at, Step &&step)
{
    const Point start = at(centre);
    Point p = start;
    for (int i = centre + 1; i < logfile::kArraySize; ++i) {
        const Point q = at(i);
        if (q.x == -1)
            break;
        step(p, q, true);
        p = q;
    }
    p = start;
    for (int i = centre; i >= 0; --i) {
        const Point q = at(i);
        if (q.x == -1)
            break;
        step(p, q, false);
        p = q;
    }
}

} // namespace

Raster::Raster(int w, int h, uint32_t background)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<size_t>(width) * height, ToArgb(background))
{
}

void Raster::set(int x, int y, uint32_t argb)
{
    if (x >= 0 && x < width && y >= 0 && y < height)
        pixels[static_cast<size_t>(y) * width + x] = argb;
}

void Raster::line(int x1, int y1, int x2, int y2, uint32_t bgr, bool dotted)
{
    const uint32_t argb = ToArgb(bgr);
    int px = TwipsToPixel(x1), py = TwipsToPixel(y1);
    const int qx = TwipsToPixel(x2), qy = TwipsToPixel(y2);
    const int dx = std::abs(qx - px), dy = -std::abs(qy - py);
    const int sx = px < qx ? 1 : -1, sy = py < qy ? 1 : -1;
    int error = dx + dy;
    for (int step = 0;; ++step) {
        if (!dotted || step % 2 == 0)
            set(px, py, argb);
        if (px == qx && py == qy)
            break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            px += sx;
        }
        if (twice <= dx) {
            error += dx;
            py += sy;
        }
    }
}

void Raster::dot(int x, int y, uint32_t bgr)
{
    const uint32_t argb = ToArgb(bgr);
    const int cx = TwipsToPixel(x), cy = TwipsToPixel(y);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (std::abs(dx) + std::abs(dy) < 4)
                set(cx + dx, cy + dy, argb);
}

uint32_t ToArgb(uint32_t bgr)
{
    return 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

int TwipsToPixel(int twips)
{
    return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

CursorMarks DrawWaveform(Raster &raster, const ViewState &view, const logfile::LogRecords &records, int16_t width,
                         int16_t height)
{
    const CursorMarks marks = DrawCentreAndCursors(raster, view, width, height);
    const int16_t centre = view.CenterSample;
    for (int b = 0; b < 8; ++b) {
        const uint32_t colour = view.ColorMode == 1 ? kTraceColors[b] : kBlack;
        const auto at = [&](int i) {
            return Point{SampleToPixel(view, width, static_cast<int16_t>(i)),
                         SampleBitToY(view, records, height, static_cast<int16_t>(i), b)};
        };
        TwoPasses(centre, at, [&](Point p, Point q, bool forward) {
            // The level of a record runs to the next record's x, where a change is drawn.
            if (forward) {
                raster.line(p.x, p.y, q.x, p.y, colour);
                raster.line(q.x, p.y, q.x, q.y, colour);
            } else {
                raster.line(p.x, p.y, p.x, q.y, colour);
                raster.line(p.x, q.y, q.x, q.y, colour);
            }
        });
    }
    return marks;
}

CursorMarks DrawDtoA(Raster &raster, const ViewState &view, const logfile::LogRecords &records, int16_t width,
                     int16_t height)
{
    raster.line(0, ValueToY(height, 0), width, ValueToY(height, 0), kDarkBlue, true);
    raster.line(0, ValueToY(height, 255), width, ValueToY(height, 255), kDarkGreen, true);
    raster.line(0, ValueToY(height, 128), width, ValueToY(height, 128), kDarkRed, true);
    const CursorMarks marks = DrawCentreAndCursors(raster, view, width, height);
    const int16_t centre = view.CenterSample;
    const auto at = [&](int i) {
        return Point{SampleToPixel(view, width, static_cast<int16_t>(i)),
                     SampleValueToY(view, records, height, static_cast<int16_t>(i))};
    };
    TwoPasses(centre, at, [&](Point p, Point q, bool) {
        raster.line(p.x, p.y, q.x, q.y, kBlack);
        raster.dot(q.x, q.y, kBlack);
    });
    return marks;
}

} // namespace quelb::logger
