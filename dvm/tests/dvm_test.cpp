// The voltmeter headless on a fresh simulated bus (pods that stream as fast
// as they are read) or in demo mode; the timers' handlers are driven
// directly.
#include "analog_window_fixture.h"
#include "dvmform.h"
#include "dvmmodule.h"
#include "wait.h"

#include "calibration.h"
#include "podsim/signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <utility>

using namespace quelb::dvm;

namespace {

const QString BreakMessage = QStringLiteral(
    "There was a break in the sampled data.  Your sample rate has been reduced for your PC configuration");

// The volts that the pod reads as `count` (0.078125 V per count, 128 at 0 V).
double volts(int count)
{
    return (count - 128) * 0.078125;
}

class Dvm : public AnalogWindowTest<DvmModule, DvmForm> {
protected:
    void SetUp() override
    {
        AnalogWindowTest::SetUp();
        streamAsFastAsRead();
        module = std::make_unique<DvmModule>(services);
        form = std::make_unique<DvmForm>(*module);
        EXPECT_FALSE(form->MixedSignal().Timer2.isActive()) << "no watch before the load";
    }

    // A new program on the same bus, with no settings stored.
    void restart()
    {
        form.reset();
        module.reset();
        ClosePod();
        QSettings("quelb", "quelbqvdvm").clear();
        if (pod)
            pod->clearRequestLog();
        module = std::make_unique<DvmModule>(services);
        form = std::make_unique<DvmForm>(*module);
    }
    std::shared_ptr<podsim::Pod> plug(podsim::DeviceSpec spec = {})
    {
        pod = sim->plug(spec);
        pod->setAnalog(0, podsim::dcVolts(0));
        pod->setAnalog(1, podsim::dcVolts(0));
        return pod;
    }
    // The window's load; the tests then tick the meter and the watch themselves.
    void load()
    {
        form->Load();
        EXPECT_TRUE(form->Timer4.isActive());
        EXPECT_TRUE(form->MixedSignal().Timer2.isActive());
        form->Timer4.stop();
        form->MixedSignal().Timer2.stop();
    }
    static void store(const QString &key, const QString &value)
    {
        QSettings("quelb", "quelbqvdvm").setValue("Startup/" + key, value);
    }
    static QString stored(const QString &key)
    {
        return QSettings("quelb", "quelbqvdvm").value("Startup/" + key).toString();
    }
    // The start blocks of the captures: {7 CH1 / 5 CH2, divisor}.
    std::vector<std::pair<int, int>> captureStarts() const
    {
        std::vector<std::pair<int, int>> starts;
        for (const podsim::LoggedRequest &r : pod->requestLog())
            if (r.endpoint == 0x01 && r.data.size() == 2 && (r.data[0] == 7 || r.data[0] == 5))
                starts.emplace_back(r.data[0], r.data[1]);
        return starts;
    }
    // The texts of the debug log's entries, without their ticks.
    static QStringList logTexts()
    {
        QFile file("log.txt");
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no log>")};
        QStringList texts;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const int gap = line.indexOf("  ");
            if (gap >= 0)
                texts << QString::fromLatin1(line.mid(gap + 2)).chopped(line.endsWith('\r') ? 1 : 0);
        }
        return texts;
    }
    void touchMarker() const
    {
        QFile marker("logit.txt");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }

    std::shared_ptr<podsim::Pod> pod;
};

