// The redraw on real picture boxes: drawn pixels at chosen columns.
#include "colors.h"
#include "waveformdisplay.h"
#include "windowsize.h"
#include "windowtest.h"

#include "quelbpod/quelbpod.h"

#include <QWidget>

using namespace quelb::display;
using quelb::toolkit::bgrColor;
using quelb::toolkit::paletteColor;

namespace {

// Colours in blue-green-red order, one per signal index, converted with bgrColor where compared.
const std::array<uint32_t, 10> kTraceColors = {0x0, 0x4080, 0xC0, 0x80FF, 0xC0C0, 0x8000, 0xFF0000, 0xC000C0,
                                               0xFFFFFF, 0};

class Display : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(861, 451);
        frame = new QWidget(window.get());
        frame->setGeometry(184, 224, 305, 137);
        display = std::make_unique<WaveformDisplay>(BuildDisplayPictures(window.get(), frame));
        // The buffer comes from the library's allocator and is returned with DeleteBuffer in
        // TearDown.
        buffer = MakeBuffer(kSamples);
        ASSERT_NE(buffer, nullptr);
        source.LogicBuffer = buffer;
        source.NumberOfSamples = kSamples;
        source.RateCode = 17;
        source.TraceColors = kTraceColors;
    }
    void TearDown() override
    {
        DeleteBuffer(buffer);
        WindowTest::TearDown();
    }

    // Reads the drawn image of one signal's trace, not the screen.
    QColor pixel(int signal, int x, int y) const { return display->Pictures().Wave[signal]->image().pixelColor(x, y); }
    QColor background() const { return window->palette().color(QPalette::Window); }
    // The same row the trace renderer uses for low runs.
    int bottom() const { return display->Pictures().Wave[0]->height() - 4; }

    static constexpr uint32_t kSamples = 65536;
    std::unique_ptr<QWidget> window;
    QWidget *frame = nullptr;
    std::unique_ptr<WaveformDisplay> display;
    uint8_t *buffer = nullptr;
    DisplaySource source;
    ViewState view;
};

} // namespace

TEST_F(Display, TracesAreDrawnFromTheRuns)
{
    // Signal 2 high for samples 0..999, then low; signal 3 toggles every
    // sample from 2000 on.
    for (uint32_t k = 0; k < kSamples; ++k)
        buffer[k] = (k < 1000 ? 0x04 : 0x00) | (k >= 2000 && (k & 1) ? 0x08 : 0x00);
    view.ScaleP = 4;     // 4 samples per column: column 250 holds the fall
    view.ScreenStart = 0;
    display->RefreshDisplay(view, source);
    ASSERT_EQ(display->TraceWidth(), 681);

    const QColor red = bgrColor(kTraceColors[2]);
    EXPECT_EQ(pixel(2, 100, 4), red);             // high run on row 4
    EXPECT_EQ(pixel(2, 100, bottom()), background());
    EXPECT_EQ(pixel(2, 400, bottom()), red);      // low run on row H - 4
    EXPECT_EQ(pixel(2, 400, 4), background());
    // The pen starts at row 10 and the first run is high at row 4, so the joining stroke crosses
    // row 7.
    EXPECT_EQ(pixel(2, 0, 7), red);               // the stroke from (0, 10) up to the first run

    const QColor orange = bgrColor(kTraceColors[3]);
    EXPECT_EQ(pixel(3, 200, 12), background());   // low before sample 2000 (column 500)
    // Each column holds both levels of signal 3, so it is drawn as a block of changing level.
    EXPECT_EQ(pixel(3, 600, 12), orange);         // changing in every column: a filled block
    EXPECT_EQ(pixel(3, 600, bottom() - 1), orange);
    // The centre sample is 681 columns × 4 samples / 2 = 1362.
    EXPECT_EQ(view.CenterSample, 1362);
}

