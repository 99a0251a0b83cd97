// Setup > "Calibrate" on the simulated pod: the dialogue, the values kept in
// the pod, retries and failures, and what the rest of the window may do while
// a calibration capture runs.
#include "scope_fixture.h"

#include "calibration.h"
#include "podsim/signals.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

using namespace quelb::scope;

namespace {

// Counts the calibration measurements.
class CountingModule : public ScopeModule {
public:
    using ScopeModule::ScopeModule;
    // Counts each call of HoldForCalibrationCapture, which the tests read as one measurement per
    // call.
    int measurements = 0;

protected:
    // Calls through to the inherited hold, so the calibration runs as it would apart from the
    // count.
    std::unique_ptr<CaptureHold> HoldForCalibrationCapture(int16_t channel) override
    {
        ++measurements;
        return ScopeModule::HoldForCalibrationCapture(channel);
    }
};

const QString StopFirst = "Stop the Oscilloscope by pressing the STOP button before calibrating";
const QString Ground = "Connect CH1 and CH2 to GND and press OK";
const QString Source =
    "Connect CH1 and CH2 to a single 9V source.  Then enter the actual Voltage input (via multimeter) here";

class ScopeCalibrate : public Scope {
protected:
    // Calibration is refused while Run is on, so the fixture stops it first; the EEPROM is
    // snapshotted for the unchanged checks, and the input box hook switches both inputs from
    // ground to sourceVolts just before the voltage is asked for.
    void SetUp() override
    {
        Scope::SetUp();
        pod = plug();
        open<CountingModule>();
        counting = static_cast<CountingModule *>(module.get());
        module->Command24Click();   // Stop
        ASSERT_FALSE(module->RunMode);
        services.tickStep = 0;   // no calibration capture is given up for time
        eeprom = pod->eepromContents();
        // The source is connected as its prompt asks.
        services.onInputBox = [this] {
            pod->setAnalog(0, podsim::dcVolts(sourceVolts));
            pod->setAnalog(1, podsim::dcVolts(sourceVolts));
        };
    }
    // Both inputs grounded; answers Yes, then `typed` into the input box.
    void calibrate(const QString &typed)
    {
        pod->setAnalog(0, podsim::dcVolts(0));
        pod->setAnalog(1, podsim::dcVolts(0));
        services.messageAnswers = {quelb::toolkit::MessageAnswer::Yes};
        services.inputAnswers = {typed};
        // The tests check results right after this returns, so the whole dialogue, with its queued
        // answers, runs within the trigger.
        form->Gain->trigger();
    }
    float stored(size_t address) const
    {
        // Reads the pod's current EEPROM, not the snapshot, and decodes the four bytes starting at
        // address.
        const std::vector<uint8_t> e = pod->eepromContents();
        return quelb::calibration::DecodeCalibrationValue({e[address], e[address + 1], e[address + 2], e[address + 3]});
    }
    bool unchanged(size_t address) const
    {
        // Compares the four bytes at address with the snapshot taken in SetUp.
        const std::vector<uint8_t> e = pod->eepromContents();
        return std::equal(e.begin() + address, e.begin() + address + 4, eeprom.begin() + address);
    }
    QString setting() const { return QSettings("quelb", "quelbqvscope").value("Startup/GlobalCalValue").toString(); }

