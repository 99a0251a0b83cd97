// The waveform drawing gathers records per pixel column; it must give the
// pixels of drawing every record's two lines one after another.
#include "drawing.h"

#include <gtest/gtest.h>

#include <memory>

namespace quelb::logger {
namespace {

struct Point {
    int x, y;
};

// Every record's lines, forward from the centre and backward from it again.
void DrawWaveformLiterally(Raster &raster, const ViewState &view, const logfile::LogRecords &records, int16_t width,
                           int16_t height)
{
    for (int b = 0; b < 8; ++b) {
        const uint32_t colour = view.ColorMode == 1 ? kTraceColors[b] : kBlack;
        const auto at = [&](int i) {
            return Point{SampleToPixel(view, width, static_cast<int16_t>(i)),
                         SampleBitToY(view, records, height, static_cast<int16_t>(i), b)};
        };
        const Point start = at(view.CenterSample);
        Point p = start;
        for (int i = view.CenterSample + 1; i < logfile::kArraySize; ++i) {
            const Point q = at(i);
            // A column of -1 ends the walk in that direction.
            if (q.x == -1)
                break;
            // Going forward, each step runs level at the previous record's height to the new
            // column, then rises or drops there to the new height.
            raster.line(p.x, p.y, q.x, p.y, colour);
            raster.line(q.x, p.y, q.x, q.y, colour);
            p = q;
        }
        p = start;
        // Going backward starts at the centre record itself, so its first step has zero length;
        // each step rises or drops in the current column first, then runs level to the earlier
        // column.
        for (int i = view.CenterSample; i >= 0; --i) {
            const Point q = at(i);
            if (q.x == -1)
                break;
            raster.line(p.x, p.y, p.x, q.y, colour);
            raster.line(p.x, q.y, q.x, q.y, colour);
            p = q;
        }
    }
}

TEST(WaveformDrawing, GivesThePixelsOfEveryRecordsLines)
{
    auto records = std::make_unique<logfile::LogRecords>();
    uint32_t seed = 3;
    for (auto &byte : records->LogData) {
        seed = seed * 1664525u + 1013904223u;
        // Runs of equal bytes as well as changes on every record.
        byte = (seed >> 28) < 6 ? static_cast<uint8_t>(seed >> 20) : byte;
    }
    // The cases put the centre at record 0 and at the last record, use zooms from 1 to 2048 and a
    // single record, and cover both colour modes.
    const struct { int16_t count, centre, zoom, x, o; uint8_t colour; } cases[] = {
        {32767, 16383, 1, 16000, 16500, 1}, {32767, 16383, 2, 16383, 16383, 0}, {32767, 0, 1, 0, 5, 1},
        {32767, 32766, 1, 32766, 0, 1},     {200, 100, 64, 90, 110, 1},        {200, 199, 2048, 0, 0, 1},
        {1, 0, 64, 0, 0, 1},                {5000, 2500, 16, 2400, 2600, 1},   {3000, 1500, 4, 1490, 1510, 0},
    };
    for (const auto &c : cases) {
        const ViewState view{.LoggedSamples = c.count, .CenterSample = c.centre, .CursorX = c.x, .CursorO = c.o,
                             .Zoom = c.zoom, .ColorMode = c.colour};
        // 393 by 201 pixels is the 5895 by 3015 twips passed below, at 15 twips a pixel.
        Raster fast(393, 201, 0xFFFFFF), literal(393, 201, 0xFFFFFF);
        DrawWaveform(fast, view, *records, 5895, 3015);
        // The literal raster gets the centre and cursor lines first, so with an exact match only
        // the traces are left to differ.
        DrawCentreAndCursors(literal, view, 5895, 3015);
        DrawWaveformLiterally(literal, view, *records, 5895, 3015);
        EXPECT_EQ(fast.pixels, literal.pixels) << c.count << "/" << c.centre << " zoom " << c.zoom;
    }
}

} // namespace
} // namespace quelb::logger