TEST_F(Display, MarkersOnlyStrictlyInsideTheTraces)
{
    struct Case {
        int32_t samplesPerPixel, pixelsPerSample, screenStart, sample;
        bool drawn;
        int column;
    } cases[] = {
        {0, 4, 100, 110, true, 40},    // zoomed in: 4 columns per sample
        {1, 0, 1000, 1001, true, 1},   // column 1 is drawn
        {1, 0, 1000, 1000, false, 0},  // column 0 is not
        {1, 0, 1000, 1681, false, 680},// column W is not (checked at W - 1)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample);
        view.ScaleP = c.samplesPerPixel;
        view.SubScale = c.pixelsPerSample;
        view.ScreenStart = c.screenStart;
        view.CursorX = c.sample;
        // The other markers sit far outside every case's view, so only the X cursor can colour
        // these columns.
        view.CursorO = view.TriggerSample = 30000;
        display->RefreshDisplay(view, source);
        for (int signal : {0, 7}) {
            EXPECT_EQ(pixel(signal, c.column, 12) == paletteColor(9), c.drawn);
            if (c.drawn) {
                // The 3-pixel dark line reaches one column right of the 1-pixel light line drawn
                // over it.
                EXPECT_EQ(pixel(signal, c.column + 1, 12), paletteColor(1)); // the dark border
            }
        }
    }
}

TEST_F(Display, XCursorLiesOverTheTriggerAndTheOCursor)
{
    view.ScaleP = 1;
    view.ScreenStart = 0;
    // All three markers at one column: the X colour shows, so X is drawn last.
    view.TriggerSample = view.CursorO = view.CursorX = 300;
    display->RefreshDisplay(view, source);
    EXPECT_EQ(pixel(4, 300, 12), paletteColor(9));
    view.CursorX = 310;
    display->RefreshDisplay(view, source);
    // With X moved away, column 300 shows the O cursor's colour over the trigger's.
    EXPECT_EQ(pixel(4, 300, 12), paletteColor(10));   // O drawn after T
    EXPECT_EQ(pixel(4, 310, 12), paletteColor(9));
}

TEST_F(Display, ReadoutTexts)
{
    for (uint32_t k = 0; k < kSamples; ++k)
        buffer[k] = static_cast<uint8_t>(k);
    // Each byte equals its index modulo 256: sample 1000 reads 0xE8, 1024 reads 0 and 1048 reads
    // 0x18.
    source.RateCode = 247;
    view.TriggerSample = 1000;
    view.CursorX = 1024;
    view.CursorO = 1000 + 48;
    // Times count from the X cursor here: T is 24 samples before it (-1.0us) and O 24 after
    // (1.0us).
    view.TimeReference = 1;
    ReadoutTexts texts = MakeReadouts(view, source);
    EXPECT_EQ(texts.TValue, " -1.0us HexValue:E8");
    EXPECT_EQ(texts.XValue, " 0.0ns HexValue:0");
    EXPECT_EQ(texts.OValue, " 1.0us HexValue:18");
    EXPECT_EQ(texts.XtoOValue, " 1.0us");

    // A cursor before sample 0 reads the last sample, 65535, whose byte is 0xFF.
    view.CursorX = -5;  // beyond the data: the last sample
    EXPECT_TRUE(MakeReadouts(view, source).XValue.endsWith("HexValue:FF"));

    // With the external clock, times give way to sample counts and the ruler has no labels.
    source.InternalClock = false;
    view.CursorX = 1024;
    texts = MakeReadouts(view, source);
    EXPECT_EQ(texts.TValue, " HexValue:E8");
    EXPECT_EQ(texts.XtoOValue, " 24 samples");
    EXPECT_TRUE(RulerLabels(view, source, 681).empty());

    source.InternalClock = true;
    source.RateCode = 17;
    view.TimeReference = 0;
    view.ScreenStart = 0;
    // 500 columns over ten divisions is 50 columns, × 10 samples = 500 samples per division; with
    // the trigger at 1000, label 0 is sample 500 and label 4 is sample 2500.
    view.SamplesPerPixel = 10;
    const std::vector<QString> labels = RulerLabels(view, source, 500);
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(labels[0], "-500.0us");    // sample 500, trigger at 1000
    EXPECT_EQ(labels[4], "1.5ms");
}

TEST_F(Display, NoSampleIsReadWhileACaptureRuns)
{
    for (uint32_t k = 0; k < kSamples; ++k)
        buffer[k] = 0xFF;
    // All samples are 0xFF, yet nothing is drawn and no hex is shown, because the buffer is not
    // read during a capture.
    source.Capturing = true;
    view.ScreenStart = 0;
    display->RefreshDisplay(view, source);
    EXPECT_EQ(pixel(0, 100, 4), background());
    EXPECT_EQ(pixel(0, 100, bottom()), background());
    EXPECT_FALSE(MakeReadouts(view, source).XValue.contains("HexValue"));
}

TEST_F(Display, OverviewShowsTheVisibleStretchAndTheMarkers)
{
    // The view starts halfway in and covers a quarter, so the grey box runs from w/2 to about
    // 3w/4.
    view.ScaleP = 24;            // 681 x 24 = 16344 samples, a quarter of the buffer
    view.ScreenStart = 32768;
    view.TriggerSample = 16384;  // a quarter in
    view.CursorX = 0;
    view.CursorO = 60000;
    display->RefreshDisplay(view, source);
    const QImage &bar = display->Pictures().Overview->image();
    const int w = display->Pictures().Overview->width();
    const int y = bar.height() - 2;
    EXPECT_EQ(bar.pixelColor(w / 2 + w / 8, y), paletteColor(8));
    EXPECT_EQ(bar.pixelColor(w / 2 - 3, y), background());
    // 16384 of 65536 samples puts the trigger line at w/4.
    EXPECT_EQ(bar.pixelColor(w / 4, y), paletteColor(4));

    // With an empty buffer no line lies at w/4.
    source.NumberOfSamples = 0;  // only the caption, and the marks at the left edge
    display->RefreshDisplay(view, source);
    EXPECT_EQ(bar.pixelColor(w / 4, y), background());
}

TEST(WindowSize, Rules)
{
    // The expectations cover four outcomes: Restore with the width kept, Nothing, Widen of 8000 to
    // 9090, and Layout once at 9090.
    EXPECT_EQ(ResizeRule(12000, true, false).action, SizeRule::Restore);
    EXPECT_EQ(ResizeRule(12000, true, false).width, 12000);
    EXPECT_EQ(ResizeRule(8000, false, true).action, SizeRule::Nothing);
    const SizeRule narrow = ResizeRule(8000, false, false);
    EXPECT_EQ(narrow.action, SizeRule::Widen);
    EXPECT_EQ(narrow.width, 9090);
    EXPECT_EQ(ResizeRule(9090, false, false).action, SizeRule::Layout);
}

TEST_F(Display, ResizeLaysOutTheTraces)
{
    window->resize(1000, 300);
    int redraws = 0;
    // The height goes back to 451 and the traces take the width minus 189, with one redraw.
    ApplyResizeRule(window.get(), 451, display->Pictures(), [&] { ++redraws; });
    EXPECT_EQ(window->height(), 451);
    EXPECT_EQ(display->Pictures().Wave[5]->width(), 1000 - 189);
    EXPECT_EQ(display->Pictures().TimeStamp->width(), 1000 - 189);
    EXPECT_EQ(redraws, 1);

    window->resize(500, 451);
    ApplyResizeRule(window.get(), 451, display->Pictures(), [&] { ++redraws; });
    // A 500-wide window is widened to 606, and the count stays at 1: no redraw this time.
    EXPECT_EQ(window->width(), 606);
    EXPECT_EQ(redraws, 1);
}
