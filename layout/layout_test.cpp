// Every window of the suite as a person sees it, after the event loop has
// settled: no control cut by the window's edge, no two controls on each
// other, every caption and entry readable, and a size that stays put.
#include "everyprogram.h"
#include "layoutcheck.h"

#include "decoderwindows.h"
#include "dialogs.h"
#include "dvmform.h"
#include "dvmmodule.h"
#include "form1.h"
#include "frequencycounter.h"
#include "frequencygenerator.h"
#include "i2ccontroller.h"
#include "listform.h"
#include "mainform.h"
#include "msoform.h"
#include "msomodule.h"
#include "pulsecounter.h"
#include "pwmcontroller.h"
#include "remotecontroller.h"
#include "scopeform.h"
#include "scopemodule.h"
#include "sgdialogs.h"
#include "sgform.h"
#include "sgmodule.h"
#include "usbwindow.h"
#include "wjmodule.h"

#include <QCoreApplication>
#include <functional>
#include <string>

using quelb::toolkit::LabelScale;
using quelb::toolkit::StackedPair;

namespace {

// Declared ahead so that Case can hold an opener taking the fixture, which is itself parameterized
// on Case.
class EveryWindow;

// One window of the table: how the program gets there, the pairs of
// controls it stacks on purpose and the scales of labels it sets close.
struct Case {
    // Becomes the test's name through the generator at the end of the file, so every name must be
    // unique and made only of letters, digits and underscores.
    std::string name;
    // Drives the program up to the window under test and returns its widget; the test stops at
    // once if this is null.
    std::function<QWidget *(EveryWindow &)> open;
    // Each entry names a control, a second control and the reason they overlap, and LayoutDefects
    // is told not to report that overlap.
    std::vector<StackedPair> stacked;
    // The default of empty lets table rows end after their stacked pairs.
    std::vector<LabelScale> scales = {};
};

// gtest prints the parameter with this, so a failure shows the case's name instead of the struct's
// bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// Each case runs on a fresh fixture, so every window is opened from a new SetUp with nothing left
// over from the case before.
class EveryWindow : public EveryProgram<Case> {
protected:
    void SetUp() override
    {
        // The base prepares the services first, and only then is the tick step set on them.
        EveryProgram::SetUp();
        services.tickStep = 10; // waits pass without real waiting
    }
};

using quelb::instrument::Form1;
using quelb::instrument::WJModule;

// The logic analyzer with its decoder windows, loaded.
Form1 &logicAnalyzer(EveryWindow &t, bool onPod)
{
    // Plugging comes before the program opens, so the program meets the pod at start; the cases
    // named Demo pass false and open with nothing plugged.
    if (onPod)
        t.plug("quelbqvla");
    return t.logicAnalyzer().form;
}

// Opens the analyzer without a pod, presses the acquisition button and runs the capture run's
// timer handler once, so the window shows a capture before it is measured.
Form1 &logicAnalyzerCaptured(EveryWindow &t)
{
    Form1 &form = logicAnalyzer(t, false);
    form.Acquisition.Command1->click();
    form.Parts().Run().Timer1Timer();
    return form;
}

// A decoder window or the sample list: its View menu entry and its windows.
struct SecondaryWindow {
    const char *name;
    // Pointers to Form1 members, applied with .* in opened, so one row serves the analyzer's form
    // and the mixed-signal form that everyWindow also passes as a Form1.
    QAction *Form1::*entry;
    quelb::toolkit::ModelessWindow *Form1::*windows;
    bool alsoMixedSignal; // the mixed-signal program has no PS/2 decoder
};

// Each row gives one case on the captured logic analyzer and, when alsoMixedSignal is set, a
// second case prefixed MixedSignal: SerialDecoder also yields MixedSignalSerialDecoder, while
// Ps2Decoder yields only itself.
const SecondaryWindow secondaryWindows[] = {
    {"SerialDecoder", &Form1::MenuSerial, &Form1::SerialDecode, true},
    {"TwoWireDecoder", &Form1::I2CMenu, &Form1::I2CDecode, true},
    {"SpiDecoder", &Form1::SPIDecode, &Form1::SPI, true},
    {"UsbDecoder", &Form1::USBDecode, &Form1::USB, true},
    {"Ps2Decoder", &Form1::PS2Decode, &Form1::PS2, false},
    {"SampleList", &Form1::ListMenu, &Form1::ListForm, true},
};

// The menu entry is triggered before the member is read, because the action is what brings the
// window up; window() returns its top-level frame, so the whole frame is what gets checked.
QWidget *opened(Form1 &form, const SecondaryWindow &secondary)
{
    (form.*secondary.entry)->trigger();
    return (form.*secondary.windows)->window();
}

using quelb::mso::MsoForm;
using quelb::mso::MsoModule;

MsoForm &mixedSignal(EveryWindow &t, bool onPod)
{
    // Same rule as the analyzer: the pod must be plugged before the program starts.
    if (onPod)
        t.plug("quelbqvmso");
    return t.mixedSignal().form;
}

// Unlike the analyzer, this capture runs on a plugged pod and calls the run's timer handler until
// it no longer reports capturing, so the window shows a finished capture.
MsoForm &mixedSignalCaptured(EveryWindow &t)
{
    MsoForm &form = mixedSignal(t, true);
    auto &run = form.Mso().Run();
    run.Command1Click();
    pollWhile([&run] { return run.Capturing(); }, [&run] { run.Timer1Timer(); });
    return form;
}

using quelb::scope::ScopeForm;
using quelb::scope::ScopeModule;

ScopeForm &oscilloscope(EveryWindow &t, bool onPod, bool captured)
{
    if (onPod)
        t.plug("quelbqvscope");
    const auto scope = t.oscilloscope();
    ScopeModule &module = scope.module;
    // A capture is driven by the module's handlers in this order: Timer4Timer once, Timer1Timer
    // while Capturing holds, then Timer3Timer once.
    if (captured) {
        module.Timer4Timer();
        pollWhile([&module] { return module.Capturing; }, [&module] { module.Timer1Timer(); });
        module.Timer3Timer();
    }
    return scope.form;
}

QWidget *voltmeter(EveryWindow &t, bool onPod)
{
    if (onPod)
        t.plug("quelbqvdvm");
    return &t.voltmeter().form;
}

using quelb::siggen::SGForm;
using quelb::siggen::SGModule;

// Returns the whole Program rather than the form, so the CreateClock and CreatePulse cases can
// reach the module's commands.
Program<SGModule, SGForm> signalGenerator(EveryWindow &t, bool onPod)
{
    if (onPod)
        t.plug("quelbwjsg");
    return t.signalGenerator();
}

// The generator is opened without a pod and Command1 is clicked, and the window is measured in the
// state that click leaves.
QWidget *signalGeneratorGenerating(EveryWindow &t)
{
    SGForm &form = signalGenerator(t, false).form;
    form.Command1->click();
    return &form;
}

using quelb::logger::MainForm;

MainForm &dataLogger(EveryWindow &t, bool onPod)
{
    if (onPod)
        t.plug("quelbqvdl");
    auto &form = t.make<MainForm>(t.scripted());
    // Shown before Load, as the other programs' windows are when they open.
    form.show();
    form.Load();
    // Stopped after Load so no tick of the logger's timer fires during the test's event turns and
    // changes the window while it is measured.
    form.Timer->stop();
    return form;
}

template <typename Tool>
QWidget *tool(EveryWindow &t, bool onPod)
{
    if (onPod)
        t.plug("tool");
    auto &window = t.make<Tool>(t.scripted());
    // Set before Load so Load reads from the build's bin folder.
    window.ProgramFolder = QStringLiteral(QUELB_BUILD_DIR "/bin");
    window.Load();
    return &window;
}

// The scale labels of the mixed-signal and oscilloscope knobs ring each
// knob's round face in the empty corners of its square picture.
std::vector<StackedPair> knobCorners()
{
    std::vector<StackedPair> pairs;
    // Each scale text gives one pair, PictureBox with QLabel "200mV" and so on, which makes twelve
    // pairs shared by every knob window.
    for (const char *scale : {"200mV", "100mV", "500", "200", "100", "50", "20", "10", "5", "2", "1", "ns"})
        pairs.push_back({QStringLiteral("PictureBox"), QStringLiteral("QLabel \"%1\"").arg(QLatin1String(scale)),
                         QStringLiteral("a knob's scale label in a corner of its square picture, off the round face")});
    return pairs;
}

// Each knob's labels, its units' with them, read one by one.
const std::vector<LabelScale> knobScales = {{QStringLiteral("Frame \"Volts/Division\"")},
                                            {QStringLiteral("Frame \"Seconds/Division\"")}};

// Only the mixed-signal and oscilloscope windows carry knobs, so only they pass knobCorners and
// knobScales; every other row has no stacked pairs and no label scales.
const Case mainWindowsAndDialogs[] = {
    {"LogicAnalyzerDemo", [](EveryWindow &t) { return &logicAnalyzer(t, false); }, {}},
    {"LogicAnalyzerOnPod", [](EveryWindow &t) { return &logicAnalyzer(t, true); }, {}},
    {"LogicAnalyzerCaptured", [](EveryWindow &t) { return &logicAnalyzerCaptured(t); }, {}},
    {"MixedSignalDemo", [](EveryWindow &t) -> QWidget * { return &mixedSignal(t, false); },
     knobCorners(), knobScales},
    {"MixedSignalOnPod", [](EveryWindow &t) -> QWidget * { return &mixedSignal(t, true); },
     knobCorners(), knobScales},
    {"MixedSignalCaptured", [](EveryWindow &t) -> QWidget * { return &mixedSignalCaptured(t); },
     knobCorners(), knobScales},
    {"OscilloscopeDemo", [](EveryWindow &t) -> QWidget * { return &oscilloscope(t, false, false); },
     knobCorners(), knobScales},
    {"OscilloscopeOnPod", [](EveryWindow &t) -> QWidget * { return &oscilloscope(t, true, false); },
     knobCorners(), knobScales},
    {"OscilloscopeCaptured", [](EveryWindow &t) -> QWidget * { return &oscilloscope(t, false, true); },
     knobCorners(), knobScales},
    {"VoltmeterDemo", [](EveryWindow &t) { return voltmeter(t, false); }, {}},
    {"VoltmeterOnPod", [](EveryWindow &t) { return voltmeter(t, true); }, {}},
    {"SignalGeneratorDemo", [](EveryWindow &t) -> QWidget * { return &signalGenerator(t, false).form; }, {}},
    {"SignalGeneratorOnPod", [](EveryWindow &t) -> QWidget * { return &signalGenerator(t, true).form; }, {}},
    {"SignalGeneratorGenerating", [](EveryWindow &t) { return signalGeneratorGenerating(t); }, {}},
    {"CreateClock", [](EveryWindow &t) -> QWidget * {
         // The module's command handler is called directly, and the clocks dialog it brings up is
         // the window that gets checked.
         SGModule &m = signalGenerator(t, false).module;
         m.Command26Click();
         return &m.ClocksDialog();
     }, {}},
    {"CreatePulse", [](EveryWindow &t) -> QWidget * {
         SGModule &m = signalGenerator(t, false).module;
         m.Command27Click();
         return &m.PulsesDialog();
     }, {}},
    {"DataLoggerDemo", [](EveryWindow &t) -> QWidget * { return &dataLogger(t, false); }, {}},
    {"DataLoggerOnPod", [](EveryWindow &t) -> QWidget * { return &dataLogger(t, true); }, {}},
    {"LoggingSession", [](EveryWindow &t) -> QWidget * {
         // The dialog takes the logger's main form, already loaded with its timer stopped.
         return &t.make<quelb::logger::StartLogDialog>(dataLogger(t, false));
     }, {}},
    {"PrintLogData", [](EveryWindow &t) -> QWidget * {
         return &t.make<quelb::logger::PrintDialog>(dataLogger(t, false));
     }, {}},
    {"SearchLog", [](EveryWindow &t) -> QWidget * {
         return &t.make<quelb::logger::SearchForm>(dataLogger(t, false));
     }, {}},
    {"RemoteControllerDemo", [](EveryWindow &t) { return tool<quelb::tools::RemoteController>(t, false); }, {}},
    {"RemoteControllerOnPod", [](EveryWindow &t) { return tool<quelb::tools::RemoteController>(t, true); }, {}},
    {"PwmControllerDemo", [](EveryWindow &t) { return tool<quelb::tools::PwmController>(t, false); }, {}},
    {"PwmControllerOnPod", [](EveryWindow &t) { return tool<quelb::tools::PwmController>(t, true); }, {}},
    {"FrequencyCounterDemo", [](EveryWindow &t) { return tool<quelb::tools::FrequencyCounter>(t, false); }, {}},
    {"FrequencyCounterOnPod", [](EveryWindow &t) { return tool<quelb::tools::FrequencyCounter>(t, true); }, {}},
    {"FrequencyGeneratorDemo", [](EveryWindow &t) { return tool<quelb::tools::FrequencyGenerator>(t, false); }, {}},
    {"FrequencyGeneratorOnPod", [](EveryWindow &t) { return tool<quelb::tools::FrequencyGenerator>(t, true); }, {}},
    {"PulseCounterDemo", [](EveryWindow &t) { return tool<quelb::tools::PulseCounter>(t, false); }, {}},
    {"PulseCounterOnPod", [](EveryWindow &t) { return tool<quelb::tools::PulseCounter>(t, true); }, {}},
    {"I2cControllerDemo", [](EveryWindow &t) { return tool<quelb::tools::I2CController>(t, false); }, {}},
    {"I2cControllerOnPod", [](EveryWindow &t) { return tool<quelb::tools::I2CController>(t, true); }, {}},
};

} // namespace