    std::shared_ptr<podsim::Pod> pod;
    CountingModule *counting = nullptr;
    std::vector<uint8_t> eeprom;
    double sourceVolts = 9.2;
};

TEST_F(ScopeCalibrate, BothChannelsAtZeroAndAtTheSourceAreStoredAndUsed)
{
    calibrate("9.2");

    EXPECT_EQ(services.messages, QStringList({"Do you want to calibrate the Oscilloscope?", Ground}));
    EXPECT_EQ(services.messageTitles[0], "Quelb QV Calibration");
    EXPECT_EQ(services.messageButtons[0], quelb::toolkit::MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(services.inputPrompts, QStringList{Source});
    EXPECT_EQ(services.inputTitles, QStringList{QString()});
    EXPECT_EQ(services.inputDefaults, QStringList{"9.2"});
    // Four measurements: the zero and the source on each channel.
    EXPECT_EQ(counting->measurements, 4);

    // 0 V reads 128 and 9.2 V 246 on both channels.
    const float gain = 9.2f / 118;
    // Addresses 104 and 108 hold the zeros, 96 and 100 the gains, as the failure tests below also
    // assume.
    EXPECT_EQ(stored(104), 128.0f);
    EXPECT_EQ(stored(108), 128.0f);
    EXPECT_NEAR(stored(96), gain, 1e-7);
    EXPECT_NEAR(stored(100), gain, 1e-7);
    EXPECT_EQ(module->Calibration.Ch1ZeroCount, 128.0f);
    EXPECT_EQ(module->Calibration.Ch2ZeroCount, 128.0f);
    EXPECT_FLOAT_EQ(module->Calibration.Ch1VoltsPerCount, gain);
    EXPECT_FLOAT_EQ(module->Calibration.Ch2VoltsPerCount, gain);
    EXPECT_EQ(setting(), "9.2");
    ASSERT_EQ(services.playedSounds.size(), 1);
    EXPECT_TRUE(services.playedSounds[0].endsWith("/complete.wav"));

    // The analog edge stays cleared: the next captures wait for nothing.
    EXPECT_EQ(module->TriggerConditions[32], 0);
    EXPECT_FALSE(module->Capturing);
    EXPECT_FALSE(module->Streaming);
}

TEST_F(ScopeCalibrate, AZeroOutOfRangeFailsAfterFiveMeasurementsKeepingWhatWasStored)
{
    podsim::CaptureModel model = podsim::captureModel();
    model.analogZeroVolts = {0.0, 0.8};   // CH2 reads 138 at 0 V
    podsim::setCaptureModel(model);
    calibrate("9.2");
    EXPECT_EQ(services.messages.last(), "CH2 Failed Calibration.");
    // CH1's zero takes one measurement, then CH2's out-of-range zero is tried five times before
    // failing, so the source is never asked for.
    EXPECT_EQ(counting->measurements, 1 + 5);
    EXPECT_TRUE(services.inputPrompts.isEmpty());
    EXPECT_EQ(stored(104), 128.0f) << "CH1's zero stays stored";
    for (size_t address : {108, 96, 100})
        EXPECT_TRUE(unchanged(address)) << address;
    // Memory keeps the defaults until the next start reads the pod.
    EXPECT_EQ(module->Calibration.Ch1ZeroCount, 128.0f);
    EXPECT_EQ(module->Calibration.Ch1VoltsPerCount, 0.078125f);
    EXPECT_TRUE(services.playedSounds.isEmpty());
}

TEST_F(ScopeCalibrate, GainsThatCannotBeKept)
{
    struct Case {
        const char *name;
        QString typed;
        double source;       // volts connected at the prompt
        QString setting;     // "GlobalCalValue" afterwards
    };
    const Case cases[] = {
        {"an empty answer counts as 0 V", "", 9.2, "0"},
        {"no source connected: the reading equals the zero", "9.2", 0.0, "9.2"},
        {"a typed voltage far from the source's", "20", 9.2, "20"},
    };
    // In every case both zeros pass, then CH1's gain is tried five times and fails; the typed text
    // is still saved as GlobalCalValue, an empty one as 0, while the gain bytes stay as they were.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services.messages.clear();
        counting->measurements = 0;
        sourceVolts = c.source;
        calibrate(c.typed);
        EXPECT_EQ(services.messages.last(), "CH1 Failed Calibration.");
        EXPECT_EQ(counting->measurements, 2 + 5);
        EXPECT_EQ(setting(), c.setting);
        EXPECT_TRUE(unchanged(96));
        EXPECT_TRUE(unchanged(100));
    }
    // The last typed voltage is the next dialogue's offered answer.
    calibrate("9.2");
    EXPECT_EQ(services.inputDefaults.last(), "20");
}

TEST_F(ScopeCalibrate, RefusedOrDeclined)
{
    // SetUp stopped Run, so this click turns it back on and the Gain action only shows the stop
    // prompt.
    module->Command24Click();   // Run on
    form->Gain->trigger();
    EXPECT_EQ(services.messages, QStringList{StopFirst});

    module->Command24Click();
    // With Run off but a capture flagged as running, the hidden label's release is refused the
    // same way.
    module->Capturing = true;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(form->Label63, &release);   // the hidden label calibrates too
    EXPECT_EQ(services.messages, QStringList({StopFirst, StopFirst}));
    module->Capturing = false;

    services.messages.clear();
    // A marked zero count shows that a No leaves memory, the EEPROM and the measurement count
    // untouched.
    module->Calibration.Ch1ZeroCount = 130;
    services.messageAnswers = {quelb::toolkit::MessageAnswer::No};
    form->Gain->trigger();
    EXPECT_EQ(services.messages, QStringList{"Do you want to calibrate the Oscilloscope?"});
    EXPECT_EQ(module->Calibration.Ch1ZeroCount, 130.0f);
    EXPECT_EQ(counting->measurements, 0);
    EXPECT_EQ(pod->eepromContents(), eeprom);
}

TEST_F(ScopeCalibrate, RunAndAutoSetupWaitForTheCalibrationCapture)
{
    bool tried = false;
    // The zero-delay timer fires once the Ground box is answered, inside the wait of the first
    // measurement, so Run, a Timer4 tick and Auto Setup are all tried mid-capture; none starts a
    // capture and the size and pod lists stay disabled.
    services.onMessageBox = [&] {
        if (services.messages.last() != Ground)
            return;
        // The first measurement starts after this box; click while it runs.
        QTimer::singleShot(0, form.get(), [&] {
            tried = true;
            ASSERT_TRUE(module->CalibrationCapturing());
            module->Command24Click();   // Run
            form->Timer4.stop();         // its tick is run here, during the capture
            module->Timer4Timer();
            module->Command23Click();   // Auto Setup
            EXPECT_FALSE(module->Capturing);
            EXPECT_FALSE(form->SizeList->isEnabled());
            EXPECT_FALSE(form->PodList->isEnabled());
        });
    };
    calibrate("9.2");
    EXPECT_TRUE(tried);
    EXPECT_EQ(services.playedSounds.size(), 1) << "the calibration went on";
    // Run stays on after the calibration, and the next Timer4 tick starts the capture the
    // calibration held back.
    EXPECT_TRUE(module->RunMode);
    EXPECT_TRUE(form->SizeList->isEnabled());
    module->Timer4Timer();
    EXPECT_TRUE(module->Capturing) << "Run resumes afterwards";
}

TEST_F(ScopeCalibrate, APodThatNeverDeliversFailsEachAttemptInItsTime)
{
    podsim::CaptureModel model = podsim::captureModel();
    // At one byte per second in real-time pacing no capture completes, and a tick step of 100 lets
    // time pass so each of CH1's five zero attempts is given up before the failure.
    model.pacing = podsim::Pacing::RealTime;
    model.hostBytesPerSecond = 1;   // the capture never ends
    podsim::setCaptureModel(model);
    services.tickStep = 100;
    calibrate("9.2");
    EXPECT_EQ(services.messages.last(), "CH1 Failed Calibration.");
    EXPECT_EQ(counting->measurements, 5);
    EXPECT_FALSE(module->CalibrationCapturing());
    EXPECT_EQ(pod->eepromContents(), eeprom);
}

TEST_F(ScopeCalibrate, ExitDuringAMeasurementEndsTheDialogueSilently)
{
    podsim::CaptureModel model = podsim::captureModel();
    model.hostBytesPerSecond = 1;
    podsim::setCaptureModel(model);
    // Exit is triggered once the Ground box is answered, during the first measurement; the module
    // asks once to end and shows no failure message.
    services.onMessageBox = [this] {
        if (services.messages.last() == Ground)
            QTimer::singleShot(0, form.get(), [this] { form->ExitMenu->trigger(); });
    };
    calibrate("9.2");
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_EQ(services.messages.last(), Ground);
    EXPECT_EQ(counting->measurements, 1);
}

TEST_F(ScopeCalibrate, DemoModeDoesNothing)
{
    // In demo mode nothing is asked, no channel average is measured and the EEPROM is left as it
    // was.
    module->DemoMode = true;
    calibrate("9.2");
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(module->MeasureChannelAverage(3), 0.0f);
    EXPECT_EQ(pod->eepromContents(), eeprom);
}

} // namespace
