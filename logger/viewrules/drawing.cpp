/*
 * Rasterises the two log views into a pixel buffer. Positions arrive in twips from the view rules'
 * mappings and are floored to pixels before any pixel is set. Both drawings first draw the centre
 * line and the two cursor lines, and return the cursors' twip positions so the cursor letters can
 * be placed. The waveform gathers levels and changes per pixel column over the records visible
 * around the centre, then draws each of the eight signals column by column. The D-to-A drawing
 * joins record values with lines and dots, walking outward from the centre in both directions, and
 * Raster::set drops pixels outside the buffer.
 */
#include "drawing.h"

#include <algorithm>
#include <cstdlib>

namespace quelb::logger {
namespace {

struct Point {
    int x, y; // twips
};

// Forward from the centre record, then backward from it again, each until a
// record lies outside the box or the records; step(from, to, forward).
template <typename At, typename Step>
void TwoPasses(int16_t centre, At &&at, Step &&step)
{
    // Each pass stops at the first record whose x is -1, that is not loaded or outside the box.
    // The backward pass restarts at the centre itself, so its first step joins the centre to
    // itself.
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

CursorMarks DrawCentreAndCursors(Raster &raster, const ViewState &view, int16_t width, int16_t height)
{
    const int bottom = height;
    const int centre = SampleToPixel(view, width, view.CenterSample);
    if (centre != -1)
        raster.line(centre, 0, centre, bottom, kDarkCyan, true);
    // Cursors on the same record are drawn solid, otherwise dotted; O is drawn after X, so where
    // they share a column O's colour covers X's.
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

// Negative sizes give an empty buffer; every pixel starts as the background, converted from BGR.
Raster::Raster(int w, int h, uint32_t background)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<size_t>(width) * height, ToArgb(background))
{
}

void Raster::set(int x, int y, uint32_t argb)
{
    // Writes outside the buffer are ignored, so lines and dots may run past its edges.
    if (x >= 0 && x < width && y >= 0 && y < height)
        pixels[static_cast<size_t>(y) * width + x] = argb;
}

void Raster::line(int x1, int y1, int x2, int y2, uint32_t bgr, bool dotted)
{
    const uint32_t argb = ToArgb(bgr);
    // Bresenham's integer line over pixels: error tracks the distance to the ideal line and
    // decides whether x, y or both step, and both end pixels are set. A dotted line from 0 to 60
    // twips covers pixels 0 to 4 and sets 0, 2 and 4.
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
    // The 5x5 square around the centre pixel minus its four corners, where |dx| + |dy| is 4: 21
    // pixels.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (std::abs(dx) + std::abs(dy) < 4)
                set(cx + dx, cy + dy, argb);
}

uint32_t ToArgb(uint32_t bgr)
{
    // Swaps the low and high bytes and makes the colour opaque: BGR 0x0000FF becomes 0xFFFF0000.
    return 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

int TwipsToPixel(int twips)
{
    // Floors rather than truncates: 14 is pixel 0 and 15 is pixel 1, while -1 is pixel -1 and -16
    // is pixel -2.
    return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

CursorMarks DrawWaveform(Raster &raster, const ViewState &view, const logfile::LogRecords &records, int16_t width,
                         int16_t height)
{
    const CursorMarks marks = DrawCentreAndCursors(raster, view, width, height);
    const int centre = view.CenterSample;
    // A loaded centre always maps to the box middle, so -1 here means there is nothing to draw.
    if (SampleToPixel(view, width, view.CenterSample) == -1)
        return marks;
    // Each record's level runs from its x to the next record's x, where a
    // change is drawn as a line across the signal's band. Many records share
    // a pixel column, so the levels and changes are gathered per column for
    // all eight signals at once and drawn once per column: the same pixels
    // as drawing every record's two lines.
    int first = centre, last = centre;
    // Widens the range from the centre to every neighbouring record whose x is still inside the
    // box.
    while (first > 0 && SampleToPixel(view, width, static_cast<int16_t>(first - 1)) != -1)
        --first;
    while (last + 1 < logfile::kArraySize && SampleToPixel(view, width, static_cast<int16_t>(last + 1)) != -1)
        ++last;
    const int columns = raster.width;
    // The arrays have width + 1 entries because column clamps to 0..width; set discards the last
    // column.
    std::vector<uint8_t> ones(static_cast<size_t>(columns) + 1), zeros(ones.size()), changes(ones.size());
    const auto column = [&](int i) {
        return std::clamp(TwipsToPixel(SampleToPixel(view, width, static_cast<int16_t>(i))), 0, columns);
    };
    const uint8_t *data = records.LogData.data();
    int from = column(first);
    const int cx = column(centre);
    // The centre is marked on its own, so a single visible record still shows its levels.
    ones[cx] |= data[centre];
    zeros[cx] |= static_cast<uint8_t>(~data[centre]);
    // Record i's level covers its own column through the next record's column, and a change to
    // record i + 1 is kept at that next column. Records at columns 10 and 14 with bit 0 going from
    // 1 to 0 mark ones at 10..14 and a change at 14.
    for (int i = first; i < last; ++i) {
        const int to = column(i + 1);
        for (int c = from; c <= to; ++c) {
            ones[c] |= data[i];
            zeros[c] |= static_cast<uint8_t>(~data[i]);
        }
        changes[to] |= static_cast<uint8_t>(data[i] ^ data[i + 1]);
        from = to;
    }
    for (int b = 0; b < 8; ++b) {
        // Colour mode 1 gives each bit its trace colour; any other mode draws black.
        const uint32_t argb = ToArgb(view.ColorMode == 1 ? kTraceColors[b] : kBlack);
        // high is a 1's y and low a 0's y in this bit's band; with height 3015, bit 0 spans pixels
        // 11 to 19.
        const int high = TwipsToPixel(BitLevelToY(height, 0xFF, b)), low = TwipsToPixel(BitLevelToY(height, 0, b));
        const uint8_t bit = static_cast<uint8_t>(1u << b);
        for (int c = 0; c <= columns; ++c) {
            // A change column fills the band from high to low and skips the level dots.
            if (changes[c] & bit) {
                for (int y = high; y <= low; ++y)
                    raster.set(c, y, argb);
                continue;
            }
            if (ones[c] & bit)
                raster.set(c, high, argb);
            if (zeros[c] & bit)
                raster.set(c, low, argb);
        }
    }
    return marks;
}

CursorMarks DrawDtoA(Raster &raster, const ViewState &view, const logfile::LogRecords &records, int16_t width,
                     int16_t height)
{
    // Dotted reference lines at values 0, 255 and 128 are drawn first, so the cursors and the
    // trace lie on top.
    raster.line(0, ValueToY(height, 0), width, ValueToY(height, 0), kDarkBlue, true);
    raster.line(0, ValueToY(height, 255), width, ValueToY(height, 255), kDarkGreen, true);
    raster.line(0, ValueToY(height, 128), width, ValueToY(height, 128), kDarkRed, true);
    const CursorMarks marks = DrawCentreAndCursors(raster, view, width, height);
    const int16_t centre = view.CenterSample;
    const auto at = [&](int i) {
        return Point{SampleToPixel(view, width, static_cast<int16_t>(i)),
                     SampleValueToY(view, records, height, static_cast<int16_t>(i))};
    };
    // Each segment ends with a dot on its far record; the centre's dot comes from the backward
    // pass's zero-length first step.
    TwoPasses(centre, at, [&](Point p, Point q, bool) {
        raster.line(p.x, p.y, q.x, q.y, kBlack);
        raster.dot(q.x, q.y, kBlack);
    });
    return marks;
}

} // namespace quelb::logger
