// The signal generator's window, headless: start-up, generation in demo
// mode, the drawn display and the capture files.
#include "capturesettings.h"
#include "colors.h"
#include "signalgenerator.h"

#include <quelbpod/quelbpod.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>

using namespace quelb::siggen;
using quelb::toolkit::MessageAnswer;
using quelb::toolkit::paletteColor;
using quelb::toolkit::WindowTest;

// Each case clears the stored settings, then builds a fresh module and window, so Load sees only
// that case's values. Without a pod, Load logs InitFailed and runs in demo mode. A stored rate of
// 87 selects 8 Msps, 5 is not offered and falls back to 2 Msps (code 27), and no rate gives 24
// Msps (code 247). A stored size of 3014656 picks size entry 2, and the screen starts are the Zoom
// All margins: 104857.6 and 301465.6 rounded.
TEST_F(SignalGenerator, StartsFromItsSettings)
{
    // Without a pod: demo mode, all nine rates, no speed test stored.
    const struct { const char *rate, *maxRate, *samples; uint8_t code; const char *selected; int rates;
                   int32_t numberOfSamples; int sizeEntry; int32_t screenStart; } cases[] = {
        {nullptr, nullptr, nullptr, 247, "24 Msps", 9, 1048576, 0, -104858}, // first start in demo mode
        {" 87", " 247", " 3014656", 87, " 8 Msps", 9, 3014656, 2, -301466},  // size entry 2
        {" 5", " 247", nullptr, 27, " 2 Msps", 9, 1048576, 0, -104858},      // no rate: 2 Msps
    };
    for (const auto &c : cases) {
        QSettings("quelb", "quelbwjsg").clear();
        if (c.rate) {
            store("Rate", c.rate);
            store("MaxRate", c.maxRate);
        }
        if (c.samples)
            store("NumberOfSamples", c.samples);
        SGModule fresh(services);
        SGForm window(fresh);
        window.Load();
        EXPECT_TRUE(fresh.DemoMode);
        EXPECT_EQ(fresh.RateCode, c.code) << c.rate;
        EXPECT_EQ(window.RateList->count(), c.rates);
        EXPECT_EQ(window.RateList->currentText(), c.selected) << c.rate;
        EXPECT_EQ(fresh.NumberOfSamples, c.numberOfSamples);
        EXPECT_EQ(window.SizeList->currentIndex(), c.sizeEntry);
        ASSERT_NE(fresh.LogicBuffer, nullptr);
        EXPECT_EQ(fresh.LogicBuffer[0], 0xFF);
        EXPECT_EQ(fresh.LogicBuffer[fresh.NumberOfSamples - 1], 0xFF);
        EXPECT_EQ(fresh.OutputLog, QStringList({"InitFailed", "BufferAllocated"}));
        // Load does not rewrite MaxRate: it reads back as stored, or empty when it was absent.
        EXPECT_EQ(stored("MaxRate"), c.maxRate ? c.maxRate : "");
        // The start-up ends zoomed out on the whole waveform, with the Zoom-and-Scroll tool.
        EXPECT_EQ(fresh.ScreenStart, c.screenStart);
        EXPECT_FALSE(fresh.SelectTool);
        EXPECT_EQ(fresh.GenerateTrigger, 0);
        EXPECT_TRUE(window.CLKRise->isChecked());
    }
}

// One million samples is not a size the library allocates, so LogicBuffer stays null, the failure
// is logged between InitFailed and BufferAllocated, and no message box appears. Generate then
// sends nothing, and the first poll stops it.
TEST_F(SignalGenerator, AStoredSizeTheLibraryCannotMakeStartsInDemoModeWithoutABuffer)
{
    store("NumberOfSamples", " 1000000");
    form->Load();
    EXPECT_EQ(module->LogicBuffer, nullptr);
    EXPECT_EQ(module->OutputLog, QStringList({"InitFailed", "Failed to Allocate Memory", "BufferAllocated"}));
    EXPECT_TRUE(services.messages.isEmpty());
    // Generate sends nothing and ends at the first poll; the display shows no samples.
    form->Command1->click();
    module->Timer1Timer();
    EXPECT_FALSE(module->Generating);
    EXPECT_EQ(form->Status->text(), "Stopped");
}