TEST_P(EveryWindow, LooksAsItShould)
{
    QWidget *window = GetParam().open(*this);
    // ASSERT rather than EXPECT, since show() on a null window would crash the run.
    ASSERT_NE(window, nullptr);
    window->show();
    // Twenty turns of the event loop let posted layout and resize events settle before anything is
    // measured.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    // Overlaps named in stacked and scales set close are left out of the report; every defect
    // found is printed one per line.
    const QStringList defects = quelb::toolkit::LayoutDefects(window, GetParam().stacked, GetParam().scales);
    EXPECT_TRUE(defects.isEmpty()) << defects.join(QLatin1Char('\n')).toStdString();
    // The size is checked apart from the layout, so a window can fail either check alone.
    const QStringList sizeDefects = quelb::toolkit::SizeDefects(window, 300);
    EXPECT_TRUE(sizeDefects.isEmpty()) << sizeDefects.join(QLatin1Char('\n')).toStdString();
}

// Every window of the table: the main windows and dialogs, then each
// secondary window of the logic analyzer and of the mixed-signal program
// after a capture.
std::vector<Case> everyWindow()
{
    // The fixed table comes first; the secondary-window cases are appended after it.
    std::vector<Case> cases(std::begin(mainWindowsAndDialogs), std::end(mainWindowsAndDialogs));
    for (const SecondaryWindow &secondary : secondaryWindows) {
        // The lambda keeps a reference to a row of secondaryWindows; that array has static
        // storage, so the reference still holds when gtest runs the case after everyWindow has
        // returned.
        cases.push_back({secondary.name,
                         [&secondary](EveryWindow &t) { return opened(logicAnalyzerCaptured(t), secondary); }, {}});
        if (secondary.alsoMixedSignal)
            cases.push_back({std::string("MixedSignal") + secondary.name,
                             [&secondary](EveryWindow &t) { return opened(mixedSignalCaptured(t), secondary); },
                             {}});
    }
    return cases;
}

// The generator turns each case's name into the test's name, giving names such as
// Windows/EveryWindow.LooksAsItShould/SerialDecoder.
INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, ::testing::ValuesIn(everyWindow()),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });
