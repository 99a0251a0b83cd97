// The Calibrate command on the simulated pod: both channels at 0 V and at a
// known voltage, the EEPROM values, refusals and captures that fail.
#include "mso_fixture.h"

#include "analogscale.h"
#include "calibration.h"
#include "colors.h"
#include "numtext.h"
#include "podsim/signals.h"

#include <QAction>
#include <cmath>
#include <functional>

namespace {

class MsoCalibrate : public MsoOnPod {
protected:
    // Front ends that err: CH1 reads 0.93 x volts - 0.2 V, CH2 1.05 x volts + 0.1 V.
    void SetUp() override
    {
        MsoOnPod::SetUp();
        // The gain and zero errors go into the model read back from the simulator, so its other
        // settings stay as the base fixture left them.
        podsim::CaptureModel model = podsim::captureModel();
        model.analogGain = {0.93, 1.05};
        model.analogZeroVolts = {-0.2, 0.1};
        podsim::setCaptureModel(model);
        pod->setAnalog(0, podsim::dcVolts(0));
        pod->setAnalog(1, podsim::dcVolts(0));
        form->Load();
        services.tickStep = 0;   // no capture is given up for time
        // Each "9V" prompt connects that channel to 9 V.
        services.onMessageBox = [this] {
            const QString &last = services.messages.last();
            if (last.startsWith("Connect CH1 to 9V"))
                pod->setAnalog(0, podsim::dcVolts(9));
            if (last.startsWith("Connect CH2 to 9V"))
                pod->setAnalog(1, podsim::dcVolts(9));
        };
    }

