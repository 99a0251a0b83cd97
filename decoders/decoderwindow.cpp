/*
 * A base decoder window: an options grid, a start button, a status label, a progress bar and a
 * read-only text box. Command1Click takes the program-wide LongOperation, locks the size and pod
 * lists, and runs Decode. Decode opens "temp.fil", calls TakeMasks and ReadOptions, shows the
 * header, runs DecodeSamples, reports the end, and then shows the closed output. RunCore joins a
 * decoder core to the window: progress draws the bar, yield pumps events and re-reads the options,
 * and timeText formats sample times. A close request during a decode only hides the window and
 * sets closeRequested_; the actual close happens after the handler unwinds.
 */
#include "decoderwindow.h"

#include "decoderframe.h"

#include "colors.h"
#include "fittedtext.h"
#include "form1.h"
#include "timetext.h"
#include "wait.h"
#include "wjmodule.h"

#include <QCloseEvent>
#include <QDir>
#include <QVBoxLayout>

namespace quelb::decoders {

namespace {

constexpr int kReadyColour = 10, kBusyColour = 12;
constexpr int kYieldEveryMs = 10;

} // namespace

DecoderWindow::DecoderWindow(instrument::WJModule &module, DecoderFrameTexts texts, QWidget *owner)
    : QWidget(owner, Qt::Window), module_(module), texts_(std::move(texts))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(texts_.caption);
    resize(560, 460);
    auto *layout = new QVBoxLayout(this);
    options_ = new QGridLayout;
    layout->addLayout(options_);
    Command1 = new QPushButton(texts_.button, this);
    layout->addWidget(Command1);
    Status = new QLabel(this);
    Status->setAlignment(Qt::AlignCenter);
    QFont bold = Status->font();
    bold.setBold(true);
    Status->setFont(bold);
    layout->addWidget(Status);
    Progress = new toolkit::PictureBox(this);
    Progress->setFixedHeight(8);
    layout->addWidget(Progress);
    Text1 = new QPlainTextEdit(this);
    Text1->setReadOnly(true);
    // Only a vertical scroll bar: long lines (ASCII mode) wrap at the box's edge.
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (texts_.courierText) {
        QFont courier(QStringLiteral("Courier New"));
        courier.setStyleHint(QFont::TypeWriter);
        courier.setPointSizeF(9.75);
        Text1->setFont(courier);
    }
    layout->addWidget(Text1, 1);
    SetStatus(QStringLiteral("Ready"), kReadyColour);
    connect(Command1, &QPushButton::clicked, this, &DecoderWindow::Command1Click);
}

DecoderWindow::~DecoderWindow() = default;

QComboBox *DecoderWindow::channelList(bool withNone)
{
    auto *list = new toolkit::DropDownList(this);
    const instrument::Form1 &form = module_.form();
    // The eight signal labels give indexes 0 to 7; the optional "None" entry takes index 8.
    for (size_t k = 0; k < 8; ++k)
        list->addItem(form.SignalLabel[k]->text());
    if (withNone)
        list->addItem(QStringLiteral("None"));
    return list;
}

uint8_t DecoderWindow::maskOf(const QComboBox *list)
{
    const int index = list->currentIndex();
    // Index 3 gives mask 0x08. "None" (8) and no selection (-1) both give 0, which the decoders
    // read as an unused line.
    return index >= 0 && index < 8 ? static_cast<uint8_t>(1u << index) : 0;
}

void DecoderWindow::SetStatus(const QString &text, int paletteEntry) { setDecodeStatus(Status, text, paletteEntry); }

bool DecoderWindow::BeginOutput()
{
    // The range is worked out before the file opens, so the progress bar and moveView use it even
    // when the decode ends early.
    range_ = decode::decodeRange(module_.CursorX, module_.CursorO, module_.NumberOfSamples);
    output_ = std::make_unique<DecoderOutputFile>();
    if (!output_->isOpen()) {
        output_.reset();
        module_.services().messageBox(this, QStringLiteral("Could not create the output file ") +
                                                 QDir::current().absoluteFilePath(QStringLiteral("temp.fil")) +
                                                 QStringLiteral("."));
        return false;
    }
    return true;
}

void DecoderWindow::ShowHeader()
{
    Text1->setPlainText(texts_.header + QStringLiteral("\nPlease wait...\n"));
    toolkit::yieldOnce();
}

void DecoderWindow::AppendText(const std::string &text)
{
    Text1->setPlainText(Text1->toPlainText() + boxText(text));
}

void DecoderWindow::WriteOutput(const std::string &text)
{
    if (output_)
        output_->write(text);
}

void DecoderWindow::DrawDecodeProgress(int64_t position) { drawDecodeProgress(Progress, position, range_); }