// Answering Yes to the conversion question rescales the buffer to 24 Msps: the ramp 0, 1, 2
// becomes 0, 0, 1, 1, 2, 2, each sample doubled. Answering No still changes and stores the rate
// but leaves the samples. Rates are stored as text with a leading space.
TEST_F(SignalGenerator, RateListRescalesOnYesAndStoresTheRate)
{
    store("Rate", " 127");
    store("MaxRate", " 247");
    form->Load();
    uint8_t *samples = module->LogicBuffer;
    for (int i = 0; i < module->NumberOfSamples; ++i)
        samples[i] = static_cast<uint8_t>(i);

    services.messageAnswers = {MessageAnswer::Yes};
    chooseRate("24 Msps");
    EXPECT_EQ(services.messages.last().left(60), "Would you like your current waveform converted to maintain s");
    EXPECT_EQ(module->RateCode, 247);
    EXPECT_EQ(stored("Rate"), " 247");
    EXPECT_EQ((std::vector<uint8_t>(samples, samples + 6)), (std::vector<uint8_t>{0, 0, 1, 1, 2, 2}));

    services.messageAnswers = {MessageAnswer::No};
    chooseRate("16 Msps");
    EXPECT_EQ(module->RateCode, 167);
    EXPECT_EQ(stored("Rate"), " 167");
    EXPECT_EQ((std::vector<uint8_t>(samples, samples + 6)), (std::vector<uint8_t>{0, 0, 1, 1, 2, 2}));

    // The same rate again asks nothing.
    const int asked = services.messages.size();
    chooseRate("16 Msps");
    EXPECT_EQ(services.messages.size(), asked);
}

// A new size reallocates 3014656 samples filled with 0xFF, so the edited sample is lost, and Zoom
// All sets the screen start to -301466.
TEST_F(SignalGenerator, SizeListDiscardsTheWaveformAndStoresTheSize)
{
    form->Load();
    module->LogicBuffer[5] = 0;
    chooseSize(2);
    EXPECT_EQ(module->NumberOfSamples, 3014656);
    EXPECT_EQ(stored("NumberOfSamples"), " 3014656");
    EXPECT_EQ(module->LogicBuffer[5], 0xFF);
    EXPECT_EQ(module->ScreenStart, -301466); // Zoom All
}

// In demo mode Generate replaces the waveform at once, shows Stop and starts Timer1. One call to
// Timer1Timer ends the run, restores the button, fills the progress bar to its last pixel in blue
// and marks the data valid.
TEST_F(SignalGenerator, DemoGenerationReplacesTheWaveformAndEndsAfterOnePoll)
{
    form->Load();
    const std::vector<uint8_t> before(module->LogicBuffer, module->LogicBuffer + 4096);
    form->Command1->click();
    EXPECT_EQ(form->Command1->text(), "Stop");
    EXPECT_EQ(form->Status->text(), "Waiting for Trigger");
    EXPECT_TRUE(form->Timer1.isActive());
    EXPECT_NE(std::vector<uint8_t>(module->LogicBuffer, module->LogicBuffer + 4096), before);

    module->Timer1Timer();
    EXPECT_FALSE(module->Generating);
    EXPECT_FALSE(form->Timer1.isActive());
    EXPECT_EQ(form->Command1->text(), "Generate");
    EXPECT_EQ(form->Status->text(), "Stopped");
    EXPECT_EQ(module->StatusTexts, (std::array<QString, 7>{"0", "0", "255", "0", "1048576", "0", "100"}));
    const QImage &bar = form->Progress->image();
    EXPECT_EQ(bar.pixelColor(bar.width() - 1, bar.height() - 1), QColor(0, 0, 255));
    EXPECT_TRUE(module->DataValid);
    EXPECT_TRUE(services.messages.isEmpty());
}