TEST_F(Dvm, ReadingsOfAnalogSourcesAndTheWindow)
{
    plug();
    load();
    struct Case {
        std::shared_ptr<podsim::AnalogSource> source;
        QString text;
    };
    const Case cases[] = {
        {podsim::dcVolts(volts(128)), " 0.0"},
        {podsim::dcVolts(volts(192)), " 5.0"},
        {podsim::dcVolts(volts(130)), " 0.16"},
        {podsim::dcVolts(volts(0)), " -10.0"},
        {podsim::dcVolts(volts(31)), " -7.58"},
        {podsim::sineVolts(4, 10000, 2.5), " 2.5"},   // a sine reads as its offset
    };
    const size_t n = std::size(cases);
    for (size_t i = 0; i < n; ++i) {
        // Each channel gets its own source, so a swapped channel shows.
        pod->setAnalog(0, cases[i].source);
        pod->setAnalog(1, cases[(i + 1) % n].source);
        module->Timer4Timer();
        EXPECT_EQ(module->Ch1Text, cases[i].text) << i;
        EXPECT_EQ(module->Ch2Text, cases[(i + 1) % n].text) << i;
        EXPECT_FALSE(module->Capturing);
        // The whole reading shows in its box, which ends before "Volts".
        EXPECT_LE(QFontMetrics(form->CH1->font()).horizontalAdvance(module->Ch1Text), form->CH1->width()) << i;
    }
    EXPECT_LE(form->CH1->geometry().right(), form->Label5->geometry().left());
    EXPECT_LE(form->CH2->geometry().right(), form->Label6->geometry().left());
    EXPECT_TRUE(services.messages.isEmpty()) << services.messages.join('\n').toStdString();
    EXPECT_GE(module->DurText.trimmed().toInt(), 0);

    form->show();
    EXPECT_EQ(form->windowTitle(), "Quelb QV Digital Voltmeter");
    EXPECT_EQ(form->DemoOn->text(), "Quelb OK");
    EXPECT_TRUE(form->Frame8->isAncestorOf(form->PodList));
    // The mixed-signal window stays unseen and out of this window's focus chain.
    EXPECT_FALSE(form->MixedSignal().isVisible());
    for (QWidget *w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain())
        EXPECT_TRUE(form->isAncestorOf(w)) << w->objectName().toStdString();
    EXPECT_TRUE(form->grab().save(QUELB_BUILD_DIR "/quelbqvdvm-main-window.png"));
}

TEST_F(Dvm, StoredRateAndSizeGiveWayToTheMetersOwnWithoutASpeedTest)
{
    plug();
    struct Stored {
        const char *rate, *maxRate, *samples;
    };
    // An earlier start at 24 Msps with 4 M samples, and a first start (no
    // rate measured: the speed test would run in the other programs).
    for (const Stored s : {Stored{" 247", " 247", " 4194304"}, Stored{nullptr, nullptr, nullptr}}) {
        SCOPED_TRACE(s.rate ? s.rate : "first start");
        restart();
        if (s.rate) {
            store("Rate", s.rate);
            store("MaxRate", s.maxRate);
            store("NumberOfSamples", s.samples);
        }
        load();
        EXPECT_TRUE(captureStarts().empty()) << "no speed test";
        EXPECT_EQ(module->RateCode, 17);
        EXPECT_EQ(module->NumberOfSamples, 655360);
        EXPECT_EQ(stored("Rate"), " 17");
        EXPECT_EQ(form->MixedSignal().RateList->currentText(), " 1 Msps");
        EXPECT_EQ(form->MixedSignal().SizeList->currentIndex(), -1);
        module->Timer4Timer();
        EXPECT_EQ(captureStarts(), (std::vector<std::pair<int, int>>{{7, 47}, {5, 47}}));
        EXPECT_EQ(GetActualCaptureLength(), 65535);
    }
}

