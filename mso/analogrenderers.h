#pragma once
// Renderers of the analog programs: the analog trace from its per-column
// minima and maxima, and a rotary knob with its detent ring and pointer.
#include "picturebox.h"

#include <QColor>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace quelb::mso {

using toolkit::PictureBox;

// The pen of a trace: each line runs on from where the last one ended.
struct TracePen {
    PictureBox &picture;
    QColor colour;
    int width = 1;
    double x = 0, y = 0;
    // A point in the pen's width; the pen then stands there.
    void dot(double px, double py);
    void lineTo(double px, double py);
};

// Columns first..last of a trace as strokes between their maximum and
// minimum, each joined to the column before: from that column's top when
// this column's minimum lies lower, else on from the pen. prevTop is the row
// of the top before `first`; columns without a sample are passed over.
void DrawColumnStrokes(TracePen &pen, std::span<const uint32_t> minima, std::span<const uint32_t> maxima, int first,
                       int last, double prevTop, const std::function<double(uint32_t)> &row);

// The analog trace: one vertical stroke per column from its maximum to its
// minimum, joined to the previous column; columns without samples (256) at
// either end painted solid. Zoomed in (fewer than one sample per column) one
// vertex per sample, 1024 / samplesPerColumnX1024 columns apart.
struct AnalogTraceRenderer {
    float voltsPerDiv;
    float offsetVolts;
    QColor colour;
    void Draw(PictureBox &trace, std::span<const uint32_t> minima, std::span<const uint32_t> maxima,
              float samplesPerPixel, uint32_t samplesPerColumnX1024) const;
};

// A knob drawn in twips around the middle of its picture.
struct KnobRenderer {
    int positions;
    double size;        // radius of the pointer dot's path
    double dotRadius;
    int colour;         // palette entry of the dot

    // Clears the picture and draws the tick ring, turned by `turn` steps.
    void DrawTicks(PictureBox &knob, double turn) const;
    // The long ticks of the selectable positions on the ring picture around the knob.
    void DrawRing(PictureBox &ring, const std::array<bool, 24> &enabled) const;
    // The pointer and its dot at a position.
    void DrawPointer(PictureBox &knob, int index) const;
};

} // namespace quelb::mso