// Clicking TrigSetting[0] steps the start condition: two clicks give 2 with the falling-edge icon,
// and five in all return it to 0 with the don't-care icon. The clock edge is bit 7 of the same
// byte: CLKFall clears it and CLKRise sets it, so 0x02 | 0x80 = 0x82.
TEST_F(SignalGenerator, StartConditionAndClockEdgeMakeTheFlagsByte)
{
    form->Load();
    for (int click = 0; click < 2; ++click)
        form->TrigSetting[0]->click();
    EXPECT_EQ(module->GenerateTrigger, 2);
    EXPECT_EQ(form->TrigSetting[0]->icon().cacheKey(), form->Fall.cacheKey());
    form->CLKFall->click();
    EXPECT_EQ(module->GenerateTrigger, 0x02);
    form->CLKRise->click();
    EXPECT_EQ(module->GenerateTrigger, 0x82);
    for (int click = 0; click < 3; ++click)
        form->TrigSetting[0]->click();
    EXPECT_EQ(module->GenerateTrigger, 0x80);
    EXPECT_EQ(form->TrigSetting[0]->icon().cacheKey(), form->DontCare.cacheKey());
}

// ---- the display ----

TEST_F(SignalGenerator, ZoomAllShowsTheMarginsAsBlocksInEachSignalsColour)
{
    form->Load();
    const int w = traceWidth();
    const int h = form->Display.Wave[0]->height();
    const QColor white = form->palette().color(QPalette::Base);
    // Under Zoom All, the space before sample 0 and after the last sample is filled solid in each
    // trace's colour. Over the samples, which are all high, the top row shows that colour and
    // mid-height shows the white background.
    for (int signal = 0; signal < 8; ++signal) {
        const QColor colour = quelb::toolkit::bgrColor(module->TraceColors[signal]);
        EXPECT_EQ(wavePixel(signal, 5, h / 2), colour) << signal;          // left of sample 0
        EXPECT_EQ(wavePixel(signal, w - 5, h / 2), colour) << signal;      // right of the last sample
        EXPECT_EQ(wavePixel(signal, w / 4, 4), colour) << signal;          // all high
        EXPECT_EQ(wavePixel(signal, w / 4, h / 2), white) << signal;
    }
    // The overview box runs past both ends of the bar.
    const QImage &overview = form->Display.Overview->image();
    // The overview box's colour fills both the right edge and the middle of the bar, because the
    // view is wider than the samples.
    EXPECT_EQ(overview.pixelColor(overview.width() - 1, overview.height() / 2), paletteColor(8));
    EXPECT_EQ(overview.pixelColor(overview.width() / 2, overview.height() / 2), paletteColor(8));
}

TEST_F(SignalGenerator, SelectionBandOnTheSelectedSignalOrOnAll)
{
    form->Load();
    showFourColumnsASample(1000);
    const QColor grey = paletteColor(7), white = form->palette().color(QPalette::Base);
    const int y = 14; // between the levels
    // At four columns a sample from 1000, samples 1002 to 1004 cover columns 8 to 19: (1002 -
    // 1000) * 4 = 8, and (1005 - 1000) * 4 - 1 = 19. Either order of start and end draws the same
    // band, on signal 3 but not signal 2, until HighlightAllChannels puts it on all eight.
    for (const auto &[from, to] : {std::pair{1002, 1004}, std::pair{1004, 1002}}) {
        module->SelectionStart = from;
        module->SelectionEnd = to;
        module->RefreshDisplay();
        EXPECT_EQ(module->ScreenStart, 1000);
        EXPECT_EQ(wavePixel(3, 7, y), white) << from;
        EXPECT_EQ(wavePixel(3, 8, y), grey) << from;
        EXPECT_EQ(wavePixel(3, 19, y), grey) << from;
        EXPECT_EQ(wavePixel(3, 20, y), white) << from;
        EXPECT_EQ(wavePixel(2, 10, y), white) << from;
    }
    module->HighlightAllChannels = true;
    module->RefreshDisplay();
    for (int signal = 0; signal < 8; ++signal)
        EXPECT_EQ(wavePixel(signal, 10, y), grey) << signal;
}