decode::DecodeResult DecoderWindow::RunCore(
    const std::function<decode::DecodeResult(const decode::SampleSpan &, const decode::DecodeRange &,
                                             const decode::DecodeCallbacks &, decode::TextSink &)> &core)
{
    decode::DecodeCallbacks cb;
    cb.progress = [this](int64_t position) { DrawDecodeProgress(position); };
    lastYield_ = module_.services().tickMs();
    cb.yield = [this] {
        // The window system runs at most every 10 ms; the options can only
        // change there.
        const uint32_t now = module_.services().tickMs();
        // Events are pumped and options re-read at most once per 10 ms. Unsigned subtraction keeps
        // the interval right even when tickMs wraps.
        if (now - lastYield_ >= kYieldEveryMs) {
            lastYield_ = now;
            toolkit::yieldOnce();
            ReadOptions();
        }
        // Returning false makes the core stop with DecodeEnd::Stopped at its next yield point.
        return !closeRequested_;
    };
    cb.timeText = [this](int64_t sample) {
        return display::FormatTime(module_, module_.RateCode, display::ToSample(static_cast<double>(sample)));
    };
    // A null buffer is passed as a zero-length span.
    const decode::SampleSpan samples{module_.LogicBuffer, module_.LogicBuffer ? module_.LogicBufferSamples : 0};
    // output_ is dereferenced without a check, so this may only run after BeginOutput has
    // succeeded.
    return core(samples, range_, cb, *output_);
}

void DecoderWindow::ShowDecodeOutput(bool moveView)
{
    // A failed close is reported, but whatever reached the file is still shown.
    if (output_ && !output_->close())
        module_.services().messageBox(this, QStringLiteral("Could not write the output file ") +
                                                 QDir::current().absoluteFilePath(QStringLiteral("temp.fil")) +
                                                 QStringLiteral("."));
    output_.reset();
    showDecodeOutput(Text1, module_.services());
    // Moves the main display so it starts at the decoded range.
    if (moveView)
        module_.ScreenStart = display::ToSample(static_cast<double>(range_.start));
    SetStatus(QStringLiteral("Complete"), kReadyColour);
}

void DecoderWindow::Decode()
{
    if (!BeginOutput())
        return;
    ClearProgress();
    SetStatus(QStringLiteral("Processing..."), kBusyColour);
    // Demo mode writes canned text without reading any samples, and the bar is drawn at position
    // 0.
    if (module_.DemoMode) {
        WriteOutput(DemoText());
        SetStatus(QStringLiteral("Complete"), kReadyColour);
        DrawDecodeProgress(0);
        ShowDecodeOutput();
        return;
    }
    TakeMasks();
    ReadOptions();
    ShowHeader();
    const decode::DecodeResult result = DecodeSamples();
    ReportEnd(result);
    DrawDecodeProgress(result.position);
    ShowDecodeOutput();
}

void DecoderWindow::ReportEnd(const decode::DecodeResult &result)
{
    if (result.end == decode::DecodeEnd::BadRate)
        module_.services().messageBox(this, QStringLiteral("The capture's sample rate is unknown; it cannot be decoded."));
}

void DecoderWindow::Command1Click()
{
    // One decode at a time in the whole program: they share "temp.fil", and a
    // capture or an opened file must not remake the buffer under it.
    const toolkit::LongOperation decode;
    // The LongOperation is held for the whole handler. A decode is refused while another operation
    // holds it or a capture runs.
    if (!decode.started() || module_.Capturing) {
        module_.services().messageBox(this, QStringLiteral("Another operation is running. Decode when it has ended."));
        return;
    }
    // The size and pod lists would remake the buffer or the pod under the
    // decode (Acquire and Open refuse while a long operation runs).
    instrument::Form1 &form = module_.form();
    // The previous enabled states are kept so they can be restored exactly, not simply switched
    // back on.
    const bool sizeList = form.SizeList->isEnabled(), podList = form.PodList->isEnabled();
    form.SizeList->setEnabled(false);
    form.PodList->setEnabled(false);
    decoding_ = true;
    Command1->setEnabled(false);
    Decode();
    // This makes sure no output file stays open once the decode has returned.
    output_.reset();
    decoding_ = false;
    Command1->setEnabled(true);
    form.SizeList->setEnabled(sizeList);
    form.PodList->setEnabled(podList);
    // The close deferred by closeEvent happens only after the flags and lists are restored.
    if (closeRequested_)
        close();
}

void DecoderWindow::closeEvent(QCloseEvent *event)
{
    if (decoding_) {
        // The decode ends at its next yield point; the window goes once its
        // handler has returned.
        closeRequested_ = true;
        // Hiding at once makes the window look closed while the decode runs out to its next yield.
        hide();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace quelb::decoders
