/*
 * Runs a frequency counter over a pod's eight lines, or simulated readings in demo mode. The
 * constructor builds a banner with a blinking indicator, eight counter rows, a logging toggle
 * button and a 400 ms timer. Load opens the pod, allocates the capture buffer and starts the first
 * capture. Each tick then either shows a demo reading or polls the capture, stepping the rate down
 * on a nonzero status and restarting until a full buffer arrives. A full buffer is turned into
 * per-line hertz, shown, optionally logged, and followed by a fresh capture. Closing stops the
 * timer before stopping the capture.
 */
#include "frequencycounter.h"

#include "colors.h"
#include "logfile.h"
#include "logfileprocs.h"

#include <quelbpod/quelbpod.h>

#include <QCloseEvent>
#include <QVBoxLayout>

namespace quelb::tools {

namespace {
// The indicator alternates between this green and black on every tick.
constexpr uint32_t kGreen = 0x00FF00;
const QString kTitle = QStringLiteral("Quelb QV Frequency Counter");

QFont bannerFont()
{
    return QFont(QStringLiteral("Arial"), 15.75, QFont::Bold);
}
} // namespace

FrequencyCounter::FrequencyCounter(toolkit::Services &services) : ToolWindow(services, kTitle)
{
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *column = new QVBoxLayout(central);

    auto *banner = new QHBoxLayout;
    Label7 = new QLabel(kTitle, central);
    Label7->setFont(bannerFont());
    Picture2 = new toolkit::PictureBox(central);
    Picture2->setFixedSize(toolkit::twips(375), toolkit::twips(375));
    Picture2->setBackColor(toolkit::bgrColor(kGreen));
    Picture2->clear();
    banner->addWidget(Label7);
    banner->addWidget(Picture2);
    column->addLayout(banner);

    // Picture3, Label1 and Freq1 are filled in the same loop, so index i in each is signal i.
    for (int i = 0; i < 8; ++i) {
        const CounterRow row = MakeCounterRow(i, QStringLiteral("--- Hz"), RowFit::DesignHeight, central);
        column->addWidget(row.row);
        Picture3.push_back(row.row);
        Label1.push_back(row.name);
        Freq1.push_back(row.reading);
    }
    StartButton = new QPushButton(QStringLiteral("Start Logging Data"), central);
    column->addWidget(StartButton);
    // The one button toggles logging according to the Logging flag.
    connect(StartButton, &QPushButton::clicked, this, [this] {
        if (Logging)
            StopLogSession();
        else
            StartLogSession();
    });

    Timer1 = new QTimer(this);
    Timer1->setInterval(400);
    connect(Timer1, &QTimer::timeout, this, [this] { MeasurementTick(); });

    AddToolMenus({}, {}, QStringLiteral("&Frequency Counter Helpl"), ManualPlace::BesideProgram);
}

void FrequencyCounter::ResetLogState()
{
    LogFileName.clear();
    Logging = false;
}

void FrequencyCounter::Load()
{
    // The return value is not needed: DemoMode, which this sets, is tested below.
    OpenFirstPod();
    // The rate code is set only when a pod was listed; otherwise it stays 0.
    if (PodsListed > 0)
        RateCode = 247;
    BufferSize = kCounterBufferSize;
    LogicBuffer = MakeBuffer(BufferSize);
    // An allocation failure is noted in Output and falls back to demo mode, so no capture ever
    // touches the null buffer.
    if (!LogicBuffer) {
        Output << QStringLiteral("Failed to Allocate Memory");
        DemoMode = true;
    }
    if (!DemoMode)
        startCapture();
    // The timer starts in both modes; in demo mode it drives the simulated readings.
    Timer1->start();
}

void FrequencyCounter::startCapture()
{
    // The library refuses a start while an earlier worker lives.
    StopCapture();
    TriggerPatterns = {0, 0};
    // captureStarted_ is true only when StartCapture returns exactly 1, and the tick uses it to
    // decide whether to poll or retry.
    captureStarted_ =
        StartCapture(RateCode, 2, TriggerPatterns.data(), 1, LogicBuffer, BufferSize, BufferSize) == 1;
}

void FrequencyCounter::MeasurementTick()
{
    // Any colour other than black turns black, and black turns green; the first tick turns the
    // initial green to black.
    const bool dark = Picture2->backColor() == toolkit::bgrColor(0);
    Picture2->setBackColor(toolkit::bgrColor(dark ? kGreen : 0));
    Picture2->clear();

    if (DemoMode) {
        const DemoReading demo = DemoReadingOf(services.random());
        // Demo mode updates only signal 0's reading; the other rows keep "--- Hz".
        Freq1[0]->setText(QString::fromStdString(demo.reading));
        // A failed append turns logging off, and each later tick then skips the log.
        if (Logging && !AppendFrequencyLog(LogFileName, QString::fromStdString(demo.logLine)))
            Logging = false;
        return;
    }

    // After a failed start no capture image runs: its status read would only
    // wait out the pod's time-out. The tick starts again instead.
    if (!captureStarted_) {
        startCapture();
        return;
    }
    uint8_t status = 0, running = 0, triggered = 0, percent = 0;
    int32_t oldest = 0, write = 0, trigger = 0;
    CaptureStatus(&status, &running, &triggered, &oldest, &write, &trigger, &percent);
    // While the capture runs, a nonzero status steps the rate down and restarts. Otherwise the
    // tick just waits for the next one.
    if (running) {
        if (status != 0) {
            RateCode = NextLowerRate(RateCode);
            startCapture();
        }
        return;
    }
    // Only a whole buffer is a measurement.
    if (percent != 100) {
        startCapture();
        return;
    }
    StopCapture(); // joins the worker and puts the ring in order
    std::array<int32_t, 8> changes{};
    // The edge counts land in changes[0..7], one per line in signal order.
    CountEdgesInBuffer(&changes[0], &changes[1], &changes[2], &changes[3], &changes[4], &changes[5], &changes[6],
                       &changes[7]);
    std::array<double, 8> hertz{};
    for (size_t i = 0; i < hertz.size(); ++i) {
        hertz[i] = FrequencyOf(changes[i], RateCode);
        Freq1[i]->setText(QString::fromStdString(ReadingText(hertz[i])));
    }
    if (Logging && !AppendFrequencyLog(LogFileName, QString::fromStdString(LiveLogLine(hertz))))
        Logging = false;
    // The title is refreshed after each live measurement, before the next capture starts.
    UpdateTitle();
    startCapture();
}

void FrequencyCounter::StartLogSession()
{
    // If the user cancels or creation fails, the button and the flag stay as they were.
    if (!logger::AskAndCreateLog(services, this, 2, LogFileName,
                                 [this](const QString &path) { return CreateFrequencyLog(path); }))
        return;
    StartButton->setText(QStringLiteral("Stop Logging Data"));
    Logging = true;
}

void FrequencyCounter::StopLogSession()
{
    StartButton->setText(QStringLiteral("Start Logging Data"));
    Logging = false;
}

bool FrequencyCounter::CreateFrequencyLog(const QString &path)
{
    // The header is the fixed header text followed by today's long date, written as one text field
    // and a CRLF.
    const QString header =
        QString::fromLatin1(FrequencyLogHeader) + logger::LongDateText(services.localDateTime().date());
    const std::string message =
        logfile::CreateTextFile(path.toStdString(), logfile::TextField(header.toStdString()) + "\r\n");
    // An empty message from the file helper means the header was written.
    if (message.empty())
        return true;
    services.messageBox(this, QString::fromStdString(message));
    return false;
}

bool FrequencyCounter::AppendFrequencyLog(const QString &path, const QString &line)
{
    // The time uses a 12-hour clock with an AM/PM marker.
    const QString time = services.localDateTime().time().toString(QStringLiteral("hh:mm:ss AP"));
    const std::string message =
        logfile::AppendText(path.toStdString(), FrequencyLogRecord(line.toStdString(), time.toStdString()));
    if (message.empty())
        return true;
    services.messageBox(this, QString::fromStdString(message));
    return false;
}

void FrequencyCounter::closeEvent(QCloseEvent *event)
{
    // The timer is stopped first so that no tick can restart a capture after StopCapture.
    Timer1->stop();
    if (!DemoMode)
        StopCapture();
    event->accept();
}

void FrequencyCounterMain(FrequencyCounter &window)
{
    // The log state is cleared before Load and show, so a new run starts without a log file.
    window.ResetLogState();
    ShowMainForm(window);
}

} // namespace quelb::tools
