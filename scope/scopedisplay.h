#pragma once
// The oscilloscope's redraw: the trace picture Wave(8) keeps what is drawn,
// so with Persist ticked successive captures pile up; a settings change
// wipes the pile once. The trace comes from the library's column reduction
// with the sub-sample trigger shift, drawn as min/max strokes or one vertex
// per sample.
#include "levels.h"
#include "msodisplay.h"

#include <vector>

namespace quelb::scope {

class ScopeModule;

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

private:
    // The library's column reduction of the visible samples at spp into the
    // column arrays; a view slower than its zoom argument holds is reduced
    // into narrower columns, folded.
    void reduceColumns(const uint8_t *samples, int32_t start, int w, double spp, int32_t edge);

    mso::MsoDisplay &shared_;
    display::DisplayPictures pictures_;
    mso::MsoPictures analog_;
    std::vector<uint32_t> columnMin_, columnMax_;
    int32_t shift_ = 0;   // the library's shift of the last reduction, in whole pixels
};

} // namespace quelb::scope
