/*
 * Runs one logic capture from the Acquire/Stop button to the display. Command1Click starts a
 * capture through the host's settings and the engine (or the demo pattern), then starts the poll
 * timer. Each Timer1Timer tick reads the status, updates the status label and progress bar, and
 * ends the run once the capture stops or a status read returns non-zero. EndCapture stops the
 * engine, reduces the rate after a break, sets the valid sample count and hands the result to the
 * display. The shared state is capturing_, the last status and the label colour.
 */
#include "capturerun.h"

#include "wait.h"

#include "colors.h"
#include "numbertext.h"

namespace quelb::capturerun {

using toolkit::bgrColor;
using toolkit::twipsRect;

// Geometry is given in twips. The trigger position scroll runs from 10 to 90 in steps of 10, and
// its value feeds PostTriggerSamples.
AcquisitionControls BuildAcquisitionControls(QWidget *frame)
{
    AcquisitionControls c;
    c.Command1 = new QPushButton(QStringLiteral("Acquire"), frame);
    c.Command1->setGeometry(twipsRect(120, 240, 1335, 375));
    c.Command1->setToolTip(QStringLiteral("Click here to start and stop a capture with the settings at the right "
                                          "and the trigger settings on the left."));
    c.Progress = new toolkit::PictureBox(frame);
    c.Progress->setGeometry(twipsRect(120, 1200, 1335, 135));
    c.Progress->setToolTip(QStringLiteral("Progress of filling the buffer after the trigger occurs"));
    c.Label3 = new QLabel(QStringLiteral("Trigger Position"), frame);
    c.Label3->setGeometry(twipsRect(120, 1440, 1215, 255));
    c.TriggerPositionScroll = new QScrollBar(Qt::Horizontal, frame);
    c.TriggerPositionScroll->setGeometry(twipsRect(120, 1680, 1335, 255));
    c.TriggerPositionScroll->setRange(10, 90);
    c.TriggerPositionScroll->setPageStep(10);
    c.TriggerPositionScroll->setValue(10);
    return c;
}

CaptureRun::CaptureRun(const AcquisitionControls &controls, CaptureHost &host, CaptureEngine &engine,
                       const CaptureRunStyle &style)
    : controls_(controls), host_(host), engine_(engine), style_(style)
{
    controls_.Command1->setText(style_.idleCaption);
    timer_.setInterval(style_.pollMs);
    lockTimer_.setSingleShot(true);
    lockTimer_.setInterval(style_.lockMs);
    // This single-shot timer undoes the click lock: after lockMs it re-enables the button and
    // makes it the default again.
    connect(&lockTimer_, &QTimer::timeout, this, [this] {
        controls_.Command1->setEnabled(true);
        controls_.Command1->setDefault(true);
    });
    connect(&timer_, &QTimer::timeout, this, &CaptureRun::Timer1Timer);
    connect(controls_.Command1, &QPushButton::clicked, this, &CaptureRun::Command1Click);
}

void CaptureRun::setStatus(uint32_t colour, const QString &caption)
{
    statusColour_ = colour;
    host_.SetStatus(colour, caption);
}

void CaptureRun::setCapturing(bool capturing)
{
    capturing_ = capturing;
    controls_.Command1->setText(capturing ? QStringLiteral("Stop") : style_.idleCaption);
    host_.SetCapturing(capturing);
}

void CaptureRun::Command1Click()
{
    // The lock applies before the branch below, so even a refused click disables the button for
    // lockMs.
    if (style_.lockMs > 0) {
        controls_.Command1->setEnabled(false);
        lockTimer_.start();
    }
    if (capturing_) {
        // Nothing runs between here and EndCapture's stop of the library's
        // thread, so no redraw reads the buffer while it is written.
        setCapturing(false);
        timer_.stop();
        EndCapture();
        return;
    }
    // Another long operation (a file being opened) may be re-making the buffer.
    if (toolkit::LongOperation::running())
        return;
    // Capturing is set before PrepareCapture and Start, so the host already refuses buffer or pod
    // changes while the engine writes.
    setCapturing(true);
    const CaptureRequest request = host_.PrepareCapture();
    setStatus(Cyan, QStringLiteral("Waiting for Trigger"));
    const uint32_t post = PostTriggerSamples(request.numberOfSamples, controls_.TriggerPositionScroll->value());
    if (host_.DemoMode())
        engine_.Demo();
    else
        engine_.Start(request, post);
    // Clearing here matters because the poll only draws growing boxes and never erases the
    // previous run's bar.
    controls_.Progress->clear();
    timer_.start();
}

void CaptureRun::readStatus()
{
    // In demo mode the status is computed rather than read, so LastResult keeps its earlier value.
    if (host_.DemoMode())
        status_ = DemoStatus(host_.NumberOfSamples(), controls_.TriggerPositionScroll->value());
    else
        host_.SetLastResult(engine_.Status(status_));
    host_.View().TriggerSample = status_.TriggerSample;
    const std::array<int64_t, 7> values = {status_.StatusBreaks, status_.StatusRunning, status_.StatusTriggered,
                               status_.StatusStart,  status_.StatusEnd,     status_.TriggerSample,
                               status_.StatusFull};
    for (size_t i = 0; i < values.size(); ++i)
        statusTexts_[i] = toolkit::numberText(static_cast<double>(values[i]));
}

void CaptureRun::Timer1Timer()
{
    ++polls_;
    readStatus();
    // polls_ is never reset, so only the first poll in this object's life is skipped, not the
    // first poll of each run.
    if (style_.firstPollOnlyReads && polls_ < 2)
        return;
    if (status_.StatusRunning == 0 || host_.LastResult() != 0) {
        timer_.stop();
        // The signal fires before EndCapture overwrites status_, so receivers see the status that
        // ended the run.
        emit PollEnding(status_);
        EndCapture();
        return;
    }
    if (status_.StatusTriggered != 0)
        setStatus(Green, QStringLiteral("Triggered - Storing Data"));
    else
        setStatus(NextWaitingColour(statusColour_), QStringLiteral("Waiting for Trigger"));
    // The bar only grows: earlier boxes stay.
    toolkit::PictureBox &bar = *controls_.Progress;
    // The box width is the full percentage of the bar: StatusFull 50 on a 200-pixel bar draws a
    // 100-pixel box.
    bar.box(0, 0, bar.width() * (status_.StatusFull / 100.0), bar.height(), bgrColor(Blue), true);
}

void CaptureRun::EndCapture(const CaptureStatusValues &lastPoll)
{
    status_ = lastPoll;
    EndCapture();
}

void CaptureRun::EndCapture()
{
    toolkit::PictureBox &bar = *controls_.Progress;
    bar.box(0, 0, bar.width(), bar.height(), bgrColor(Blue), true);
    setStatus(Red, QStringLiteral("Stopped"));
    if (!host_.DemoMode())
        engine_.Stop();
    // A break counts only while the library still reported running, which happens when the poll
    // ended on a non-zero status result.
    if (status_.StatusRunning != 0 && status_.StatusBreaks != 0) {
        host_.Services().messageBox(host_.Owner(),
                                    QStringLiteral("There was a break in the sampled data.  Your sample rate has "
                                                   "been reduced for your PC configuration"),
                                    toolkit::MessageButtons::Ok, QStringLiteral("PC to Pod Connection Failure"),
                                    toolkit::MessageIcon::Critical);
        host_.SelectSlowerRate();
    }
    host_.SetDataValid();
    // The status is read again after Stop, so the valid sample count and centring use the final
    // values.
    readStatus();
    host_.View().ValidSamples = host_.DemoMode() ? ValidSamplesAfter(status_, host_.NumberOfSamples())
                                                 : engine_.ValidSamples(status_, host_.NumberOfSamples());
    engine_.Finish();
    host_.CenterDisplayOn(status_.TriggerSample);
    // Capturing is cleared only after Finish, so the host keeps the buffer fixed until the
    // engine's last work is done.
    setCapturing(false);
    host_.RefreshDisplay();
}

} // namespace quelb::capturerun