TEST_F(SignalGenerator, ZoomInStepsAndKeepsTheCentreAndScrollingStopsAtTheEnds)
{
    form->Load();
    const int w = traceWidth();
    const int32_t centre = module->CenterSample;
    form->Command3->click();
    EXPECT_EQ(module->PixelsPerSample, 0);
    // The full view spans 1.2 times the sample count across the trace width, and one zoom step
    // halves that, so SamplesPerPixel is floor(1048576 * 1.2 / w / 2), while the centre moves by
    // at most one sample.
    EXPECT_EQ(module->SamplesPerPixel, static_cast<int>(std::floor(1048576 * 1.2 / w / 2)));
    EXPECT_NEAR(module->CenterSample, centre, 1);

    // Past the end: the last sample + 1 in the middle; past the start: sample 0.
    for (const auto &[start, centre] : {std::pair{5000000, 1048576}, std::pair{-5000000, 0}}) {
        module->ScreenStart = start;
        module->RefreshDisplay();
        EXPECT_EQ(module->CenterSample, centre);
    }
    // At 128 columns a sample, zooming in is already at its limit and leaves ScreenStart
    // untouched.
    module->ScaleP = 0;
    module->SubScale = 128;
    module->ScreenStart = 7;
    form->Command3->click(); // at 128 columns per sample: nothing, not even a redraw
    EXPECT_EQ(module->ScreenStart, 7);
}

TEST_F(SignalGenerator, ReadoutsShowTimesOnly)
{
    form->Load();
    quelb::display::DisplaySource source;
    // Readouts are times from the sample distance and the rate. Ten samples at 24 Msps (code 247)
    // give 416.67 ns, negative when O lies before X. At 1 Msps (code 17), 999 samples show in
    // microseconds and 1000 switch to milliseconds.
    const struct { uint8_t rate; int32_t x, o; const char *xToO; } cases[] = {
        {247, 1000, 1010, " 416.67ns"}, {247, 1010, 1000, " -416.67ns"},
        {17, 0, 999, " 999.0us"},       {17, 0, 1000, " 1.0ms"}, {17, 0, 2000, " 2.0ms"},
    };
    for (const auto &c : cases) {
        quelb::display::ViewState view;
        view.CursorX = c.x;
        view.CursorO = c.o;
        source.RateCode = c.rate;
        const auto texts = quelb::display::MakeReadouts(view, source, false);
        EXPECT_EQ(texts.XtoOValue, c.xToO) << c.x << " " << c.o;
    }
    quelb::display::ViewState view;
    view.CursorX = 1000;
    source.RateCode = 247;
    // X alone reads as its sample over the rate: 1000 / 24 MHz = 41.67 us.
    EXPECT_EQ(quelb::display::MakeReadouts(view, source, false).XValue, " 41.67us");
}

TEST_F(SignalGenerator, WindowKeepsItsHeightAndMinimumWidth)
{
    // Resizing keeps the height fixed and the width at least 9090 twips; the traces take the
    // window width less 2835 twips. The saved picture is only written, not compared.
    form->Load();
    form->show();
    const int height = form->height();
    form->resize(300, height + 100);
    EXPECT_EQ(form->width(), quelb::toolkit::twips(9090));
    EXPECT_EQ(form->height(), height);
    form->resize(1200, height);
    EXPECT_EQ(form->Display.Wave[7]->width(), 1200 - quelb::toolkit::twips(2835));
    EXPECT_EQ(form->Display.TimeStamp->y(), quelb::toolkit::twips(480)) << "under the toolbar row";
    EXPECT_TRUE(form->grab().save(QUELB_BUILD_DIR "/quelbqvsg-main-window.png"));
}

// ---- capture files ----

