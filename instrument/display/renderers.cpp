/*
 * Draws each element of a capture window into picture boxes, from positions and run arrays
 * computed elsewhere. The renderers keep no state between draws; their fields are only colours,
 * labels and switches. A logic trace is built from the run words, each run drawn as a level line
 * or as a block. The marker, ruler and overview renderers draw lines and text at the columns or
 * buffer fractions they are given.
 */
#include "renderers.h"

#include "colors.h"

namespace quelb::display {

using toolkit::paletteColor;

void LogicTraceRenderer::Draw(PictureBox &trace, const uint32_t *runs, int columns, const QColor &colour) const
{
    // 4 rows above the picture's lower edge, the row low runs use.
    const double bottom = trace.height() - 4;
    trace.setPenWidth(1);
    double penX = 0;
    double penY = StartY;
    for (int j = 0; j < columns; ++j) {
        const uint32_t v = runs[j];
        // A 0 word ends the list before `columns` is reached.
        if (v == 0)
            break;
        // The low 12 bits hold the length in columns and the bits above hold the level: 0x1003 is
        // 3 high columns.
        const double run = v & 0xFFF;
        const uint32_t level = v >> 12;
        if (level >= 2) {
            // Several levels inside these columns: drawn as a block of
            // undefined level, leaving the column of the edge before it free.
            // Columns x + 1 .. x + run, rows top .. bottom, both ends included.
            trace.box(penX + 1, Top, penX + run + 1, bottom + 1, colour, true);
            penX += run;
            // After a block the pen rests on the bottom row, so a following high run draws its
            // edge up from there.
            penY = bottom;
            continue;
        }
        const double y = level == 1 ? Top : bottom;
        // A vertical stroke from the previous row to this run's row, then the run itself. For the
        // first run this stroke starts at StartY.
        trace.line(penX, penY, penX, y, colour);
        trace.line(penX, y, penX + run, y, colour);
        penX += run;
        penY = y;
    }
}

void MarkerRenderer::Draw(std::span<PictureBox *const> traces, PictureBox &strip, double x, int width) const
{
    // This test also fails for a NaN x, so such a marker is not drawn.
    if (!(x > 0 && x < width))
        return;
    // With lines off the loop runs over an empty span and only the label is printed.
    for (PictureBox *trace : lines ? traces : std::span<PictureBox *const>{}) {
        trace->setPenWidth(3);
        trace->line(x, 0, x, trace->height(), dark);
        trace->setPenWidth(1);
        // The dotted style is reset after the light line so later lines on the same picture are
        // solid.
        trace->setDotted(dotted);
        trace->line(x, 0, x, trace->height(), light);
        trace->setDotted(false);
    }
    strip.currentX = x - labelOffset;
    strip.currentY = 0;
    strip.setForeColor(dark);
    strip.print(label, false);
}

void RulerRenderer::Draw(std::span<PictureBox *const> traces, PictureBox &ruler, int width,
                         const std::vector<QString> &labels) const
{
    const double d = width / 10.0;
    PictureBox &first = *traces.front();
    const QColor black = paletteColor(0);
    ruler.setForeColor(black);
    // Nine division lines at tenths of the width; labels[k - 1] needs nine entries whenever labels
    // is not empty.
    for (int k = 1; k <= 9; ++k) {
        const double x = d * k;
        if (!labels.empty()) {
            ruler.currentX = x;
            ruler.currentY = 2;
            ruler.print(labels[k - 1], false);
        }
        if (ticks) {
            first.setPenWidth(1);
            // A small triangle hanging from the top edge of the first trace only.
            first.line(x - 3, 0, x, 3, black);
            first.line(x + 3, 0, x, 3, black);
            first.line(x - 3, 0, x + 3, 0, black);
        }
        if (k == 5 && centreLine) {
            for (PictureBox *trace : traces)
                trace->line(x, 0, x, first.height(), paletteColor(7));
        }
    }
}

void OverviewRenderer::Draw(PictureBox &overview, const Marks &marks) const
{
    // The bar is cleared on each draw because it is repainted from the marks alone.
    overview.clear();
    overview.setForeColor(paletteColor(8));
    if (!caption.isEmpty())
        overview.print(caption);
    const double w = overview.width();
    const double h = overview.height();
    const double left = marks.viewStart * w;
    overview.box(left, 0, left + marks.viewWidth * w, h, paletteColor(8), true);
    overview.setPenWidth(1);
    // Trigger, O cursor and X cursor are drawn in that order, so the X line lies on top where they
    // meet.
    overview.line(marks.trigger * w, 0, marks.trigger * w, h, paletteColor(4));
    overview.line(marks.cursorO * w, 0, marks.cursorO * w, h, cursorOColour);
    overview.line(marks.cursorX * w, 0, marks.cursorX * w, h, paletteColor(1));
}

} // namespace quelb::display