TEST_F(Dvm, ZeroErrorIsCorrectedByTheStoredCalibrationAndABadGainRepaired)
{
    // CH2's front end reads 4 counts high; the EEPROM knows it. CH1's stored
    // gain is out of range.
    podsim::CaptureModel model = podsim::captureModel();
    model.analogZeroVolts = {0.0, 4 * 0.078125};
    podsim::setCaptureModel(model);
    plug();
    const auto bytes = [](float v) {
        const auto b = *quelb::calibration::EncodeCalibrationValue(v);
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    pod->setEepromContents(108, bytes(132));
    pod->setEepromContents(96, bytes(0.125f));
    load();
    module->Timer4Timer();
    EXPECT_EQ(module->Ch1Text, " 0.0");
    EXPECT_EQ(module->Ch2Text, " 0.0");
    const auto eeprom = pod->eepromContents();
    EXPECT_EQ(std::vector<uint8_t>(eeprom.begin() + 96, eeprom.begin() + 100), bytes(0.078125f));
}

TEST_F(Dvm, DemoModeReadsMinusTenWithoutAskingThePod)
{
    podsim::DeviceSpec spec;
    spec.failsToOpen = true;
    plug(spec);
    load();
    EXPECT_TRUE(module->DemoMode);
    EXPECT_EQ(form->DemoOn->text(), "No Quelb");
    pod->clearRequestLog();
    module->Timer4Timer();
    EXPECT_EQ(module->Ch1Text, " -10.0");
    EXPECT_EQ(module->Ch2Text, " -10.0");
    EXPECT_TRUE(pod->requestLog().empty());
}

TEST_F(Dvm, WatchFollowsThePodOutAndBackInWithinOneTick)
{
    touchMarker();
    plug();
    pod->setAnalog(0, podsim::dcVolts(5));
    load();
    ASSERT_EQ(module->StartUps, 1);
    module->Timer4Timer();
    EXPECT_EQ(module->Ch1Text, " 5.0");

    sim->unplug(pod);
    module->Timer2Timer();
    EXPECT_EQ(form->DemoOn->text(), "No Quelb");
    EXPECT_EQ(form->PodList->itemText(0), "Demo");
    module->Timer4Timer();
    EXPECT_EQ(module->Ch1Text, " -10.0");
    EXPECT_EQ(module->Ch2Text, " -10.0");

    sim->plug(pod);
    module->Timer2Timer();
    EXPECT_EQ(module->StartUps, 2) << "the whole start-up again";
    EXPECT_EQ(form->DemoOn->text(), "Quelb OK");
    EXPECT_TRUE(form->Timer4.isActive());
    form->Timer4.stop();
    module->Timer4Timer();
    EXPECT_EQ(module->Ch1Text, " 5.0");
    EXPECT_EQ(module->Ch2Text, " 0.0");
    const QStringList log = logTexts();
    EXPECT_TRUE(log.contains("Timer 2: Number of Pods 0"));
    EXPECT_TRUE(log.contains("Timer 2: Init New Pod"));
}

TEST_F(Dvm, TicksAndWatchDuringAStartUpOrAReadingDoNothing)
{
    plug();
    // A watch tick and a meter tick while the start-up yields.
    QTimer::singleShot(0, form.get(), [this] {
        module->Timer2Timer();
        module->Timer4Timer();
    });
    load();
    EXPECT_EQ(module->StartUps, 1);
    EXPECT_TRUE(captureStarts().empty());

    // Both again while the readings of a slow tick wait for their capture.
    bool nested = false;
    QTimer::singleShot(0, form.get(), [this, &nested] {
        nested = module->Capturing;
        module->Timer4Timer();
        module->Timer2Timer();
    });
    module->Timer4Timer();
    ASSERT_TRUE(nested);
    EXPECT_EQ(captureStarts().size(), 2u);
    EXPECT_EQ(module->StartUps, 1);
    EXPECT_TRUE(services.messages.isEmpty()) << services.messages.join('\n').toStdString();
    EXPECT_EQ(module->Ch2Text, " 0.0");
}

TEST_F(Dvm, UnplugOrAStreamThatStopsDuringAReadingEndsIt)
{
    plug();
    load();
    QTimer::singleShot(0, form.get(), [this] { sim->unplug(pod); });
    module->Timer4Timer();
    EXPECT_FALSE(module->Capturing);
    module->Timer2Timer();
    EXPECT_EQ(form->DemoOn->text(), "No Quelb");
    sim->plug(pod);
    module->Timer2Timer();
    form->Timer4.stop();

    // The pod stops answering the sample reads, aborted ones too; each look
    // at the tick moves it 100 ms on, so the readings are given up quickly.
    services.messages.clear();
    podsim::Fault silent;
    silent.kind = podsim::Fault::Kind::Hold;
    silent.endpoint = 0x86;
    silent.times = -1;
    silent.outlastsAbort = true;
    pod->addFault(silent);
    services.tickStep = 100;
    module->Timer4Timer();
    EXPECT_FALSE(module->Capturing);
    ASSERT_FALSE(services.messages.isEmpty());
    EXPECT_EQ(services.messages, QStringList(services.messages.size(), BreakMessage));
    pod->clearFaults();
    services.tickStep = 0;
    module->Timer4Timer();
    EXPECT_EQ(module->Ch1Text, " 0.0");
}

TEST_F(Dvm, ExitDuringAReadingEndsTheCaptureWaitsAndNeverResumes)
{
    plug();
    load();
    QTimer::singleShot(0, form.get(), [this] { form->ExitMenu->trigger(); });
    const uint32_t before = services.tickMs();
    module->Timer4Timer();
    EXPECT_GE(services.tickMs() - before, 500u);
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_FALSE(module->Capturing);
    EXPECT_TRUE(module->Ch1Text.isEmpty());
    module->Timer4Timer();
    EXPECT_EQ(captureStarts().size(), 1u) << "the reading never resumes";
    EXPECT_FALSE(form->Timer4.isActive());
}

TEST_F(Dvm, DebugLogOnlyWithItsMarkerAndTheHiddenRunIsRefused)
{
    plug();
    load();
    module->Timer4Timer();
    EXPECT_FALSE(QFile::exists("log.txt"));

    touchMarker();
    restart();
    load();
    module->Timer4Timer();
    module->Timer2Timer();
    const QStringList tick = {"Timer 4: ", "StartCaptur16", "CapturStatus"};
    QStringList log = logTexts();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(0, 3), tick);
    EXPECT_TRUE(log.contains("TRunning = False"));
    EXPECT_TRUE(log.contains("Timer 4:  128"));
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"Timer 2:", "Timer 2: Number of Pods 1"}));

    // A capture of the hidden Run button: the meter refuses its readings
    // while it runs; its poll and lock write their own lines.
    auto &run = form->MixedSignal().Mso().Run();
    run.Command1Click();
    ASSERT_TRUE(module->Capturing);
    module->Timer4Timer();
    EXPECT_EQ(services.messages,
              QStringList(2, "Stop the Oscilloscope by pressing the STOP button before calibrating"));
    EXPECT_EQ(module->Ch1Text, " -10.0");
    for (int i = 0; i < 2000 && module->Capturing; ++i)
        module->Timer1Timer();
    EXPECT_FALSE(module->Capturing);
    run.Timer3().start(0);
    quelb::toolkit::waitUntil([&run] { return !run.Timer3().isActive(); }, 5000,
                              [this] { return services.tickMs(); });
    log = logTexts();
    EXPECT_TRUE(log.contains("Timer 1: TRunning = False"));
    EXPECT_TRUE(log.last() == "Timer 3:");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &t) { return t.startsWith("Timer 1:  "); }));
}

TEST_F(Dvm, HelpOpensTheManualAndExportWritesTheLastReading)
{
    plug();
    pod->setAnalog(1, podsim::dcVolts(5));
    load();
    form->HelpMenu->trigger();
    EXPECT_EQ(services.openedDocuments,
              QStringList({QDir(QCoreApplication::applicationDirPath()).filePath("qvmanual.pdf")}));

    // Asked for during a reading, the export waits for the tick's end.
    const QString path = QDir::current().filePath("reading.txt");
    services.fileAnswers = {path};
    QTimer::singleShot(0, form.get(), [this] { form->MenuText->trigger(); });
    module->Timer4Timer();
    ASSERT_EQ(services.fileDialogs.size(), 1u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.contains("Sample Rate: ")) << text.toStdString();
    EXPECT_TRUE(text.trimmed().endsWith(",   5.000")) << text.toStdString();   // CH2, the last reading
}

} // namespace
