#pragma once
// One renderer per drawn element of a capture window: a logic trace, a
// marker line (trigger or cursor), the time ruler and the overview bar. They
// draw the arrays and positions they are given into picture boxes; the
// window composes them in a fixed order. Colours and labels are parameters,
// so every capture program draws with the same pieces.
#include "colors.h"
#include "picturebox.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace quelb::display {

using toolkit::PictureBox;

// A logic trace from its runs (level << 12 | length, ended by 0): high runs
// on row 4, low runs on row H - 4, and runs whose level changes inside their
// columns (or that hold no sample) as a filled box between them. The pen
// starts at (0, 10), so each trace begins with a short stroke at column 0.
struct LogicTraceRenderer {
    static constexpr int Top = 4;
    static constexpr int StartY = 10;
    void Draw(PictureBox &trace, const uint32_t *runs, int columns, const QColor &colour) const;
};

// A vertical line over every trace, 3 pixels in the dark colour with a
// 1-pixel line in the light colour on it, and its letter in the cursor strip.
// Only drawn strictly inside the trace (0 < x < width).
struct MarkerRenderer {
    QColor dark;
    QColor light;
    QString label;
    double labelOffset = 4;   // the label starts this far left of the line
    bool dotted = false;      // the thin line dotted
    bool lines = true;        // false: only the label
    void Draw(std::span<PictureBox *const> traces, PictureBox &strip, double x, int width) const;
};

// Ticks of the ten divisions on the first trace, the centre line over every
// trace and, when given, the nine division labels in the ruler.
struct RulerRenderer {
    bool centreLine = true;
    bool ticks = true;        // the division ticks on the first trace
    // labels: nine texts, or none for a ruler without labels.
    void Draw(std::span<PictureBox *const> traces, PictureBox &ruler, int width,
              const std::vector<QString> &labels) const;
};

// The whole buffer as a bar: the visible stretch as a grey box and a line at
// the trigger and at each cursor. Positions are fractions of the buffer.
struct OverviewRenderer {
    struct Marks {
        double viewStart = 0;  // fraction of the buffer at the left edge of the view
        double viewWidth = 0;  // fraction of the buffer in view
        double trigger = 0;
        double cursorO = 0;
        double cursorX = 0;
    };
    QString caption = QStringLiteral(" Overview");
    QColor cursorOColour = toolkit::paletteColor(2);
    void Draw(PictureBox &overview, const Marks &marks) const;
};

} // namespace quelb::display
