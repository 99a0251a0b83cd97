// The oscilloscope's time ruler: the mixed-signal grid and readouts over the
// trace picture's own width, the labels from the double-precision zoom, and
// no division ticks on the hidden logic pictures.
#include "renderers.h"
#include "scopedisplay.h"
#include "scopemodule.h"
#include "timetext.h"

namespace quelb::scope {

std::vector<QString> ScopeRulerLabels(const display::ViewState &view, uint8_t rateCode, double samplesPerPixel,
                                      int width)
{
    const double span = width * samplesPerPixel;
    std::vector<QString> labels;
    for (int i = 1; i <= 9; ++i)
        labels.push_back(QString::fromStdString(
            display::FormatTime(view, rateCode, display::ToSample(view.ScreenStart + i * span / 10))));
    return labels;
}

void ScopeDisplay::DrawTimeAxisAndReadouts(ScopeModule &m)
{
    display::ReadZoomMirrors(m);
    const int w = analog_.Wave8->width();
    pictures_.TimeStamp->clear();
    shared_.DrawAnalogGrid(w);
    display::RulerRenderer ruler;
    ruler.centreLine = false;
    ruler.ticks = false;
    ruler.Draw(pictures_.Wave, *pictures_.TimeStamp, w, ScopeRulerLabels(m, m.RateCode, m.ScaleP, w));
    shared_.DrawTimeReadouts(m);
}

} // namespace quelb::scope
