/*
 * Binds a capture run and the waveform display to the instrument module and the main window.
 * ModuleCaptureHost answers the run's questions by reading and writing module fields. CaptureView
 * adds four things: it builds the capture request from the module and the clock checkbox, locks
 * the controls that touch the buffer while a capture runs, centres the view, and redraws from a
 * fresh snapshot. The module also serves as the display's view state, so view changes made through
 * the host land in the module.
 */
#include "captureview.h"

#include "controls.h"
#include "form1.h"
#include "wjmodule.h"

namespace quelb::instrument {

// run_ is given engine_ and this view. Members are built in declaration order and engine_ is
// declared before run_, so the engine already exists when run_ receives it; putting run_ first
// would hand it an unbuilt engine.
CaptureView::CaptureView(WJModule &module, Form1 &form)
    : ModuleCaptureHost(module, form), display_(form.Display), run_(form.Acquisition, *this, engine_)
{
}

bool ModuleCaptureHost::DemoMode() const
{
    return module_.DemoMode;
}

capturerun::CaptureRequest CaptureView::PrepareCapture()
{
    // The request holds a pointer into module_.TriggerPatterns, not a copy, so the patterns and
    // TriggerSteps must be rebuilt before that pointer is taken.
    module_.BuildTriggerPatterns();
    return {module_.RateCode,
            capturerun::ClockSelector(form_.InternalCLK->isChecked(), module_.ClockEdgeMode, module_.TrigValidMode),
            module_.TriggerPatterns.data(),
            module_.TriggerSteps,
            module_.LogicBuffer,
            module_.NumberOfSamples};
}

void CaptureView::SetCapturing(bool capturing)
{
    // RefreshDisplay copies this flag into the display source, so a redraw during a capture sees
    // the capture as running.
    module_.Capturing = capturing;
    // What would free or replace the buffer the capture writes waits for its end.
    form_.SizeList->setEnabled(!capturing);
    form_.PodList->setEnabled(!capturing);
    // Searching, measuring and files read or replace the buffer.
    for (QWidget *control : {static_cast<QWidget *>(form_.Command10), static_cast<QWidget *>(form_.Command11),
                             static_cast<QWidget *>(form_.Command16), static_cast<QWidget *>(form_.Command18),
                             static_cast<QWidget *>(form_.InstaMeasure)})
        control->setEnabled(!capturing);
    form_.SaveAsMenu->setEnabled(!capturing);
    form_.OpenMenu->setEnabled(!capturing);
}

int32_t ModuleCaptureHost::NumberOfSamples() const
{
    return module_.NumberOfSamples;
}

int32_t ModuleCaptureHost::LastResult() const
{
    return module_.LastResult;
}

void ModuleCaptureHost::SetLastResult(int32_t result)
{
    module_.LastResult = result;
}

void ModuleCaptureHost::SetDataValid()
{
    module_.DataValid = true;
}

void ModuleCaptureHost::SetStatus(uint32_t colour, const QString &caption)
{
    module_.SetStatus(colour, caption);
}

void ModuleCaptureHost::SelectSlowerRate()
{
    QComboBox *list = form_.RateList;
    // Moves to the next entry in the list. With no selection (index -1) next is 0 and nothing
    // happens; at the last entry next equals count, so again nothing happens.
    const int next = list->currentIndex() + 1;
    if (next > 0 && next < list->count())
        toolkit::selectAndRun(list, next, [this] { module_.RateListClick(); });
}

display::ViewState &ModuleCaptureHost::View()
{
    // Returns the module itself as the view state, so zoom and cursor changes made by the run go
    // straight into the module.
    return module_;
}

void CaptureView::CenterDisplayOn(int32_t sample)
{
    // The centring uses the trace width the display last laid out.
    display::CenterDisplayOn(module_, sample, display_.TraceWidth());
}

void CaptureView::RefreshDisplay()
{
    // The snapshot is built anew on every redraw, so the clock checkbox and the capture flag are
    // read at the moment of drawing.
    display::DisplaySource source;
    source.LogicBuffer = module_.LogicBuffer;
    source.NumberOfSamples = module_.NumberOfSamples;
    source.RateCode = module_.RateCode;
    source.InternalClock = form_.InternalCLK->isChecked();
    source.Capturing = module_.Capturing;
    source.TraceColors = module_.TraceColors;
    display_.RefreshDisplay(module_, source);
}

toolkit::Services &ModuleCaptureHost::Services()
{
    return module_.services();
}

QWidget *ModuleCaptureHost::Owner()
{
    return &form_;
}

} // namespace quelb::instrument
