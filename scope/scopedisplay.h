#pragma once
// The oscilloscope's redraw: the trace picture Wave(8) keeps what is drawn,
// so with Persist ticked successive captures pile up; a settings change
// wipes the pile once. The trace comes from the library's column reduction
// with the sub-sample trigger shift, drawn as min/max strokes or one vertex
// per sample.
#include "levels.h"
#include "msodisplay.h"

#include <functional>
#include <span>
#include <vector>

namespace quelb::scope {

class ScopeModule;

// The pen of a trace: each line runs on from where the last one ended.
struct TracePen {
    toolkit::PictureBox &picture;
    QColor colour;
    int width = 1;
    double x = 0, y = 0;
    // A point in the pen's width; the pen then stands there.
    void dot(double px, double py);
    void lineTo(double px, double py);
};

// Columns first..last of a trace as strokes from maximum to minimum, each
// joined to the previous column: from its top when the column lies below it,
// else from the pen. Columns without a sample are passed over.
void DrawColumnStrokes(TracePen &pen, std::span<const uint32_t> minima, std::span<const uint32_t> maxima, int first,
                       int last, const std::function<double(uint32_t)> &row);

// The ruler's nine labels: the times of the samples under the division lines
// of a trace `width` columns wide, at samplesPerPixel kept in double precision.
std::vector<QString> ScopeRulerLabels(const display::ViewState &view, uint8_t rateCode, double samplesPerPixel,
                                      int width);

class ScopeDisplay {
public:
    ScopeDisplay(mso::MsoDisplay &shared, const display::DisplayPictures &pictures, const mso::MsoPictures &analog)
        : shared_(shared), pictures_(pictures), analog_(analog) {}

    void RefreshDisplay(ScopeModule &m);
    // The grid, the ruler's nine labels and the time readouts.
    void DrawTimeAxisAndReadouts(ScopeModule &m);
    void DrawScopeTrace(ScopeModule &m);
    void DrawScaleLabels(ScopeModule &m);

    const std::vector<uint32_t> &ColumnMin() const { return columnMin_; }
    const std::vector<uint32_t> &ColumnMax() const { return columnMax_; }
    // The library's shift of the last reduction, in whole pixels.
    int32_t Shift() const { return shift_; }

private:
    // The library's column reduction of the visible samples at spp into the
    // column arrays; a view slower than its zoom argument holds is reduced
    // into narrower columns, folded.
    void reduceColumns(const uint8_t *samples, int32_t start, int w, double spp, int32_t edge);

    mso::MsoDisplay &shared_;
    display::DisplayPictures pictures_;
    mso::MsoPictures analog_;
    std::vector<uint32_t> columnMin_, columnMax_;
    mso::LevelHistogram histogram_{};
    int32_t shift_ = 0;
};

} // namespace quelb::scope