namespace {

// A logic capture file built by hand from its layout.
QByteArray captureFile(uint8_t rate, uint32_t count, uint8_t flags, uint8_t loop, uint32_t podId,
                       const QByteArray &samples)
{
    // The header is 232 bytes, followed by the samples. Fields sit at fixed offsets: text at 0 and
    // a 20-byte field at 20, the rate code at 160, the 32-bit sample count at 161, flags at 165,
    // loop at 166, search levels at 167 and 168, view words from 204, and the pod id at 228.
    QByteArray file(232, '\0');
    file.replace(0, 5, "clock");
    file.replace(20, 20, QByteArray(20, 'n')); // no NUL: the whole field
    file[160] = static_cast<char>(rate);
    // Words are written least significant byte first, whatever the host's byte order.
    auto putWord = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(v >> (8 * i));
    };
    putWord(161, count);
    file[165] = static_cast<char>(flags);
    file[166] = static_cast<char>(loop);
    file[167] = 1;                 // search: signal 0 high
    file[168] = 2;                 // signal 1 low
    putWord(204, 0);
    putWord(208, 5000);            // centre
    putWord(212, 0);
    putWord(216, 8);               // 8 columns per sample
    putWord(220, 4990);            // X
    // 0xFFFFFFF6 is -10 in two's complement.
    putWord(224, 0xFFFFFFF6);      // O at -10
    putWord(228, podId);
    return file + samples;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(SignalGenerator, SavedRightAfterStartUpTheFlagsAreRisingClockAndNoLoop)
{
    form->Load();
    services.fileAnswers = {"start.qdb"};
    form->Command21->click();
    const QByteArray file = read("start.qdb");
    // The file is the header plus every sample. Flags 0x80 is the rising clock edge with no start
    // condition, loop is 0, and demo mode stores pod id 0.
    ASSERT_EQ(file.size(), 232 + 1048576);
    EXPECT_EQ(static_cast<uint8_t>(file[160]), 247);
    EXPECT_EQ(static_cast<uint8_t>(file[165]), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(file[166]), 0);
    EXPECT_EQ(file.mid(228, 4), QByteArray(4, '\0')) << "demo mode: pod id 0";
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(SignalGenerator, OpenRestoresTheWaveformAndItsSettings)
{
    form->Load();
    // A file of the second size entry, a looped start on a falling TRG with the
    // falling CLK edge, at 8 Msps.
    QByteArray samples(2031616, '\x5A');
    samples[0] = 1;
    samples[2031615] = 2;
    write("wave.qdb", captureFile(87, 2031616, 0x02, 1, 0, samples));
    // Demo mode: pod id 0 matches "Demo", whose re-open fails: the samples
    // are read, the rest stays as it was.
    services.fileAnswers = {"wave.qdb"};
    form->Command19->click();
    EXPECT_EQ(form->SizeList->currentIndex(), 1);
    EXPECT_EQ(module->NumberOfSamples, 2031616);
    EXPECT_EQ(module->LogicBuffer[0], 1);
    EXPECT_EQ(module->LogicBuffer[2031615], 2);
    EXPECT_EQ(module->OutputLog.last(), "InitFailed");
    EXPECT_TRUE(module->DemoMode);
    EXPECT_EQ(form->SignalLabel[0]->text(), "Signal 0") << "the open stopped before the labels";
    EXPECT_TRUE(services.messages.isEmpty());
}

// Each bad file must raise "Could Not Read" with its name and leave the buffer, size entry, rate
// and view as they were. The files have a header too short, a zero count, a count far beyond the
// data, no samples, one sample too few, or an unknown rate code; a FIFO and a missing file are
// also tried.
TEST_F(SignalGenerator, OpenRefusesWhatItCannotReadAndChangesNothing)
{
    form->Load();
    module->LogicBuffer[7] = 0x42;
    write("short.qdb", QByteArray(100, '\0'));
    write("empty.qdb", captureFile(87, 0, 0, 0, 0, {}));
    write("huge.qdb", captureFile(87, 0xF0000000, 0, 0, 0, QByteArray(65536, '\0')));
    write("nosamples.qdb", captureFile(87, 2000000, 0, 0, 0, {}));
    write("oneshort.qdb", captureFile(87, 1048576, 0, 0, 0, QByteArray(1048575, '\x33')));
    write("rate.qdb", captureFile(88, 1048576, 0, 0, 0, QByteArray(1048576, '\x33')));
    ASSERT_EQ(::mkfifo("fifo.qdb", 0600), 0); // an ordinary open would wait for a writer
    const int sizeEntry = form->SizeList->currentIndex();
    // Moving the view off its start lets the test catch any reset of ScreenStart by a failed open.
    module->CenterOnClick(1000);
    const int32_t screenStart = module->ScreenStart;
    for (const char *name : {"short.qdb", "empty.qdb", "huge.qdb", "fifo.qdb", "missing.qdb", "nosamples.qdb",
                             "oneshort.qdb", "rate.qdb"}) {
        services.messages.clear();
        services.fileAnswers = {name};
        form->Command19->click();
        EXPECT_EQ(services.messages, QStringList{QString("Could Not Read ") + name}) << name;
        EXPECT_EQ(module->LogicBuffer[7], 0x42) << name;
        EXPECT_EQ(module->NumberOfSamples, 1048576) << name;
        EXPECT_EQ(form->SizeList->currentIndex(), sizeEntry) << name;
        EXPECT_EQ(module->RateCode, 247) << name;
        EXPECT_EQ(module->ScreenStart, screenStart) << name;
    }
    // Cancel: the message with the last file name.
    services.messages.clear();
    // With no file answer, the open counts as cancelled, yet it still reports the last file name.
    form->Command19->click();
    EXPECT_EQ(services.messages, QStringList{"Could Not Read rate.qdb"});
    // Cancelling Save says nothing.
    services.messages.clear();
    form->Command21->click();
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(SignalGenerator, PrintMenuAndToolbarPrintOnePictureWithoutADialog)
{
    form->Load();
    // Each service tick advances 250, and the two jobs must lie at least 1000 ticks apart. Neither
    // job opens a printer dialog, and each one writes a non-empty file.
    services.tickStep = 250;
    form->show();
    form->PrintMenu->trigger();
    form->Command28->click();
    ASSERT_EQ(services.printJobs.size(), 2);
    EXPECT_EQ(services.printerDialogs, 0);
    EXPECT_GE(services.printJobTicks[1] - services.printJobTicks[0], 1000u);
    for (const QString &job : services.printJobs)
        EXPECT_GT(QFileInfo(job).size(), 0) << job.toStdString();
    EXPECT_TRUE(services.messages.isEmpty());

    // A printer that takes nothing: the toolbar's Print says so.
    services.printerRefuses = true;
    form->Command28->click();
    EXPECT_EQ(services.messages, QStringList{"There was a problem printing to your printer."});
}

// Find works before any generation or file has set DataValid. Signal 0 is low everywhere except
// sample 5000. With the pattern set to signal 0 high, Command11 moves the centre back onto the
// match, to within ten samples of it. Repeating Command11, or pressing Command10 to search
// forward, finds nothing more, beeps and leaves the centre where it is.
TEST_F(SignalGenerator, FindSearchesThePatternBeforeAnyGenerationOrFile)
{
    form->Load();
    ASSERT_FALSE(module->DataValid);
    std::fill(module->LogicBuffer, module->LogicBuffer + module->NumberOfSamples, uint8_t{0xFE});
    module->LogicBuffer[5000] = 0xFF;
    form->Trig[0]->click(); // signal 0 high
    ASSERT_GT(module->CenterSample, 5010);
    form->Command11->click();
    EXPECT_GE(module->CenterSample, 5000);
    EXPECT_LE(module->CenterSample, 5010);
    EXPECT_EQ(services.beeps, 0);
    const int32_t found = module->CenterSample;
    form->Command11->click();
    EXPECT_EQ(services.beeps, 1) << "nothing before the one match";
    form->Command10->click();
    EXPECT_EQ(services.beeps, 2) << "nothing after it";
    EXPECT_EQ(module->CenterSample, found);
}
