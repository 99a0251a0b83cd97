// The message boxes of every program, each brought up by what a user does,
// shown with the icon it must carry: the stop icon for a broken stream and
// for the driven-outputs warning, none for every other message.
#include "everyprogram.h"

#include "dialogs.h"
#include "frequencycounter.h"
#include "frequencygenerator.h"
#include "i2ccontroller.h"
#include "mainform.h"
#include "pwmcontroller.h"
#include "remotecontroller.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <functional>

using quelb::toolkit::MessageAnswer;
using quelb::toolkit::MessageIcon;

namespace {

// Declared ahead so that Message can hold an action taking the fixture.
class EveryMessage;

// One message of the table: what brings it up, how its text begins, its icon.
struct Message {
    const char *name;
    std::function<void(EveryMessage &)> action;
    // Matched with startsWith, so a prefix such as "Could Not Read " also matches a message that
    // goes on with a file name.
    QString text;
    // Compared as int with the icon recorded for the same message.
    MessageIcon icon;
};

// gtest prints only the name when a case fails.
void PrintTo(const Message &m, std::ostream *out)
{
    *out << m.name;
}

class EveryMessage : public EveryProgram<Message> {
public:
    // Joins the name onto the test's folder; the file need not exist, and several cases point into
    // a folder that is never made.
    QString path(const QString &name) const { return QDir(directory()).filePath(name); }
    // A file in the test's folder holding `content`.
    QString file(const QString &name, const QByteArray &content) const
    {
        // A failed open is recorded but does not stop the case. QFile closes when it goes out of
        // scope, so the content is on disk before the action reads it.
        QFile written(path(name));
        EXPECT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(content);
        return written.fileName();
    }

