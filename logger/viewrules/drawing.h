#pragma once
// The waveform and D-to-A drawings, rasterised without widgets into a pixel
// buffer, so a redraw of thousands of records costs little and the result can
// be compared pixel by pixel. Positions are twips (15 to a pixel); pens are
// whole pixels.
#include "viewrules.h"

#include <cstdint>
#include <vector>

namespace quelb::logger {

constexpr int kTwipsPerPixel = 15;

// Pixels 0xFFRRGGBB, row after row.
struct Raster {
    Raster(int width, int height, uint32_t background);
    int width, height;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void set(int x, int y, uint32_t argb);
    // Width-1 lines between twip positions; dotted lines leave every other pixel.
    void line(int x1, int y1, int x2, int y2, uint32_t bgr, bool dotted = false);
    // A round dot five pixels wide.
    void dot(int x, int y, uint32_t bgr);
};

uint32_t ToArgb(uint32_t bgr);
int TwipsToPixel(int twips);

// Where the cursor letters go (the window writes them): x -1 for none.
struct CursorMarks {
    int xLine = -1, oLine = -1; // twips
};

// The centre line and the two cursors, the same in both views.
CursorMarks DrawCentreAndCursors(Raster &raster, const ViewState &view, int16_t width, int16_t height);

// The drawings of the two views in a box of width x height twips (tall
// enough for the signals' bands: the layout's boxes are).
CursorMarks DrawWaveform(Raster &raster, const ViewState &view, const logfile::LogRecords &records, int16_t width,
                         int16_t height);
CursorMarks DrawDtoA(Raster &raster, const ViewState &view, const logfile::LogRecords &records, int16_t width,
                     int16_t height);

} // namespace quelb::logger
