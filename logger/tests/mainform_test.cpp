// The data logger's window: start-up, sessions driven tick by tick on a
// virtual clock, the dialogs, the views and printing.
#include "dialogs.h"
#include "logfileprocs.h"
#include "mainform.h"
#include "windowtest.h"

#include "clock.h"
#include "fast_clock.h"
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>
#include <functional>

namespace quelb::logger {
namespace {

// Runs `act` on the modal dialog of type D that the next call opens.
template <typename D>
void onDialog(std::function<void(D &)> act)
{
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

class LoggerWindow : public toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        services.tickSource = [this] { return virtualMs; };
        services.dateTimeAtTickZero = QDateTime(QDate(2026, 12, 14), QTime(23, 0, 0));
    }
    void TearDown() override
    {
        form.reset();
        WindowTest::TearDown();
    }
    void start()
    {
        form = std::make_unique<MainForm>(services);
        form->Load();
        form->Timer->stop(); // the tests tick on the virtual clock
    }
    // The tick of the window's timer, `count` times, 300 ms of virtual time apart.
    void ticks(int count)
    {
        for (int k = 0; k < count; ++k) {
            virtualMs += kTickMs;
            form->engine.LoggingTick();
        }
    }
    void startSession(const QString &interval, const QString &file = QStringLiteral("run.log"))
    {
        services.fileAnswers.push_back(directory() + "/" + file);
        onDialog<StartLogDialog>([interval](StartLogDialog &d) {
            d.SampleIntervalBox->setText(interval);
            d.OKButton->click();
        });
        form->LogButton->click();
    }
    QStringList lines(const QString &file) const
    {
        QFile f(directory() + "/" + file);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    struct MenuState {
        bool newLogging, open, save, views, stop;
    };
    MenuState menus() const
    {
        return {form->NewLogging->isEnabled(), form->Open->isEnabled(), form->Save->isEnabled(),
                form->viewtype[2]->isEnabled() && form->Search->isEnabled() && form->PrintLogData->isEnabled(),
                form->StopLogging->isEnabled()};
    }

    // A log of `count` records, byte i = i, written whole, then opened.
    void openLog(int count, const QString &file = QStringLiteral("view.log"))
    {
        std::string text = "\"Quelb Data Log   x\"\r\n";
        for (int n = 0; n < 8; ++n)
            text += "\"s" + std::to_string(n) + "\"\r\n";
        for (int i = 0; i < count; ++i)
            text += logfile::RecordLine(static_cast<uint8_t>(i), 1.5f, -10.0f,
                                        logfile::makeLocalTime(2026, 12, 14, 10, i / 60 % 60, i % 60));
        QFile f(directory() + "/" + file);
        f.open(QIODevice::WriteOnly);
        f.write(text.data(), static_cast<qint64>(text.size()));
        f.close();
        services.fileAnswers.push_back(f.fileName());
        form->Open->trigger();
    }
    void click(QWidget *box, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }
    QColor pixel(toolkit::PictureBox *box, int xTwips, int yTwips) const
    {
        return box->image().pixelColor(TwipsToPixel(xTwips), TwipsToPixel(yTwips));
    }
    void savePicture(toolkit::PictureBox *box, const char *name) const
    {
        box->image().save(QStringLiteral(QUELB_BUILD_DIR "/%1.png").arg(QLatin1String(name)));
    }

    uint32_t virtualMs = 0;
    std::unique_ptr<MainForm> form;
};

TEST_F(LoggerWindow, ThreeHoursOfDemoLoggingRollOverMidnightOnTheRecord)
{
    start();
    EXPECT_EQ(form->windowTitle(), "Quelb Data Logger - by Dorq - DEMO MODE (simulated data)");
    EXPECT_EQ(form->LogButton->text(), "Start Logging");
    const MenuState atStart = menus();
    EXPECT_TRUE(atStart.newLogging && atStart.open && form->StartLogging->isEnabled());
    EXPECT_FALSE(atStart.save || atStart.views || atStart.stop || form->PrintCurrent->isEnabled());
    EXPECT_TRUE(form->Exit->isEnabled() && form->HelpMenu->isEnabled());
    EXPECT_TRUE(form->NoLogFileLabel->isVisibleTo(form.get()));

    startSession(QStringLiteral("60"));
    ASSERT_TRUE(form->engine.Logging);
    EXPECT_EQ(form->engine.SampleIntervalTicks, 240);
    EXPECT_EQ(lines("run.log").size(), 9);
    const MenuState logging = menus();
    EXPECT_TRUE(logging.stop);
    EXPECT_FALSE(logging.newLogging || logging.open || logging.save || logging.views);
    EXPECT_EQ(form->LogButton->text(), "Stop Logging");
    EXPECT_EQ(form->LoggingPrompt->text(), "Starting Logging Session");

    ticks(36000); // three hours
    EXPECT_EQ(form->LoggingPrompt->text(), "Logged Samples:  150");
    EXPECT_TRUE(form->CH1->image().pixelColor(0, 0) == Qt::white); // the boxes stay blank in demo mode
    form->LogButton->click();
    EXPECT_FALSE(form->engine.Logging);
    EXPECT_EQ(form->view.LoggedSamples, 150);
    const MenuState idle = menus();
    EXPECT_TRUE(idle.newLogging && idle.open && idle.save && idle.views);
    EXPECT_FALSE(idle.stop);

    // A record every 240 ticks of 300 ms: the 50th lands at midnight exactly.
    const QStringList all = lines("run.log");
    ASSERT_EQ(all.size(), 159);
    EXPECT_TRUE(all[0].startsWith("\"Quelb Data Log   ")) << all[0].toStdString();
    EXPECT_EQ(all[1], "\"signal 0\"");
    EXPECT_TRUE(all[9 + 48].endsWith(",-10,-10,#2026-12-14 23:58:48#")) << all[57].toStdString();
    EXPECT_TRUE(all[9 + 49].endsWith(",-10,-10,#2026-12-15#")) << all[58].toStdString();
    EXPECT_TRUE(all[9 + 50].endsWith(",-10,-10,#2026-12-15 00:01:12#")) << all[59].toStdString();
    // The demo byte follows a sine of one degree per tick.
    for (int k : {0, 49, 149}) {
        const int angle = (240 * (k + 1) - 1) % 360;
        const int expected = static_cast<int>(std::nearbyint(std::sin(angle * 3.14159265358979 / 180) * 127 + 127));
        EXPECT_EQ(form->records->LogData[k], expected) << k;
    }
    EXPECT_FLOAT_EQ(form->records->LogCH2[0], -10.0f);
    EXPECT_TRUE(form->ListView->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Header->text().startsWith("Center   Sample#:0000 Value:")) << form->Header->text().toStdString();
}

TEST_F(LoggerWindow, IntervalsTicksAndTheRecordLimitOfASession)
{
    start();
    // Interval texts and the ticks they give; the warning on each edit outside 0.25-300 s.
    const struct { const char *text; int ticks; bool warned; } cases[] = {
        {"0.3", 1, false}, {"0.375", 2, false}, {"0.625", 2, false}, {"300", 1200, false}, {"0", 0, true},
    };
    for (const auto &c : cases) {
        services.messages.clear();
        startSession(QString::fromLatin1(c.text));
        EXPECT_EQ(form->engine.SampleIntervalTicks, c.ticks) << c.text;
        EXPECT_EQ(services.messages.contains(
                      "The Sample Interval must be between 0.25 and 300.0 seconds in units of 0.25 seconds"),
                  c.warned)
            << c.text;
        form->StopLogging->trigger();
    }

    // A tick count beyond 16 bits warns and keeps the dialog open.
    services.messages.clear();
    onDialog<StartLogDialog>([](StartLogDialog &d) {
        d.SampleIntervalBox->setText(QStringLiteral("9000"));
        d.OKButton->click();
        EXPECT_TRUE(d.isVisible());
        d.CancelButton->click();
    });
    form->NewLogging->trigger();
    EXPECT_EQ(services.messages.size(), 2); // the edit and the OK
    EXPECT_FALSE(form->engine.Logging);

    // The count carried over from a session: 3 of 4 ticks gone, the first tick records.
    form->engine.TickCount = 3;
    startSession(QStringLiteral("1"));
    ticks(1);
    EXPECT_EQ(form->view.LoggedSamples, 1);
    ticks(3);
    EXPECT_EQ(form->view.LoggedSamples, 1);
    ticks(1);
    EXPECT_EQ(form->view.LoggedSamples, 2);

    // At the record limit the session stops as if the user had stopped it.
    form->view.LoggedSamples = 32766;
    ticks(4);
    EXPECT_FALSE(form->engine.Logging);
    EXPECT_EQ(form->view.LoggedSamples, 3); // read back from the file
    EXPECT_EQ(form->LogButton->text(), "Start Logging");

    // A name that cannot be created beeps after its message; a cancelled name beeps.
    services.beeps = 0;
    services.fileAnswers.push_back(directory() + "/missing/x.log");
    form->StartLogging->trigger();
    EXPECT_EQ(services.messages.last(), "Could Not Create " + directory() + "/missing/x.log");
    form->StartLogging->trigger();
    EXPECT_EQ(services.beeps, 2);
    EXPECT_FALSE(form->engine.Logging);
    EXPECT_FALSE(form->Save->isEnabled()); // no log named any more
}

// The same window on a simulated pod that fills every read at once.
class LoggerOnPod : public LoggerWindow {
protected:
    void SetUp() override
    {
        LoggerWindow::SetUp();
        sim = podsim::install();
        before = podsim::captureModel();
        podsim::CaptureModel model = before;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
        podsim::DeviceSpec spec;
        spec.podId = 40000; // above 16 bits signed
        pod = sim->plug(spec);
        pod->setAnalog(0, podsim::dcVolts(1.5));
        pod->setAnalog(1, podsim::dcVolts(-2.5));
        for (int n = 0; n < 8; ++n)
            pod->setLine(n, podsim::constantLevel(0xA5 >> n & 1));
    }
    void TearDown() override
    {
        form.reset();
        podsim::setCaptureModel(before);
        podsim::uninstall();
        LoggerWindow::TearDown();
    }
    // Images the pod was started on: writes of 0 to its CPU register.
    int imageStarts() const
    {
        int starts = 0;
        for (const auto &r : pod->requestLog())
            if (r.request == 0xA0 && r.value == 0xE600 && !r.data.empty() && r.data.back() == 0)
                ++starts;
        return starts;
    }
    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
    podsim::CaptureModel before;
};

TEST_F(LoggerOnPod, TicksReadTheInputsAndBothChannelsIntoTheLog)
{
    // A CH1 gain outside its range is repaired in the pod; the zero counts stay.
    pod->setEepromContents(96, {0, 0, 0x10, 0}); // 0.0625: accepted
    pod->setEepromContents(100, {0, 0x56, 0x0F, 0}); // 0.0599...: repaired
    start();
    EXPECT_EQ(form->windowTitle(), "Pod 40000 - Quelb Data Logger");
    EXPECT_FALSE(form->engine.DemoMode);
    EXPECT_FLOAT_EQ(form->engine.Calibration.Ch1VoltsPerCount, 0.0625f);
    EXPECT_FLOAT_EQ(form->engine.Calibration.Ch2VoltsPerCount, 0.078125f);
    const auto eeprom = pod->eepromContents();
    EXPECT_EQ(std::vector<uint8_t>(eeprom.begin() + 100, eeprom.begin() + 104), (std::vector<uint8_t>{0, 0, 0x14, 0}));
    pod->setEepromContents(96, {0, 0, 0x14, 0});
    form->engine.Calibration.Ch1VoltsPerCount = 0.078125f;

    startSession(QStringLiteral("0.25"));
    pod->clearRequestLog();
    ticks(1);
    // One firmware switch for the inputs and three captures: no more.
    EXPECT_EQ(imageStarts(), 4);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(form->now[n]->text(), (0xA5 >> n & 1) ? "1" : "0") << n;
    form->StopLogging->trigger();
    ASSERT_EQ(form->view.LoggedSamples, 1);
    EXPECT_EQ(form->records->LogData[0], 0xA5);
    EXPECT_NEAR(form->records->LogCH1[0], 1.5, 0.08);
    EXPECT_NEAR(form->records->LogCH2[0], -2.5, 0.08);
    EXPECT_FALSE(form->engine.Capturing);
}

TEST_F(LoggerOnPod, ATickDuringACaptureDoesNothingAndExitStopsTheCapture)
{
    start();
    pod->clearRequestLog();
    // A timer tick that arrives while the first capture waits.
    QTimer::singleShot(0, [this] {
        EXPECT_TRUE(form->engine.Capturing);
        form->engine.LoggingTick();
    });
    ticks(1);
    EXPECT_EQ(imageStarts(), 4);

    // Exit while a capture waits: the capture stops, the program ends, no further call.
    pod->clearRequestLog();
    QTimer::singleShot(0, [this] { form->Exit->trigger(); });
    ticks(1);
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_FALSE(form->engine.Capturing);
    EXPECT_EQ(imageStarts(), 2); // the inputs' switch and the one capture
    const size_t calls = pod->requestLog().size();
    ticks(3);
    EXPECT_EQ(pod->requestLog().size(), calls);
}

TEST_F(LoggerWindow, ViewsDrawTheRecordsAndFollowClicksScrollsAndZoom)
{
    start();
    // Without records clicks and scrolls do nothing.
    click(form->Waves, QPoint(10, 10));
    form->ListScroll->setValue(5);
    EXPECT_EQ(form->view.CursorX, 0);
    EXPECT_EQ(form->view.CenterSample, 0);

    openLog(200);
    ASSERT_EQ(form->view.LoggedSamples, 200);
    EXPECT_EQ(form->Label1[3]->text(), "s3");
    services.inputAnswers.push_back(QStringLiteral("clock"));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(form->Label1[2], &release);
    EXPECT_EQ(form->Label1[2]->text(), "clock");
    form->HelpMenu->trigger();
    ASSERT_EQ(services.openedDocuments.size(), 1);
    EXPECT_TRUE(services.openedDocuments[0].endsWith("/qvmanual.pdf"));
    form->grab().save(QStringLiteral(QUELB_BUILD_DIR "/logger-window.png"));
    EXPECT_TRUE(form->ListView->isVisibleTo(form.get()));
    const int line = QFontMetrics(form->ListTextBox->font()).height();
    click(form->ListTextBox, QPoint(5, 2 * line + line / 2));
    EXPECT_EQ(form->view.CursorX, 2);
    click(form->ListTextBox, QPoint(5, 2 * line + line / 2), Qt::RightButton);
    EXPECT_EQ(form->view.CursorO, 2);
    EXPECT_EQ(form->Header4->text(), "X-O      Samples:0000 Value:000 Time: 0sec");
    form->ListScroll->setValue(30);
    EXPECT_EQ(form->view.CenterSample, 30);
    EXPECT_TRUE(form->Header->text().startsWith("Center   Sample#:0030 Value:030=1EH ")) << form->Header->text().toStdString();

    form->viewtype[2]->trigger();
    ASSERT_TRUE(form->WaveformView->isVisibleTo(form.get()));
    EXPECT_TRUE(form->viewtype[2]->isChecked() && !form->viewtype[1]->isChecked());
    const int16_t w = static_cast<int16_t>(form->Waves->width() * 15), h = static_cast<int16_t>(form->Waves->height() * 15);
    ASSERT_EQ(w, 5895);
    ASSERT_EQ(h, 3015);
    const int centreX = SampleToPixel(form->view, w, 30);
    EXPECT_EQ(pixel(form->Waves, centreX, 0), QColor(0, 128, 128));         // centre line
    EXPECT_EQ(pixel(form->Waves, centreX, BitLevelToY(h, 30, 1)), QColor(128, 64, 0)); // signal 1 high at record 30
    EXPECT_EQ(pixel(form->Waves, centreX + 32, BitLevelToY(h, 30, 3)), QColor(255, 128, 0));
    savePicture(form->Waves, "logger-waveform");
    form->BlackAndWhite->trigger();
    EXPECT_EQ(pixel(form->Waves, centreX + 32, BitLevelToY(h, 30, 3)), QColor(0, 0, 0));
    EXPECT_EQ(pixel(form->Waves, centreX, 0), QColor(0, 128, 128));

    // The very left edge with the centre at 0 gives record 0; the right button sets O.
    form->WaveScale->setValue(0);
    click(form->Waves, QPoint(0, 50));
    EXPECT_EQ(form->view.CursorX, 0);
    click(form->Waves, QPoint(form->Waves->width() / 2 + 5, 50), Qt::RightButton);
    EXPECT_EQ(form->view.CursorO, 1);
    EXPECT_EQ(form->Header4->text(), "X-O      Samples:-0001 Value:-001 Time:-1sec");

    for (int k = 0; k < 8; ++k)
        form->WaveZoomIn->click();
    EXPECT_EQ(form->view.Zoom, 2048);
    for (int k = 0; k < 15; ++k)
        form->WaveZoomOut->click();
    EXPECT_EQ(form->view.Zoom, 1);

    form->viewtype[3]->trigger();
    ASSERT_TRUE(form->AtoDView->isVisibleTo(form.get()));
    form->AtoDScale->setValue(100);
    form->AtoDZoomIn->click();
    const int16_t aw = static_cast<int16_t>(form->AtoD->width() * 15), ah = static_cast<int16_t>(form->AtoD->height() * 15);
    EXPECT_EQ(ah, 3255);
    const int dotX = SampleToPixel(form->view, aw, 100);
    EXPECT_EQ(pixel(form->AtoD, dotX, ValueToY(ah, 100)), QColor(0, 0, 0));
    EXPECT_EQ(pixel(form->AtoD, dotX + 2 * 15, ValueToY(ah, 100)), QColor(0, 0, 0)); // the dot's width
    EXPECT_EQ(pixel(form->AtoD, 0, ValueToY(ah, 128)), QColor(128, 0, 0));            // reference at 128
    savePicture(form->AtoD, "logger-dtoa");
}

TEST_F(LoggerWindow, PrintingSavingAndSearchingALoadedLog)
{
    start();
    openLog(200);
    form->view.CenterSample = 30;
    onDialog<PrintDialog>([](PrintDialog &d) {
        EXPECT_EQ(d.StartValue->text(), "30");
        EXPECT_EQ(d.StopValue->text(), "80");
        d.StartValue->setText(QStringLiteral("0"));
        d.StopValue->setText(QStringLiteral("120"));
        d.OKButton->click();
    });
    form->PrintLogData->trigger();
    ASSERT_EQ(services.printJobs.size(), 1);
    QFile pdf(services.printJobs[0]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll().count("/Type /Page\n"), 3);

    // A printer that takes nothing: Print Log Data says so.
    services.printerRefuses = true;
    onDialog<PrintDialog>([](PrintDialog &d) { d.OKButton->click(); });
    form->PrintLogData->trigger();
    EXPECT_EQ(services.messages, QStringList{"There was a problem printing to your printer."});
    services.printerRefuses = false;

    services.hasPrinter = false;
    form->PrintCurrent->trigger();
    EXPECT_EQ(services.messages.last(), "There was a problem printing to your printer.");
    EXPECT_TRUE(form->ListView->isVisibleTo(form.get())); // drawn again from the log

    // Save As onto the log itself keeps it; onto another name copies it.
    const QString log = form->engine.LogFileName;
    services.fileAnswers.push_back(log);
    form->Save->trigger();
    EXPECT_EQ(form->view.LoggedSamples, 200);
    services.fileAnswers.push_back(directory() + "/copy.log");
    form->Save->trigger();
    EXPECT_EQ(form->engine.LogFileName, directory() + "/copy.log");
    EXPECT_EQ(form->view.LoggedSamples, 200);

    // Every row "Don't Care": from the start finds 0, from here the centre itself.
    onDialog<SearchForm>([](SearchForm &d) {
        d.FromStart->setChecked(true);
        d.OKButton->click();
    });
    form->Search->trigger();
    EXPECT_EQ(form->view.CenterSample, 0);
    form->view.CenterSample = 42;
    onDialog<SearchForm>([](SearchForm &d) { d.OKButton->click(); });
    form->Search->trigger();
    EXPECT_EQ(form->view.CenterSample, 42);
    onDialog<SearchForm>([](SearchForm &d) {
        for (int n = 0; n < 8; ++n)
            d.One[n]->setChecked(true);
        d.OKButton->click();
    });
    form->Search->trigger();
    EXPECT_EQ(services.messages.last(), "Search Pattern Not Found!");
    EXPECT_EQ(form->view.CenterSample, 42);
}

TEST_F(LoggerOnPod, ACaptureThatNeverEndsIsGivenUpAfterFiveSeconds)
{
    start();
    // The pod stops answering the sample reads, aborted ones too (an abort
    // that ended them would hand the worker stale blocks, which may complete
    // the capture first); each look at the tick moves it 50 ms on.
    podsim::Fault silent;
    silent.kind = podsim::Fault::Kind::Hold;
    silent.endpoint = 0x86;
    silent.times = -1;
    silent.outlastsAbort = true;
    pod->addFault(silent);
    services.tickStep = 50;
    const uint32_t before = services.tickMs();
    ticks(1);
    const uint32_t waited = services.tickMs() - before;
    EXPECT_GE(waited, 5000u); // given up, unless the stream reported its break sooner
    EXPECT_LT(waited, 3 * 5000u + 3 * 2000u);
    EXPECT_FALSE(form->engine.Capturing);
    pod->clearFaults();
    services.tickStep = 0;
    ticks(1);
    EXPECT_FALSE(form->engine.Capturing);
}

TEST_F(LoggerOnPod, MinutesOnSlowSourcesLogWhatThePodSawThen)
{
    // The outside world runs on: a counter stepping every second on the
    // lines, a slow sine on CH1, a slow ramp on CH2; one fast clock drives
    // the library, the pod and the window's tick and date-time.
    static quelb::testing::FastClock fast(1000); // outlives the test, as the library may read it late
    quelb::setClock(&fast);
    podsim::CaptureModel model = podsim::captureModel();
    model.continuousTime = true;
    podsim::setCaptureModel(model);
    podsim::setCounter(*pod, 1.0);
    const auto sine = podsim::sineVolts(5, 0.01);
    const auto ramp = podsim::rampWave(-10, 10, 60);
    pod->setAnalog(0, sine);
    pod->setAnalog(1, ramp);
    services.tickSource = [] { return quelb::clock().tickMs(); };
    const auto podSeconds = [this] { return pod->withLock([](podsim::Pod &p) { return p.timeNs(); }) * 1e-9; };

    start();
    startSession(QStringLiteral("1")); // 4 ticks a record
    ASSERT_EQ(form->engine.SampleIntervalTicks, 4);
    struct Seen {
        double from, to; // pod time around the tick that wrote the record
        logfile::LocalTime first, last; // the window's date-time around it
    };
    std::vector<Seen> seen;
    const uint32_t origin = quelb::clock().tickMs();
    for (int k = 1; k <= 400; ++k) { // two minutes of ticks
        const int32_t wait = static_cast<int32_t>(origin + 300u * k - quelb::clock().tickMs());
        if (wait > 0)
            fast.sleepMs(static_cast<uint32_t>(wait));
        const double from = podSeconds();
        const logfile::LocalTime first = ToLocalTime(services.localDateTime());
        form->engine.LoggingTick();
        if (k % 4 == 0)
            seen.push_back({from, podSeconds(), first, ToLocalTime(services.localDateTime())});
    }
    form->StopLogging->trigger();
    ASSERT_EQ(form->view.LoggedSamples, 100);
    EXPECT_TRUE(pod->downloadsDuringStream().empty());

    const auto within = [](const podsim::AnalogSource &source, const Seen &s, float logged) {
        double low = 1e9, high = -1e9;
        for (int step = 0; step <= 100; ++step) {
            const double v = source.volts(s.from + (s.to - s.from) * step / 100);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        return logged >= low - 0.085 && logged <= high + 0.085;
    };
    for (size_t r = 0; r < seen.size(); ++r) {
        // The count the lines showed at some moment of the tick.
        const auto firstCount = static_cast<int64_t>(std::floor(seen[r].from));
        const int64_t counted = firstCount + ((form->records->LogData[r] - firstCount) & 0xFF);
        EXPECT_LE(counted, std::floor(seen[r].to)) << r << " at " << seen[r].from;
        EXPECT_GE(form->records->LogTime[r], seen[r].first) << r;
        EXPECT_LE(form->records->LogTime[r], seen[r].last) << r;
        EXPECT_TRUE(within(*sine, seen[r], form->records->LogCH1[r])) << r << ": " << form->records->LogCH1[r];
        EXPECT_TRUE(within(*ramp, seen[r], form->records->LogCH2[r])) << r << ": " << form->records->LogCH2[r];
    }
    quelb::setClock(nullptr);
}

} // namespace
} // namespace quelb::logger