    // A computer that takes far less than the pod streams at 24 Msps: a
    // capture runs on for seconds after its stream broke, whatever the load.
    static void slowHost()
    {
        // The slow intake is installed before the case plugs its pod, so the capture that follows
        // runs against it; each break case calls this first.
        podsim::CaptureModel model;
        model.hostBytesPerSecond = 1e4;
        podsim::setCaptureModel(model);
        podsim::setGeneratorRealTime(true);
    }
};

using quelb::instrument::Form1;
using quelb::instrument::WJModule;
using LogicAnalyzer = Program<WJModule, Form1>;

// The serial decoder's Decode over a capture on a pod, with the baud rate
// given and whatever the case changes just before.
void decodeSerial(EveryMessage &t, const QString &baud, const std::function<void(const LogicAnalyzer &)> &before)
{
    // Steps run in this order: plug the pod, open the analyzer, capture until the run stops, open
    // the serial decoder from its menu, type the baud rate, run the hook, press Decode.
    t.plug("quelbqvla");
    const LogicAnalyzer la = t.logicAnalyzer();
    quelb::capturerun::CaptureRun &run = la.form.Parts().Run();
    la.form.Acquisition.Command1->click();
    pollWhile([&] { return run.Capturing(); }, [&] { run.Timer1Timer(); });
    la.form.MenuSerial->trigger();
    auto *window = qobject_cast<quelb::decoders::SerialDecode *>(la.form.SerialDecode->window());
    window->BaudRate->setText(baud);
    // The hook runs after the baud rate is typed and just before Decode, so it can change what
    // Decode checks, such as an unknown RateCode of 99 or a capture started again.
    before(la);
    window->Command1->click();
}

// The whole calibration dialogue on a pod, 9 V typed for each channel.
void calibrateMixedSignal(EveryMessage &t)
{
    t.plug("quelbqvmso");
    // Two answers are queued before Gain is triggered, one for each channel's source prompt, so
    // the whole dialogue runs through without stopping.
    t.scripted().inputAnswers = {"9", "9"};
    t.mixedSignal().form.Gain->trigger();
}

// The oscilloscope on a pod runs from its start; stopped, the user has
// pressed Stop.
quelb::scope::ScopeForm &oscilloscope(EveryMessage &t, bool stopped)
{
    t.plug("quelbqvscope");
    const auto scope = t.oscilloscope();
    if (stopped)
        scope.module.Command24Click();
    return scope.form;
}

// Unlike the layout test, the window is not shown; Load runs and the timer is stopped so no tick
// fires during the case.
quelb::logger::MainForm &dataLogger(EveryMessage &t)
{
    auto &form = t.make<quelb::logger::MainForm>(t.scripted());
    form.Load();
    form.Timer->stop();
    return form;
}

// No pod is plugged and no ProgramFolder is set; any case that needs either sets it itself.
template <typename Tool>
Tool &tool(EveryMessage &t)
{
    auto &window = t.make<Tool>(t.scripted());
    window.Load();
    return window;
}

// The same text is expected from the analyzer, mixed-signal and voltmeter break cases.
const QString BreakInCapture = QStringLiteral("There was a break in the sampled data.");

const Message messages[] = {
    // The logic analyzer and its decoders.
    {"LogicAnalyzerBreak", [](EveryMessage &t) {
         // The slow host comes first, then the pod, so the capture that the button starts is
         // broken while it runs.
         t.slowHost();
         t.plug("quelbqvla", " 247");
         Form1 &form = t.logicAnalyzer().form;
         form.Acquisition.Command1->click();
         pollWhile([&] { return form.Parts().Run().Capturing(); }, [&] { form.Parts().Run().Timer1Timer(); });
     }, BreakInCapture, MessageIcon::Critical},
    {"LogicAnalyzerOpenCancelled", [](EveryMessage &t) { t.logicAnalyzer().form.OpenMenu->trigger(); },
     "Could Not Read ", MessageIcon::None},
    {"LogicAnalyzerSaveFails", [](EveryMessage &t) {
         // The folder in this path is never created, so writing the file has to fail.
         t.scripted().fileAnswers = {t.path("no such folder/run.qdb")};
         t.logicAnalyzer().form.SaveAsMenu->trigger();
     }, "Could Not Write ", MessageIcon::None},
    {"PrintingFails", [](EveryMessage &t) {
         // With no printer and a tick step of 250, Command17's print attempt ends in the print
         // failure message.
         t.scripted().hasPrinter = false;
         t.scripted().tickStep = 250;
         t.logicAnalyzer().form.Command17->click();
     }, "There was a problem printing to your printer.", MessageIcon::None},
    {"DecoderBaudRate", [](EveryMessage &t) { decodeSerial(t, "fast", [](const LogicAnalyzer &) {}); },
     "The baud rate must be a positive number.", MessageIcon::None},
    {"DecoderRateUnknown", [](EveryMessage &t) {
         // A RateCode of 99 is set just before Decode, so the capture's rate cannot be looked up.
         decodeSerial(t, "9600", [](const LogicAnalyzer &la) { la.module.RateCode = 99; });
     }, "The capture's sample rate is unknown; it cannot be decoded.", MessageIcon::None},
    {"DecoderWhileCapturing", [](EveryMessage &t) {
         // A second click on the acquisition button starts a capture, so Decode meets a running
         // operation.
         decodeSerial(t, "9600", [](const LogicAnalyzer &la) { la.form.Acquisition.Command1->click(); });
     }, "Another operation is running. Decode when it has ended.", MessageIcon::None},
    {"DecoderOutputCannotBeCreated", [](EveryMessage &t) {
         // A folder already holds the name temp.fil in the test's folder, so no file can be
         // created there under that name.
         QDir(t.path({})).mkdir(QStringLiteral("temp.fil"));
         decodeSerial(t, "9600", [](const LogicAnalyzer &) {});
     }, "Could not create the output file ", MessageIcon::None},

    // The mixed-signal program.
    {"MixedSignalBreak", [](EveryMessage &t) {
         t.slowHost();
         t.plug("quelbqvmso", " 247");
         // The run is reached through the mixed-signal form, then polled to its end as in the
         // analyzer case.
         quelb::capturerun::CaptureRun &run = t.mixedSignal().form.Mso().Run();
         run.Command1Click();
         pollWhile([&] { return run.Capturing(); }, [&] { run.Timer1Timer(); });
     }, BreakInCapture, MessageIcon::Critical},
    {"MixedSignalCalibrateWhileCapturing", [](EveryMessage &t) {
         t.plug("quelbqvmso");
         quelb::mso::MsoForm &form = t.mixedSignal().form;
         // The capture is started and left running, so Gain meets a running scope.
         form.Mso().Run().Command1Click();
         form.Gain->trigger();
     }, "Stop the Oscilloscope by pressing the STOP button before calibrating", MessageIcon::None},
    {"MixedSignalCalibrateGround", calibrateMixedSignal, "Connect CH1 to GND and press OK", MessageIcon::None},
    {"MixedSignalCalibrateOffset", calibrateMixedSignal, "CH1 Offset ", MessageIcon::None},
    {"MixedSignalCalibrateSource", calibrateMixedSignal, "Connect CH1 to 9V source and press OK.", MessageIcon::None},
    {"MixedSignalCalibrateSlope", calibrateMixedSignal, "CH1 Slope ", MessageIcon::None},

    // The oscilloscope.
    {"OscilloscopeCalibrateQuestion", [](EveryMessage &t) { oscilloscope(t, true).Gain->trigger(); },
     "Do you want to calibrate the Oscilloscope?", MessageIcon::None},
    {"OscilloscopeCalibrateGround", [](EveryMessage &t) {
         // Answering Yes to the first question carries the dialogue on to the ground prompt.
         t.scripted().messageAnswers = {MessageAnswer::Yes};
         oscilloscope(t, true).Gain->trigger();
     }, "Connect CH1 and CH2 to GND and press OK", MessageIcon::None},
    {"OscilloscopeSpeedTestWhileRunning", [](EveryMessage &t) { oscilloscope(t, false).RateTestMenu->trigger(); },
     "Stop the Oscilloscope by pressing the STOP button before running the Speed Test", MessageIcon::None},
    {"OscilloscopeSpeedTestQuestion", [](EveryMessage &t) { oscilloscope(t, true).RateTestMenu->trigger(); },
     "Do you want to run the Speed Test?", MessageIcon::None},

    // The voltmeter.
    {"VoltmeterBreak", [](EveryMessage &t) {
         t.slowHost();
         t.plug("quelbqvdvm");
         // Opening the voltmeter on the slow host is enough; no button is pressed before the break
         // is expected.
         t.voltmeter();
     }, BreakInCapture, MessageIcon::Critical},

    // The signal generator.
    {"SignalGeneratorBreak", [](EveryMessage &t) {
         t.slowHost();
         t.plug("quelbwjsg", " 247");
         const auto sg = t.signalGenerator();
         // Loop is checked before generating starts, and the module's timer handler is called
         // until Generating turns false.
         sg.form.TLoop->setCheckState(Qt::Checked);
         sg.form.Command1->click();
         pollWhile([&] { return sg.module.Generating; }, [&] { sg.module.Timer1Timer(); });
     }, "There was a break in the waveform.", MessageIcon::Critical},
    {"SignalGeneratorRateQuestion", [](EveryMessage &t) {
         quelb::siggen::SGForm &form = t.signalGenerator().form;
         // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the
         // signal is emitted by hand for the last rate.
         form.RateList->setCurrentIndex(form.RateList->count() - 1);
         emit form.RateList->activated(form.RateList->count() - 1);
     }, "Would you like your current waveform converted", MessageIcon::None},
    {"SignalGeneratorNewTooLarge", [](EveryMessage &t) {
         // The sample count is written to the program's settings before Command15Click, so New
         // reads the oversized value.
         QSettings(QStringLiteral("quelb"), QStringLiteral("quelbwjsg"))
             .setValue(QStringLiteral("Startup/NumberOfSamples"), QStringLiteral(" 1000000"));
         t.signalGenerator().module.Command15Click();
     }, "Can not allocate a buffer that big", MessageIcon::None},
    {"SignalGeneratorOpenCancelled", [](EveryMessage &t) { t.signalGenerator().form.OpenMenu->trigger(); },
     "Could Not Read ", MessageIcon::None},

    // The data logger.
    {"DataLoggerSampleInterval", [](EveryMessage &t) {
         // Setting the text fires textChanged, and the dialog's IntervalChanged warns because 0.1
         // is below 0.25.
         t.make<quelb::logger::StartLogDialog>(dataLogger(t)).SampleIntervalBox->setText(QStringLiteral("0.1"));
     }, "The Sample Interval must be between 0.25 and 300.0 seconds", MessageIcon::None},
    {"DataLoggerSearchNotFound", [](EveryMessage &t) {
         // The search runs with the dialog's defaults: every bit Don't Care, starting from the
         // current sample.
         t.make<quelb::logger::SearchForm>(dataLogger(t)).OKButton->click();
     }, "Search Pattern Not Found!", MessageIcon::None},
    {"DataLoggerCannotCreate", [](EveryMessage &t) {
         t.scripted().fileAnswers = {t.path("missing/x.log")};
         // StartLogging asks for a file and gets a path in a folder that does not exist.
         dataLogger(t).StartLogging->trigger();
     }, "Could Not Create ", MessageIcon::None},
    {"DataLoggerNotALog", [](EveryMessage &t) {
         // The file holds a single quoted line unlike a log's first line, so Open refuses it.
         t.scripted().fileAnswers = {t.file("other.log", "\"Other\"\r\n")};
         dataLogger(t).Open->trigger();
     }, "The Log file ", MessageIcon::None},

    // The bench tools.
    {"RemoteControllerWarning", [](EveryMessage &t) {
         // The warning is the one message in these cases shown through MainWithWarning, and it
         // carries the stop icon.
         quelb::tools::MainWithWarning(t.scripted(), t.make<quelb::tools::RemoteController>(t.scripted()),
                                       QStringLiteral("Quelb QV Remote Controller"),
                                       QStringLiteral("Quelb Remote Controller"));
     }, "WARNING:  The Quelb QV Remote Controller", MessageIcon::Critical},
    {"PwmControllerWarning", [](EveryMessage &t) {
         quelb::tools::MainWithWarning(t.scripted(), t.make<quelb::tools::PwmController>(t.scripted()),
                                       QStringLiteral("Quelb PWM Controller"), QStringLiteral("Quelb PWM Controller"));
     }, "WARNING:  The Quelb PWM Controller", MessageIcon::Critical},
    {"RemoteControllerNotAControlFile", [](EveryMessage &t) {
         // A file whose first line does not mark it as a control file is rejected with a message
         // naming it.
         t.scripted().fileAnswers = {t.file("other.qyc", "\"Other\"\r\n")};
         tool<quelb::tools::RemoteController>(t).Open->trigger();
     }, "The file ", MessageIcon::None},
    {"RemoteControllerCannotRead", [](EveryMessage &t) {
         t.scripted().fileAnswers = {t.path("missing.qyc")};
         tool<quelb::tools::RemoteController>(t).Open->trigger();
     }, "Could Not Read From ", MessageIcon::None},
    {"RemoteControllerCannotCreate", [](EveryMessage &t) {
         t.scripted().fileAnswers = {t.path("missing/x.qyc")};
         tool<quelb::tools::RemoteController>(t).Save->trigger();
     }, "Could Not Create ", MessageIcon::None},
    {"FrequencyCounterCannotCreate", [](EveryMessage &t) {
         // The counter is started through FrequencyCounterMain instead of Load, and its Timer1 is
         // stopped before Start is pressed, so only Start's file prompt follows.
         auto &window = t.make<quelb::tools::FrequencyCounter>(t.scripted());
         quelb::tools::FrequencyCounterMain(window);
         window.Timer1->stop();
         t.scripted().fileAnswers = {t.path("missing/log.txt")};
         window.StartButton->click();
     }, "Could Not Create ", MessageIcon::None},
    {"FrequencyGeneratorCannotLoad", [](EveryMessage &t) {
         t.plug("tool");
         auto &window = tool<quelb::tools::FrequencyGenerator>(t);
         // The program folder is the test's folder, which holds none of the files the generator
         // loads, so choosing index 1 fails to load.
         window.ProgramFolder = t.path({});
         window.Combo1->setCurrentIndex(1);
         emit window.Combo1->activated(1);
     }, "Could Not Load ", MessageIcon::None},
    {"I2cControllerNotAScript", [](EveryMessage &t) {
         t.scripted().fileAnswers = {t.file("other.txt", "\"Other\"\r\n")};
         tool<quelb::tools::I2CController>(t).MenuOpen->trigger();
     }, "This file is not a Quelb YR I2C script file", MessageIcon::None},
    {"I2cControllerCannotCreate", [](EveryMessage &t) {
         // The output path points into a missing folder, so Command1 cannot create it.
         auto &window = tool<quelb::tools::I2CController>(t);
         window.OutFile->setText(t.path("missing/out.txt"));
         window.Command1->click();
     }, "Could Not Create ", MessageIcon::None},
};

} // namespace

TEST_P(EveryMessage, ShowsItsIcon)
{
    // Messages pile up in services.messages, so the case passes as long as one of them begins with
    // the expected text.
    GetParam().action(*this);
    const QStringList &shown = services.messages;
    const QString &begins = GetParam().text;
    const auto at =
        std::find_if(shown.begin(), shown.end(), [&](const QString &text) { return text.startsWith(begins); });
    // On a miss the assertion lists every message that was shown.
    ASSERT_NE(at, shown.end()) << "shown: " << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(static_cast<int>(services.messageIcons[static_cast<size_t>(at - shown.begin())]),
              static_cast<int>(GetParam().icon));
}

// Each test is named after its row, for example Programs/EveryMessage.ShowsItsIcon/VoltmeterBreak.
INSTANTIATE_TEST_SUITE_P(Programs, EveryMessage, ::testing::ValuesIn(messages),
                         [](const ::testing::TestParamInfo<Message> &info) { return std::string(info.param.name); });