    // Decodes the four EEPROM bytes at the address. The tests read CH1 and CH2 volts per count at
    // 96 and 100, and their zero counts at 104 and 108.
    float stored(size_t address) const
    {
        const std::vector<uint8_t> e = pod->eepromContents();
        return quelb::calibration::DecodeCalibrationValue({e[address], e[address + 1], e[address + 2], e[address + 3]});
    }
};

TEST_F(MsoCalibrate, BothChannelsMeasuredStoredAndUsed)
{
    // The expected zeros are the counts the simulator gives for the offsets alone: -0.2 V on CH1
    // and 0.1 V on CH2.
    const float z1 = podsim::analogCount(-0.2), z2 = podsim::analogCount(0.1);
    // At 9 V, CH1 reads 0.93 x 9 - 0.2 = 8.17 V and CH2 reads 1.05 x 9 + 0.1 = 9.55 V.
    const float m1 = podsim::analogCount(0.93 * 9 - 0.2), m2 = podsim::analogCount(1.05 * 9 + 0.1);
    // One answer per channel; the second carries a unit and still counts as 9.
    services.inputAnswers = {"9", "9.0 V"};
    form->Gain->trigger();

    // Volts per count is the entered voltage over the counts between the 9 V reading and the zero.
    const float g1 = 9.0f / (m1 - z1), g2 = 9.0f / (m2 - z2);
    auto text = [](float v) -> QString { return QString::fromStdString(quelb::numtext::strSingle(v)).trimmed(); };
    // Both zeros are taken before either slope, and only CH1's slope message also shows its count.
    EXPECT_EQ(services.messages,
              QStringList({"Connect CH1 to GND and press OK", "CH1 Offset " + text(z1),
                           "Connect CH2 to GND and press OK", "CH2 Offset " + text(z2),
                           "Connect CH1 to 9V source and press OK.", "CH1 Slope " + text(g1) + " Count " + text(m1),
                           "Connect CH2 to 9V source and press OK.", "CH2 Slope " + text(g2)}));
    EXPECT_EQ(services.inputPrompts, QStringList(2, "Enter the actual Voltage input (via multimeter)"));
    // The zeros must match exactly; the slopes must match within 1e-7.
    EXPECT_EQ(stored(104), z1);
    EXPECT_EQ(stored(108), z2);
    EXPECT_NEAR(stored(96), g1, 1e-7);
    EXPECT_NEAR(stored(100), g2, 1e-7);
    // The values in memory change along with the EEPROM.
    EXPECT_EQ(module->Calibration.Ch1ZeroCount, z1);
    EXPECT_EQ(module->Calibration.Ch2VoltsPerCount, g2);
    // Calibrating leaves all 256 trigger conditions at 0.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(module->TriggerConditions[i], 0) << i;
}

TEST_F(MsoCalibrate, AFractionalZeroEndToEndThenFiveVoltsReadFive)
{
    // Both front ends: zero at 127.3 counts, 0.0775 V per count, and noise of
    // two counts either way, so the averages resolve the fraction.
    podsim::CaptureModel model = podsim::captureModel();
    // Scaling each volt by 0.078125 / 0.0775 makes one count of the nominal 0.078125 V step stand
    // for 0.0775 true volts.
    model.analogGain = {0.078125 / 0.0775, 0.078125 / 0.0775};
    // An offset of -0.7 nominal counts puts 0 V at 128 - 0.7 = 127.3 counts.
    model.analogZeroVolts = {-0.7 * 0.078125, -0.7 * 0.078125};
    podsim::setCaptureModel(model);
    // Each call builds its own noise source, so the 0 V and 9 V inputs of the two channels never
    // share one.
    const auto noisy = [](double volts) {
        return podsim::analogFunction(
            [volts, noise = podsim::noiseVolts(2 * 0.0775, 7)](double t) { return volts + noise->volts(t); });
    };
    pod->setAnalog(0, noisy(0));
    pod->setAnalog(1, noisy(0));
    // The hook captures by reference because it calls the local noisy.
    services.onMessageBox = [&] {
        const QString &last = services.messages.last();
        if (last.startsWith("Connect CH1 to 9V"))
            pod->setAnalog(0, noisy(9));
        if (last.startsWith("Connect CH2 to 9V"))
            pod->setAnalog(1, noisy(9));
    };
    services.inputAnswers = {"9", "9"};
    form->Gain->trigger();

    const quelb::calibration::CalibrationValues &c = module->Calibration;
    // A tolerance of 0.02 counts means the zero must keep its fraction rather than round to 127.
    EXPECT_NEAR(c.Ch1ZeroCount, 127.3, 0.02);
    EXPECT_NEAR(c.Ch2ZeroCount, 127.3, 0.02);
    EXPECT_NEAR(c.Ch1VoltsPerCount, 0.0775, 0.0001);
    EXPECT_NEAR(c.Ch2VoltsPerCount, 0.0775, 0.0001);
    // The expected EEPROM image has four bytes each for the CH1 and CH2 volts per count, then for
    // the CH1 and CH2 zero counts, from address 96 to 111.
    std::vector<uint8_t> bytes;
    for (float v : {c.Ch1VoltsPerCount, c.Ch2VoltsPerCount, c.Ch1ZeroCount, c.Ch2ZeroCount}) {
        // The result is dereferenced without a check, so each of these values is expected to
        // encode.
        const auto encoded = *quelb::calibration::EncodeCalibrationValue(v);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    const std::vector<uint8_t> eeprom = pod->eepromContents();
    EXPECT_EQ(std::vector<uint8_t>(eeprom.begin() + 96, eeprom.begin() + 112), bytes);

    // 5 V reads 5.0 V within one count on either channel.
    for (auto [button, channel] : {std::pair{form->Command15, 0}, {form->Command19, 1}}) {
        SCOPED_TRACE(channel);
        pod->setAnalog(channel, podsim::dcVolts(5));
        // Command15 picks CH1 and Command19 picks CH2 before Run.
        button->click();
        form->Mso().Run().Command1Click();
        ASSERT_TRUE(module->Capturing);
        ASSERT_TRUE(pollToEnd());
        // 0.078125 V is one nominal count; sample 1000 and the middle sample are checked.
        for (int32_t i : {1000, module->NumberOfSamples / 2})
            EXPECT_NEAR(quelb::mso::CountToVolts(static_cast<uint8_t>(ScopeData(i))), 5.0, 0.078125);
    }
}

// A cancelled answer zeroes CH1's slope in memory and in the EEPROM. CH2, left at 0 V, reads the
// same count twice, so its slope and its EEPROM bytes 100 to 103 stay as they were.
TEST_F(MsoCalibrate, CancelStoresNoGainAndEqualReadingsKeepTheOldOne)
{
    // CH2 stays at 0 V: its two readings are equal.
    services.onMessageBox = [this] {
        if (services.messages.last().startsWith("Connect CH1 to 9V"))
            pod->setAnalog(0, podsim::dcVolts(9));
    };
    const float before = module->Calibration.Ch2VoltsPerCount;
    const std::vector<uint8_t> eeprom = pod->eepromContents();
    // An empty answer stands for a cancelled box.
    services.inputAnswers = {"", "9"};   // the first box cancelled
    form->Gain->trigger();
    EXPECT_EQ(module->Calibration.Ch1VoltsPerCount, 0.0f);
    EXPECT_EQ(stored(96), 0.0f);
    EXPECT_EQ(module->Calibration.Ch2VoltsPerCount, before);
    const std::vector<uint8_t> after = pod->eepromContents();
    EXPECT_TRUE(std::equal(after.begin() + 100, after.begin() + 104, eeprom.begin() + 100));
}

// While a capture is in progress, calibration is refused with one message. In demo mode the
// command shows nothing and writes nothing, and a channel average reads 0.
TEST_F(MsoCalibrate, RefusedWhileCapturingAndDoesNothingInDemoMode)
{
    module->Capturing = true;
    form->Gain->trigger();
    EXPECT_EQ(services.messages,
              QStringList{"Stop the Oscilloscope by pressing the STOP button before calibrating"});
    // Cleared here, or the demo-mode half would also be refused.
    module->Capturing = false;

    services.messages.clear();
    module->DemoMode = true;
    const std::vector<uint8_t> eeprom = pod->eepromContents();
    form->Gain->trigger();
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(pod->eepromContents(), eeprom);
    EXPECT_EQ(module->MeasureChannelAverage(3), 0.0f);
}

// A Run click made from inside the calibration capture's poll starts nothing. The pod, size, save,
// text and Command18 controls stay disabled for the length of that capture and come back
// afterwards.
TEST_F(MsoCalibrate, RunAndTheFileAndPodControlsHeldDuringTheCalibrationCapture)
{
    bool tried = false, ran = false;
    services.onMessageBox = [&] {
        // tried makes the check run at most once.
        if (tried || !services.messages.last().startsWith("Connect CH1 to GND"))
            return;
        tried = true;
        // The capture starts after this box; try Run from inside its poll.
        QTimer::singleShot(0, form.get(), [this, &ran] {
            ran = true;
            form->Mso().Run().Command1Click();
            EXPECT_FALSE(module->Capturing);
            EXPECT_FALSE(form->PodList->isEnabled());
            EXPECT_FALSE(form->SizeList->isEnabled());
            EXPECT_FALSE(form->SaveAsMenu->isEnabled());
            EXPECT_FALSE(form->MenuText->isEnabled());
            EXPECT_FALSE(form->Command18->isEnabled());
        });
    };
    services.inputAnswers = {"9", "9"};
    form->Gain->trigger();
    // ran shows that the timer fired before Gain returned.
    EXPECT_TRUE(ran);
    EXPECT_FALSE(module->Capturing);
    EXPECT_TRUE(form->PodList->isEnabled());
    EXPECT_TRUE(form->SaveAsMenu->isEnabled());
}

// During the calibration capture, the waveform redraw and the byte measure under the mouse touch
// no sample buffer.
TEST_F(MsoCalibrate, RedrawsAndInstaMeasureReadNoBufferDuringTheCalibrationCapture)
{
    bool checked = false;
    services.onMessageBox = [&] {
        if (checked || !services.messages.last().startsWith("Connect CH1 to GND"))
            return;
        // The capture starts after this box; redraw and measure inside its poll.
        QTimer::singleShot(0, form.get(), [&] {
            checked = true;
            ASSERT_TRUE(module->CalibrationCapturing());
            // DataValid is forced on, so RefreshDisplay would draw if it used the buffer; the
            // analog picture's corners must keep the 0xFF00 background.
            module->DataValid = true;
            module->RefreshDisplay();
            const QImage analog = form->Analog.Wave8->image();
            for (const auto &[x, y] : {std::pair{0, 0}, {analog.width() - 1, analog.height() - 1}})
                EXPECT_EQ(analog.pixelColor(x, y), quelb::toolkit::bgrColor(0xFF00)) << "no samples drawn";
            form->InstaByte->setChecked(true);
            const QImage logic = form->Display.Wave[0]->image();
            // With InstaByte on, a mouse move over logic wave 0 must leave its picture unchanged.
            module->WaveMouseMoveEvent(0, 0, 100, 5);
            EXPECT_EQ(form->Display.Wave[0]->image(), logic) << "no byte measured";
        });
    };
    services.inputAnswers = {"9", "9"};
    form->Gain->trigger();
    EXPECT_TRUE(checked);
}

// A stream of one byte a second, with a tick step of 100, lets the capture run out of time. The
// dialogue ends on the failure message and the EEPROM stays unchanged.
TEST_F(MsoCalibrate, APodThatNeverDeliversEndsTheDialogue)
{
    pod->setAnalog(0, podsim::dcVolts(0));
    podsim::CaptureModel model = podsim::captureModel();
    model.pacing = podsim::Pacing::RealTime;
    model.hostBytesPerSecond = 1;   // the stream breaks or never ends
    podsim::setCaptureModel(model);
    services.tickStep = 100;
    const std::vector<uint8_t> eeprom = pod->eepromContents();
    form->Gain->trigger();
    ASSERT_FALSE(services.messages.isEmpty());
    EXPECT_EQ(services.messages.last(), "Calibration capture failed");
    EXPECT_EQ(pod->eepromContents(), eeprom);
}

// Exit, triggered from inside the first capture's poll, ends the program once and shows no message
// after the first prompt.
TEST_F(MsoCalibrate, ExitDuringTheCalibrationCaptureStopsItSilently)
{
    podsim::CaptureModel model = podsim::captureModel();
    model.hostBytesPerSecond = 1;   // the capture would not end by itself
    podsim::setCaptureModel(model);
    services.onMessageBox = [this] {
        if (services.messages.last().startsWith("Connect CH1 to GND"))
            QTimer::singleShot(0, form.get(), [this] { form->ExitMenu->trigger(); });
    };
    form->Gain->trigger();
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_EQ(services.messages, QStringList{"Connect CH1 to GND and press OK"});
}

// Counts the calibration captures; beforeEach runs before each starts.
class CountingModule : public MsoModule {
public:
    using MsoModule::MsoModule;
    // Counts the calibration captures begun; each is counted before its hook runs.
    int measurements = 0;
    std::function<void()> beforeEach = [] {};

protected:
    // Counts, runs the hook, then holds as the base does, so a model set by the hook applies to
    // the capture that follows.
    std::unique_ptr<CaptureHold> HoldForCalibrationCapture(int16_t channel) override
    {
        ++measurements;
        beforeEach();
        return MsoModule::HoldForCalibrationCapture(channel);
    }
};

class MsoCalibrateAttempts : public MsoCalibrate {
protected:
    // The fixture builds its module through makeModule, so every test here runs on a
    // CountingModule.
    std::unique_ptr<MsoModule> makeModule() override { return std::make_unique<CountingModule>(services); }
    // The cast is valid only because makeModule above made the module.
    CountingModule &counting() { return static_cast<CountingModule &>(*module); }
};

// Capture n breaks while n <= broken. With 4, attempts 1 to 4 fail, the fifth delivers CH1's zero
// and three more take the other readings: 8 in all, ending on CH2's slope. With 5, all five
// attempts at the first reading fail and the dialogue ends.
TEST_F(MsoCalibrateAttempts, ABrokenCaptureIsOneFailedAttemptOfFive)
{
    struct Case { int broken; int measurements; const char *last; };
    const Case cases[] = {{4, 4 + 4, "CH2 Slope "}, {5, 5, "Calibration capture failed"}};
    for (const Case &c : cases) {
        // Both cases share the module, so its count starts over.
        counting().measurements = 0;
        // The first captures' streams break (or never end), the rest deliver.
        counting().beforeEach = [&] {
            const bool breaks = counting().measurements <= c.broken;
            podsim::CaptureModel model = podsim::captureModel();
            // Breaking captures run in real time at one byte a second with a tick step of 100;
            // delivering ones stream as fast as they are read.
            model.pacing = breaks ? podsim::Pacing::RealTime : podsim::Pacing::AsFastAsRead;
            model.hostBytesPerSecond = breaks ? 1 : 0;
            podsim::setCaptureModel(model);
            services.tickStep = breaks ? 100 : 0;
        };
        // Cleared so that last() is this case's final message.
        services.messages.clear();
        services.inputAnswers = {"9", "9"};
        form->Gain->trigger();
        EXPECT_EQ(counting().measurements, c.measurements) << c.broken;
        ASSERT_FALSE(services.messages.isEmpty());
        EXPECT_TRUE(services.messages.last().startsWith(c.last)) << services.messages.last().toStdString();
    }
}

} // namespace
