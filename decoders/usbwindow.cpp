#include "usbwindow.h"

#include "colors.h"
#include "decodecore/usb.h"
#include "decoderframe.h"
#include "numtext.h"
#include "timetext.h"
#include "wait.h"

#include <QCloseEvent>
#include <QFont>
#include <QResizeEvent>

namespace quelb::decoders {
namespace {

// Yield points reach the window system at most this often.
constexpr uint32_t kYieldEveryMs = 10;

template <typename W> W *place(W *widget, int left, int top, int width, int height)
{
    widget->setGeometry(toolkit::twipsRect(left, top, width, height));
    return widget;
}

} // namespace

USB::USB(instrument::WJModule &module, const QStringList &signalNames, QWidget *owner) : QWidget(owner, Qt::Window), module_(module)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(" USB Decoder"));
    resize(toolkit::twips(9600), toolkit::twips(6600));
    Label1 = place(new QLabel(QStringLiteral("D+"), this), 120, 120, 600, 255);
    DPlus = place(new QComboBox(this), 120, 360, 1575, 315);
    Label4 = place(new QLabel(QStringLiteral("D-"), this), 1800, 120, 600, 255);
    DMinus = place(new QComboBox(this), 1800, 360, 1575, 315);
    FS = place(new QRadioButton(QStringLiteral("Full-Speed USB"), this), 3600, 120, 1815, 255);
    LS = place(new QRadioButton(QStringLiteral("Low-Speed USB"), this), 3600, 420, 1815, 255);
    FS->setChecked(true);
    SOF = place(new QCheckBox(QStringLiteral("Show SOF's"), this), 5520, 120, 1455, 255);
    SOF->setChecked(true);
    connect(SOF, &QCheckBox::toggled, this, [this](bool on) { sofTicked_ = on; });
    Label2 = place(new QLabel(QStringLiteral("Only Show Address"), this), 5520, 420, 1575, 255);
    Addr = place(new QLineEdit(this), 7200, 390, 735, 285);
    Command1 = place(new QPushButton(QStringLiteral("USB Decode"), this), 120, 840, 1815, 375);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1Click(); });
    Status = place(new QLabel(this), 2040, 840, 2295, 375);
    Status->setAlignment(Qt::AlignCenter);
    QFont bold = Status->font();
    bold.setBold(true);
    Status->setFont(bold);
    Status->setAutoFillBackground(true);
    Progress = place(new toolkit::PictureBox(this), 4440, 960, 4935, 135);
    Text1 = place(new QPlainTextEdit(this), 120, 1320, 9360, 5160);
    Text1->setFont(QFont(QStringLiteral("Courier New"), 9.75));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Load.
    setDecodeStatus(Status, QStringLiteral("Ready"), 10);
    for (const QString &name : signalNames) {
        DPlus->addItem(name);
        DMinus->addItem(name);
    }
    DPlus->setCurrentIndex(0);
    DMinus->setCurrentIndex(1);
}

void USB::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Text1->resize(width() - toolkit::twips(240), Text1->height());
}

void USB::closeEvent(QCloseEvent *event)
{
    if (!decoding_)
        return QWidget::closeEvent(event);
    // The running decode ends at its next yield point; the window goes after it.
    closing_ = true;
    event->ignore();
    hide();
}

void USB::Command1Click()
{
    toolkit::LongOperation operation;
    if (!operation.started())
        return;
    const double rate = decode::samplesPerSecond(module_.RateCode);
    if (rate == 0) {
        module_.services().messageBox(this, QStringLiteral("The capture's sample rate is not known."));
        return;
    }
    const decode::DecodeRange range = decode::decodeRange(module_.CursorX, module_.CursorO, module_.NumberOfSamples);
    const double filter = numtext::val(Addr->text().toStdString());
    setDecodeStatus(Status, QStringLiteral("Processing..."), 12);
    Progress->clear();
    decode::UsbSettings settings;
    settings.dPlusMask = static_cast<uint8_t>(1u << DPlus->currentIndex());
    settings.dMinusMask = static_cast<uint8_t>(1u << DMinus->currentIndex());
    settings.fullSpeed = FS->isChecked();
    settings.samplesPerSecond = rate;
    settings.start = range.start;
    settings.end = range.end;
    DecoderOutputFile out;
    if (!out.isOpen()) {
        module_.services().messageBox(this, QStringLiteral("Could not write temp.fil in the current folder."));
        setDecodeStatus(Status, QStringLiteral("Ready"), 10);
        return;
    }
    Command1->setEnabled(false);
    decoding_ = true;
    if (module_.DemoMode) {
        out.write(decode::usbDemoText());
        out.close();
        setDecodeStatus(Status, QStringLiteral("Complete"), 10);
        return endOfDecode();
    }
    QString header = QStringLiteral("Decoding USB serial bus transactions between the X1 and X2 cursors.\n");
    header += filter == 0 ? QStringLiteral("Showing all address\n")
                          : QStringLiteral("Showing only device address ") +
                                QString::fromStdString(numtext::str(filter)) + QLatin1Char('\n');
    header += QStringLiteral("Please wait...\n");
    Text1->setPlainText(header);

    toolkit::Services &services = module_.services();
    uint32_t lastYield = services.tickMs();
    decode::DecodeCallbacks callbacks;
    callbacks.progress = [&](int64_t position) { drawDecodeProgress(Progress, position, range); };
    callbacks.yield = [&] {
        if (services.tickMs() - lastYield >= kYieldEveryMs) {
            toolkit::yieldOnce();
            lastYield = services.tickMs();
        }
        return !closing_;
    };
    callbacks.timeText = [&](int64_t sample) {
        return display::FormatTime(module_, module_.RateCode, static_cast<int32_t>(sample));
    };
    decode::UsbWindowWriter writer(out, filter, sofTicked_, callbacks);
    const decode::SampleSpan samples{module_.LogicBuffer, module_.LogicBuffer ? module_.NumberOfSamples : 0};
    decode::decodeUsb(samples, settings, decode::kUsbWindowPolicy, callbacks, writer);
    if (!out.close())
        services.messageBox(this, QStringLiteral("Could not write temp.fil in the current folder."));
    setDecodeStatus(Status, QStringLiteral("Complete"), 10);
    endOfDecode();
}

void USB::endOfDecode()
{
    showDecodeOutput(Text1, module_.services());
    module_.RefreshDisplay();
    decoding_ = false;
    Command1->setEnabled(true);
    if (closing_)
        deleteLater();
}

} // namespace quelb::decoders
