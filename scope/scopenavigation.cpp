// ScopeModule: moving the view and placing cursors. Each capture is shown
// at the distance from its trigger that the user last centred or scrolled
// to (TriggerToCenter), so the handlers that move the view on purpose keep
// that distance. The pointer handlers over the cursor strips hold the
// repeated captures first, as every settings change does.
#include "navigation.h"
#include "repeatscroller.h"
#include "scopeform.h"
#include "scopemodule.h"
#include "waveformdisplay.h"

#include <algorithm>
#include <array>

namespace quelb::scope {

void ScopeModule::CenterOnClick(int32_t sample)
{
    TriggerToCenter = display::ToSample(static_cast<double>(TriggerSample) - sample);
    MsoModule::CenterOnClick(sample);
}

void ScopeModule::OverviewMouseDown(int button, double x)
{
    HoldCaptureForChange();
    const int32_t old = ScreenStart;
    CenterDisplayOn(display::OverviewSample(x, scopeForm().Display.Overview->width(), NumberOfSamples));
    TriggerToCenter = display::ToSample(static_cast<double>(TriggerToCenter) + old - ScreenStart);
    RefreshDisplay();
    OverviewDragging = true;
    OverviewButton = button;
}

void ScopeModule::OverviewMouseMove(int button, double x, double y)
{
    const toolkit::PictureBox &bar = *scopeForm().Display.Overview;
    if (x < 0 || x > bar.width() || y < 0 || y > bar.height() || button != OverviewButton)
        OverviewDragging = false;
    MsoModule::OverviewMouseMove(button, x, y);
}

void ScopeModule::ScrollPress(int direction)
{
    const double step = direction * display::ScrollSamples(*this, toolkit::RepeatScroller::FirstStep);
    // A start that would leave the 32-bit range stays, and so does the distance.
    if (display::MoveScreenStart(*this, step))
        TriggerToCenter = display::ToSample(TriggerToCenter - step);
    RefreshDisplay();
}

void ScopeModule::XWindowMouseDown(int button, double x)
{
    HoldCaptureForChange();
    MsoModule::XWindowMouseDown(button, x);
    // A capture the hold did not end (or a hold already waiting when the
    // click came) ends later: the click stays at its place from the trigger.
    KeepCursorDistances();
}

void ScopeModule::XWindowMouseMove(double x)
{
    HoldCaptureForChange();
    ScopeForm &f = scopeForm();
    std::array<toolkit::PictureBox *, 9> traces{};
    std::copy(f.Display.Wave.begin(), f.Display.Wave.end(), traces.begin());
    traces[8] = f.Analog.Wave8;
    display::DrawHairline(traces, *this, x);
}

void ScopeModule::YWindowMouseDown(int button, double y)
{
    HoldCaptureForChange();
    MsoModule::YWindowMouseDown(button, y);
}

void ScopeModule::YWindowMouseMove(double y)
{
    HoldCaptureForChange();
    MsoModule::YWindowMouseMove(y);
}

void ScopeModule::Command21Click()
{
    HoldCaptureForChange();
    MsoModule::Command21Click();
}

void ScopeModule::WaveMouseMoveEvent(int index, int button, double x, double y)
{
    // The analog trace's area bounds a drag, whichever trace the pointer is over.
    const toolkit::PictureBox &analog = *scopeForm().Analog.Wave8;
    if (x < 0 || x > analog.width() || y < 0 || y > analog.height() || button != WaveDownButton)
        WaveMouseDown = false;
    if (!DataValid)
        return;
    // While the library streams into the buffers there is nothing to measure yet.
    if (!Streaming && InstaMode() != display::MeasureMode::Off)
        InstaMeasure(index, x);
    DragWave(index, x, y);
}

void ScopeModule::DragWave(int index, double x, double y)
{
    if (!WaveMouseDown)
        return;
    HoldCaptureForChange();
    MsoModule::DragWave(index, x, y);
}

bool ScopeModule::DragPan(double x)
{
    const double samples = display::DragSamples(*this, WaveDownX, x);
    if (!MsoModule::DragPan(x))
        return false;
    TriggerToCenter = display::ToSample(TriggerToCenter - samples);
    return true;
}

void ScopeModule::ClickZoom(int button, double x)
{
    // The knob steps keep the centre, as the zoom buttons do.
    WJModule::ClickZoom(button, x);
    RefreshDisplay();
}

} // namespace quelb::scope
